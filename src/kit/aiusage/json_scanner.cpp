#include "kit/aiusage/json_scanner.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include <nlohmann/json.hpp>

#include "platform/internet_date.h"

namespace orrinvel {

namespace {

bool isBlank(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }
bool endsScalar(uint8_t b) { return isBlank(b) || b == ',' || b == ']' || b == '}'; }
bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

void AIUsageJSONScanner::skipWhitespace() {
    while (index < count && isBlank(bytes[index])) ++index;
}

std::optional<ByteRange> AIUsageJSONScanner::scanString() {
    if (index >= count || bytes[index] != '"') return std::nullopt;
    std::ptrdiff_t start = index + 1;
    std::ptrdiff_t from = start;
    while (from < count) {
        const void* hit = std::memchr(bytes + from, '"', static_cast<size_t>(count - from));
        if (!hit) break;
        std::ptrdiff_t quote = static_cast<const uint8_t*>(hit) - bytes;
        std::ptrdiff_t slashes = 0;
        while (quote - slashes - 1 >= start && bytes[quote - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) {
            index = quote + 1;
            return ByteRange{start, quote};
        }
        from = quote + 1;
    }
    index = count;
    return std::nullopt;
}

bool AIUsageJSONScanner::skipValue() {
    skipWhitespace();
    if (index >= count) return false;
    uint8_t b = bytes[index];
    if (b == '"') return scanString().has_value();
    if (b == '{' || b == '[') {
        int64_t depth = 0;
        while (index < count) {
            uint8_t c = bytes[index];
            if (c == '"') {
                if (!scanString()) return false;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    ++index;
                    return true;
                }
            }
            ++index;
        }
        return false;
    }
    while (index < count && !endsScalar(bytes[index])) ++index;
    return true;
}

namespace {
bool begin(AIUsageJSONScanner& s, uint8_t open, uint8_t close) {
    s.skipWhitespace();
    if (s.atEnd()) return false;
    if (s.bytes[s.index] != open) {
        s.skipValue();
        return false;
    }
    ++s.index;
    s.skipWhitespace();
    if (s.atEnd()) return true;
    if (s.bytes[s.index] == close) {
        ++s.index;
        return false;
    }
    return true;
}
}  // namespace

bool AIUsageJSONScanner::beginObject() { return begin(*this, '{', '}'); }
bool AIUsageJSONScanner::beginArray() { return begin(*this, '[', ']'); }

std::optional<ByteRange> AIUsageJSONScanner::readKey() {
    skipWhitespace();
    if (index >= count || bytes[index] != '"') return std::nullopt;
    auto key = scanString();
    if (!key) return std::nullopt;
    skipWhitespace();
    if (index >= count || bytes[index] != ':') return std::nullopt;
    ++index;
    return key;
}

std::optional<ByteRange> AIUsageJSONScanner::readString() {
    skipWhitespace();
    if (index >= count) return std::nullopt;
    if (bytes[index] == '"') return scanString();
    skipValue();
    return std::nullopt;
}

bool AIUsageJSONScanner::nextMember() {
    skipWhitespace();
    if (index >= count) return false;
    return bytes[index++] == ',';
}

int64_t AIUsageJSONScanner::readDigits() {
    skipWhitespace();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    while (index < count && isDigit(bytes[index])) {
        int digit = bytes[index] - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        ++index;
    }
    return value;
}

namespace {

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * ((m + 9) % 12) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::optional<double> fastISO(std::string_view s) {
    size_t n = s.size();
    if (n < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
        s[n - 1] != 'Z')
        return std::nullopt;
    auto digits = [&](size_t at, size_t len, int64_t& out) {
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (!isDigit(static_cast<uint8_t>(s[i]))) return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int64_t year, month, day, hour, minute, second;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) ||
        !digits(11, 2, hour) || !digits(14, 2, minute) || !digits(17, 2, second))
        return std::nullopt;
    double fraction = 0;
    if (s[19] == '.') {
        double scale = 0.1;
        for (size_t i = 20; i + 1 < n; ++i) {
            if (!isDigit(static_cast<uint8_t>(s[i]))) return std::nullopt;
            fraction += (s[i] - '0') * scale;
            scale /= 10;
        }
    } else if (n != 20) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return static_cast<double>(seconds) + fraction;
}

}  // namespace

std::string lossyUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0, n = bytes.size();
    auto u = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    while (i < n) {
        uint8_t b = u(i);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((u(i + k) & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (u(i + k) & 0x3F);
        }
        if (ok) {
            static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (ok) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::optional<double> isoEpochSeconds(std::string_view bytes) {
    if (auto fast = fastISO(bytes)) return fast;
    auto date = parseISO8601(lossyUTF8(bytes));
    if (!date) return std::nullopt;
    return unixSeconds(*date);
}

std::optional<Time> parseISO8601(std::string_view text) {
    return platform::parseInternetDateTime(std::string(text));
}

namespace {

// NaN, the infinities and magnitudes no count, percentage or time of a tool reaches (at
// or beyond 2^63, where a conversion to a whole number is undefined) count as absent.
std::optional<double> usable(double value) {
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || !(std::fabs(value) < kLimit)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> decimalNumber(std::string_view text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(text);
    char* end = nullptr;
    double value = strtod_l(copy.c_str(), &end, cLocale);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return usable(value);
}

std::optional<double> jsonNumber(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return usable(value->get<double>());
    if (value->is_string()) return decimalNumber(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<Time> jsonDate(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) {
        auto seconds = usable(value->get<double>());
        if (!seconds) return std::nullopt;
        return wallFromUnix(*seconds);
    }
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (auto seconds = decimalNumber(text)) return wallFromUnix(*seconds);
        return parseISO8601(text);
    }
    return std::nullopt;
}

}  // namespace orrinvel
