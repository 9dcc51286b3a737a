#pragma once
// The modifier key that, held while a window is dragged, skips the snap areas. Stored by
// its raw text under kesta.snapAreas.skipKey.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

namespace kesta {

class SnapSkipKey {
  public:
    enum Value { none, command, option, control, shift };

    constexpr SnapSkipKey(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // In the settings picker's order.
    static const std::array<SnapSkipKey, 5>& allCases();
    // Exactly one of the five raw texts; none for anything else.
    static std::optional<SnapSkipKey> parse(std::string_view raw);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, SnapSkipKey key);

}  // namespace kesta

template <>
struct std::hash<kesta::SnapSkipKey> {
    std::size_t operator()(kesta::SnapSkipKey k) const {
        return std::hash<std::string_view>{}(k.rawValue());
    }
};
