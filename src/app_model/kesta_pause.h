#pragma once
// Why the window engine must not act. No pause (an empty optional) means it may.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

namespace kesta {

class KestaPause {
  public:
    enum Value {
        off,              // the app's master switch is off
        noAccessibility,  // the process is not trusted for Accessibility
        locked,           // the screen is locked, the screens sleep or the session is away
    };

    constexpr KestaPause(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<KestaPause, 3>& allCases();
    static std::optional<KestaPause> parse(std::string_view raw);
    std::string_view rawValue() const;

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, KestaPause pause);

}  // namespace kesta

template <>
struct std::hash<kesta::KestaPause> {
    std::size_t operator()(kesta::KestaPause p) const {
        return std::hash<std::string_view>{}(p.rawValue());
    }
};
