#pragma once
// The five steps of the first-run welcome, ordered by their number, and the text a step
// is handed over a relaunch in.

#include <array>
#include <optional>
#include <ostream>
#include <string_view>

namespace kesta {

class KestaWelcomeStep {
  public:
    enum Value { hello = 1, access = 2, shortcuts = 3, macTiling = 4, tryIt = 5 };

    constexpr KestaWelcomeStep(Value v) : value_(v) {}   // NOLINT: implicit on purpose
    constexpr operator Value() const { return value_; }  // NOLINT

    // In number order.
    static const std::array<KestaWelcomeStep, 5>& allCases();
    // The stored name ("mactiling", "try", …) or the number written in decimal ("1"…"5"),
    // exactly; none for any other text.
    static std::optional<KestaWelcomeStep> fromStoredName(std::string_view text);

    constexpr int rawValue() const { return value_; }
    std::string_view storedName() const;

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, KestaWelcomeStep step);

}  // namespace kesta
