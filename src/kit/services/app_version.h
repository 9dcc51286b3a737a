#pragma once
// A version text such as "v1.4.2-beta.1" read into its numbers and pre-release text, with
// the order the update checks compare versions by. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orrinvel {

struct AppVersion {
    // The dot-separated components in the order written; never empty for a parsed version.
    std::vector<std::int64_t> numbers;
    // What followed the first hyphen; never empty when present.
    std::optional<std::string> prerelease;

    // Trims white space, drops one leading "v" or "V", splits at the first "-"; every
    // dot-separated component must be a base-10 integer of 64 bits (one leading "+" allowed).
    static std::optional<AppVersion> parse(std::string_view text);

    // The first number, or 0 when there is none.
    std::int64_t major() const;
    // "1.4-rc": the numbers joined by ".", then "-" and the pre-release text if any.
    std::string description() const;

    // Numbers compare position by position, a missing position reading as 0 (1.2 == 1.2.0);
    // with equal numbers a pre-release comes before the release, and two pre-release texts
    // compare with digit runs taken as numbers ("beta2" < "beta10").
    friend bool operator<(const AppVersion& a, const AppVersion& b);
    // Equal exactly when neither is less than the other, so equality always agrees with the
    // order ("beta01" and "beta1" sort together, so they are equal too).
    friend bool operator==(const AppVersion& a, const AppVersion& b) { return !(a < b) && !(b < a); }
    friend bool operator>(const AppVersion& a, const AppVersion& b) { return b < a; }
    friend bool operator<=(const AppVersion& a, const AppVersion& b) { return !(b < a); }
    friend bool operator>=(const AppVersion& a, const AppVersion& b) { return !(a < b); }
};

std::ostream& operator<<(std::ostream& os, const AppVersion& v);

// Compares two texts with runs of digits taken as numbers: negative, zero or positive.
int compareNumerically(std::string_view a, std::string_view b);

}  // namespace orrinvel
