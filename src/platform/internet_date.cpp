#include "platform/internet_date.h"

#include "platform/calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

constexpr double kUnixOffset = 978307200.0;

struct Cursor {
    std::string_view text;
    size_t at = 0;

    bool digits(int count, int& out) {
        if (at + size_t(count) > text.size()) return false;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text[at + size_t(i)];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        at += size_t(count);
        out = value;
        return true;
    }
    bool literal(char c) {
        if (at < text.size() && text[at] == c) return ++at, true;
        return false;
    }
    bool oneOf(char a, char b) { return literal(a) || literal(b); }
};

}  // namespace

std::optional<double> parseInternetDateTime(std::string_view text) {
    Cursor c{text};
    int year, month, day, hour, minute, second;
    if (!c.digits(4, year) || !c.literal('-') || !c.digits(2, month) || !c.literal('-') ||
        !c.digits(2, day) || !c.oneOf('T', 't') || !c.digits(2, hour) || !c.literal(':') ||
        !c.digits(2, minute) || !c.literal(':') || !c.digits(2, second))
        return std::nullopt;
    double fraction = 0;
    if (c.literal('.')) {
        double scale = 0.1;
        size_t count = 0;
        while (c.at < text.size() && text[c.at] >= '0' && text[c.at] <= '9') {
            fraction += (text[c.at] - '0') * scale;
            scale /= 10;
            ++c.at;
            ++count;
        }
        if (count == 0) return std::nullopt;
    }
    int offset = 0;
    if (!c.oneOf('Z', 'z')) {
        const bool plus = c.literal('+');
        if (!plus && !c.literal('-')) return std::nullopt;
        int oh, om;
        if (!c.digits(2, oh) || !c.literal(':') || !c.digits(2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = (oh * 60 + om) * 60 * (plus ? 1 : -1);
    }
    if (c.at != text.size()) return std::nullopt;
    // A leap second (:60) is accepted as the last second of its minute.
    if (!Calendar::isValid({year, month, day}) || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const int64_t days = Calendar::daysBetween({1970, 1, 1}, {year, month, day});
    const double unix = double(days) * 86400.0 + hour * 3600.0 + minute * 60.0 +
                        std::min(second, 59) + fraction - offset;
    return unix - kUnixOffset;
}

std::string formatInternetDateTime(double wall, int fractionDigits) {
    if (!std::isfinite(wall)) return {};
    fractionDigits = std::clamp(fractionDigits, 0, 9);
    const double scale = std::pow(10.0, fractionDigits);
    // Round to the digits shown first, so 59.9996 never prints as 60.
    const double rounded = std::round(wall * scale) / scale;
    const CivilDateTime t = Calendar::utc().components(rounded);
    const double whole = std::floor(t.second);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                          t.minute, int(whole));
    std::string out(buf, size_t(n));
    if (fractionDigits > 0) {
        const long long frac = std::llround((t.second - whole) * scale);
        n = std::snprintf(buf, sizeof buf, ".%0*lld", fractionDigits, std::min<long long>(frac, (long long)scale - 1));
        out.append(buf, size_t(n));
    }
    out += 'Z';
    return out;
}

}  // namespace platform
