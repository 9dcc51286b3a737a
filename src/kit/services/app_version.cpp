#include "kit/services/app_version.h"

#include <algorithm>
#include <charconv>
#include <cstring>


namespace orrinvel {

namespace {

// The length of the white-space or line-break character at the start of `s` (UTF-8), 0 if none.
std::size_t spaceAtStart(std::string_view s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    static constexpr std::string_view multiByte[] = {
        "\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf",
        "\xe2\x81\x9f", "\xe3\x80\x80",
    };
    for (auto m : multiByte)
        if (s.starts_with(m)) return m.size();
    if (s.size() >= 3 && s.substr(0, 2) == "\xe2\x80" && static_cast<unsigned char>(s[2]) <= 0x8a) return 3;
    return 0;
}

// The length of the white-space character that ends `s`, 0 if none.
std::size_t spaceAtEnd(std::string_view s) {
    for (std::size_t n = 1; n <= std::min<std::size_t>(3, s.size()); ++n)
        if (spaceAtStart(s.substr(s.size() - n)) == n) return n;
    return 0;
}

std::string_view trimmed(std::string_view s) {
    while (std::size_t n = spaceAtStart(s)) s.remove_prefix(n);
    while (std::size_t n = spaceAtEnd(s)) s.remove_suffix(n);
    return s;
}

std::optional<std::int64_t> component(std::string_view piece) {
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Negative, zero or positive as a's numbers are below, equal to or above b's.
int compareNumbers(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

int compareNumerically(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            std::string_view x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int c = x.compare(y)) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aLeft = i < a.size(), bLeft = j < b.size();
    return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

std::optional<AppVersion> AppVersion::parse(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
    std::string_view numberPart = text;
    std::optional<std::string_view> prereleasePart;
    if (auto hyphen = text.find('-'); hyphen != std::string_view::npos) {
        numberPart = text.substr(0, hyphen);
        prereleasePart = text.substr(hyphen + 1);
    }
    if (numberPart.empty()) return std::nullopt;
    AppVersion v;
    for (std::size_t start = 0;;) {
        const std::size_t dot = numberPart.find('.', start);
        auto value = component(numberPart.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (!value) return std::nullopt;
        v.numbers.push_back(*value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (prereleasePart && !prereleasePart->empty()) v.prerelease = std::string(*prereleasePart);
    return v;
}

std::int64_t AppVersion::major() const { return numbers.empty() ? 0 : numbers.front(); }

std::string AppVersion::description() const {
    std::string s;
    for (std::size_t i = 0; i < numbers.size(); ++i) s += (i ? "." : "") + std::to_string(numbers[i]);
    if (prerelease) s += "-" + *prerelease;
    return s;
}

bool operator<(const AppVersion& a, const AppVersion& b) {
    if (int c = compareNumbers(a.numbers, b.numbers)) return c < 0;
    if (!a.prerelease) return false;
    if (!b.prerelease) return true;
    return compareNumerically(*a.prerelease, *b.prerelease) < 0;
}

std::ostream& operator<<(std::ostream& os, const AppVersion& v) { return os << v.description(); }

}  // namespace orrinvel
