#pragma once
// What pressing the same shortcut again does. Stored by raw name.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kesta {

class RepeatMode {
  public:
    enum Value { cycleSizes, acrossDisplays, acrossAndCycle, off };

    constexpr RepeatMode(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<RepeatMode, 4>& allCases();
    static std::optional<RepeatMode> parse(std::string_view raw);

    std::string_view rawValue() const;
    std::string_view title() const;
    // One sentence for the settings page.
    std::string_view hint() const;
    // Halves, corners and the centre half cycle their size on a repeat.
    bool cyclesSizes() const { return value_ == cycleSizes || value_ == acrossAndCycle; }
    // A repeated left or right half or nudge goes on to the neighbouring display.
    bool goesAcrossDisplays() const { return value_ == acrossDisplays || value_ == acrossAndCycle; }

    nlohmann::ordered_json toJson() const { return rawValue(); }
    static std::optional<RepeatMode> fromJson(const nlohmann::ordered_json& j);

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, RepeatMode mode);

}  // namespace kesta

template <>
struct std::hash<kesta::RepeatMode> {
    std::size_t operator()(kesta::RepeatMode m) const {
        return std::hash<int>{}(static_cast<int>(m));
    }
};
