#pragma once
// The two Todo commands a shortcut can trigger. What they do is the Todo keeper's.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "geometry/key_shortcut.h"

namespace kesta {

class TodoCommand {
  public:
    enum Value { toggleTodo, reflowTodo };

    constexpr TodoCommand(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<TodoCommand, 2>& allCases();
    static std::optional<TodoCommand> parse(std::string_view raw);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view name() const { return rawValue(); }
    std::string_view title() const;
    // The description shown under the title.
    std::string_view detail() const;
    std::optional<KeyShortcut> defaultShortcut() const;

    nlohmann::ordered_json toJson() const { return rawValue(); }
    static std::optional<TodoCommand> fromJson(const nlohmann::ordered_json& j);

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, TodoCommand command);

}  // namespace kesta

template <>
struct std::hash<kesta::TodoCommand> {
    std::size_t operator()(kesta::TodoCommand c) const {
        return std::hash<int>{}(static_cast<int>(c));
    }
};
