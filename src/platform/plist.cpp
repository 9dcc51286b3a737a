#include "platform/plist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "platform/civil_time.h"
#include "platform/log.h"

namespace platform {

std::string_view plistKindName(PlistKind kind) {
    switch (kind) {
        case PlistKind::boolean:
            return "boolean";
        case PlistKind::integer:
            return "integer";
        case PlistKind::real:
            return "real";
        case PlistKind::string:
            return "string";
        case PlistKind::data:
            return "data";
        case PlistKind::date:
            return "date";
        case PlistKind::array:
            return "array";
        case PlistKind::dictionary:
            return "dictionary";
        case PlistKind::uid:
            return "uid";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& os, PlistKind kind) {
    return os << plistKindName(kind);
}

std::optional<bool> PlistValue::boolValue() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> PlistValue::integerValue() const {
    auto* i = std::get_if<PlistInteger>(&v_);
    if (!i || i->isUnsigned) return std::nullopt;
    return static_cast<std::int64_t>(i->bits);
}

std::optional<std::uint64_t> PlistValue::unsignedIntegerValue() const {
    auto* i = std::get_if<PlistInteger>(&v_);
    if (!i || (!i->isUnsigned && static_cast<std::int64_t>(i->bits) < 0)) return std::nullopt;
    return i->bits;
}

std::optional<double> PlistValue::realValue() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* i = std::get_if<PlistInteger>(&v_))
        return i->isUnsigned ? static_cast<double>(i->bits)
                             : static_cast<double>(static_cast<std::int64_t>(i->bits));
    return std::nullopt;
}

std::optional<std::string> PlistValue::stringValue() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return std::nullopt;
}

std::optional<PlistValue::Data> PlistValue::dataValue() const {
    if (auto* d = std::get_if<Data>(&v_)) return *d;
    return std::nullopt;
}

std::optional<double> PlistValue::dateValue() const {
    if (auto* d = std::get_if<PlistDate>(&v_)) return d->secondsSinceReferenceDate;
    return std::nullopt;
}

std::optional<std::uint64_t> PlistValue::uidValue() const {
    if (auto* u = std::get_if<PlistUID>(&v_)) return u->value;
    return std::nullopt;
}

const PlistValue* PlistValue::find(std::string_view key) const {
    const auto* dict = dictionaryValue();
    if (!dict) return nullptr;
    auto it = dict->find(std::string(key));
    return it == dict->end() ? nullptr : &it->second;
}

namespace {

void quoted(std::ostream& os, const std::string& s) {
    os << '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            os << '\\' << c;
        } else if (u < 0x20 || u == 0x7f) {
            os << fmt::format("\\x{:02x}", u);  // a log line stays one line
        } else {
            os << c;
        }
    }
    os << '"';
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const PlistValue& value) {
    switch (value.kind()) {
        case PlistKind::boolean:
            return os << (*value.boolValue() ? "true" : "false");
        case PlistKind::integer:
            if (auto i = value.integerValue()) return os << *i;
            return os << *value.unsignedIntegerValue();
        case PlistKind::real:
            return os << fmt::format("{}", *value.realValue());
        case PlistKind::string:
            quoted(os, *value.stringValue());
            return os;
        case PlistKind::data: {
            os << '<';
            const auto bytes = value.dataValue();  // keep the copy alive for the loop
            for (auto byte : *bytes) os << fmt::format("{:02x}", byte);
            return os << '>';
        }
        case PlistKind::date: {
            const double t = *value.dateValue();
            // A time out of every calendar's reach is shown as its number.
            if (!std::isfinite(t) || std::fabs(t) > 1e15)
                return os << fmt::format("date({} s after 2001-01-01)", t);
            return os << formatISO8601(t);
        }
        case PlistKind::uid:
            return os << "uid(" << *value.uidValue() << ')';
        case PlistKind::array: {
            os << '(';
            const char* sep = "";
            for (const auto& item : *value.arrayValue()) {
                os << sep << item;
                sep = ", ";
            }
            return os << ')';
        }
        case PlistKind::dictionary: {
            os << '{';
            const char* sep = "";
            for (const auto& [key, item] : *value.dictionaryValue()) {
                os << sep;
                quoted(os, key);
                os << " = " << item;
                sep = "; ";
            }
            return os << '}';
        }
    }
    return os;
}

std::string describe(const PlistValue& value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

// The stored forms

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `at`; none (and `at` past one byte) when invalid.
std::optional<std::uint32_t> nextCodePoint(std::string_view s, std::size_t& at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    std::uint32_t cp;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
    } else {
        ++at;
        return std::nullopt;
    }
    if (s.size() - at < length) {
        ++at;
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return std::nullopt;
    }
    at += length;
    return cp;
}

void appendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters XML 1.0 allows in a document.
bool xmlAllows(std::uint32_t cp) {
    if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
    return cp != 0xFFFE && cp != 0xFFFF;
}

bool xmlHoldsText(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        auto cp = nextCodePoint(s, at);
        if (!cp || !xmlAllows(*cp)) return false;
    }
    return true;
}

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z in seconds since the reference date.
constexpr long long kReferenceUnix = 978307200;
const double kEarliestXMLDate = double(civil::toDays(1, 1, 1) * 86400 - kReferenceUnix);
const double kLatestXMLDate = double(civil::toDays(9999, 12, 31) * 86400 + 86399 - kReferenceUnix);

// Whole seconds only: strict readers take no fraction.
bool xmlHoldsDate(double t) {
    return std::isfinite(t) && t >= kEarliestXMLDate && t <= kLatestXMLDate && t == std::floor(t);
}

std::string formatDate(double t) {
    if (!std::isfinite(t)) t = 0;
    t = std::clamp(t, kEarliestXMLDate, kLatestXMLDate);
    const double whole = std::floor(t);  // strict readers take whole seconds only
    const long long unix = static_cast<long long>(whole) + kReferenceUnix;
    const long long days = unix >= 0 ? unix / 86400 : (unix - 86399) / 86400;
    const long long rem = unix - days * 86400;
    const civil::Date d = civil::fromDays(days);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", d.year, d.month, d.day,
                                   rem / 3600, (rem % 3600) / 60, rem % 60);
    return text + "Z";
}

bool parseDigits(std::string_view s, std::size_t& at, std::size_t count, long long& out) {
    if (s.size() - at < count) return false;
    out = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const char c = s[at + k];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    at += count;
    return true;
}

// "[-]YYYY-MM-DDTHH:MM:SS[.fraction]Z" to seconds since the reference date.
std::optional<double> parseDate(std::string_view s) {
    std::size_t at = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++at;
    std::size_t yearDigits = 0;
    while (at + yearDigits < s.size() && s[at + yearDigits] >= '0' && s[at + yearDigits] <= '9')
        ++yearDigits;
    if (yearDigits < 4 || yearDigits > 9) return std::nullopt;
    long long year, month, day, hour, minute, second;
    if (!parseDigits(s, at, yearDigits, year)) return std::nullopt;
    if (negative) year = -year;
    const auto expect = [&](char c) {
        if (at >= s.size() || s[at] != c) return false;
        ++at;
        return true;
    };
    if (!expect('-') || !parseDigits(s, at, 2, month) || !expect('-') ||
        !parseDigits(s, at, 2, day) || !expect('T') || !parseDigits(s, at, 2, hour) ||
        !expect(':') || !parseDigits(s, at, 2, minute) || !expect(':') ||
        !parseDigits(s, at, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    double fraction = 0;
    if (at < s.size() && s[at] == '.') {
        std::size_t end = at + 1;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        if (end == at + 1) return std::nullopt;
        std::string text = "0" + std::string(s.substr(at, end - at));
        auto result = std::from_chars(text.data(), text.data() + text.size(), fraction);
        if (result.ec != std::errc()) return std::nullopt;
        at = end;
    }
    if (!expect('Z') || at != s.size()) return std::nullopt;
    const long long days =
        civil::toDays(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const long long whole = days * 86400 + hour * 3600 + minute * 60 + second - kReferenceUnix;
    return double(whole) + fraction;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::optional<PlistValue::Data> decodeBase64(std::string_view s) {
    PlistValue::Data out;
    std::uint32_t accumulator = 0;
    int bits = 0;
    bool padding = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const char* p = c ? std::strchr(kBase64, c) : nullptr;
        if (!p || padding) return std::nullopt;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
            accumulator &= (1u << bits) - 1;
        }
    }
    return out;
}

// XML writer

void appendEscaped(std::string& out, std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        auto cp = nextCodePoint(s, at);
        if (!cp || !xmlAllows(*cp)) cp = kReplacement;
        switch (*cp) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '\r':
                out += "&#13;";  // a raw one would read back as a line feed
                break;
            default:
                appendUTF8(out, *cp);
        }
    }
}

std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
    return fmt::format("{}", d);
}

void writeXML(std::string& out, const PlistValue& value, int indent) {
    const auto tabs = [&](int n) { out.append(static_cast<std::size_t>(n), '\t'); };
    tabs(indent);
    switch (value.kind()) {
        case PlistKind::boolean:
            out += *value.boolValue() ? "<true/>\n" : "<false/>\n";
            return;
        case PlistKind::integer:
            out += "<integer>";
            if (auto i = value.integerValue())
                out += std::to_string(*i);
            else
                out += std::to_string(*value.unsignedIntegerValue());
            out += "</integer>\n";
            return;
        case PlistKind::real:
            out += "<real>" + formatReal(*value.realValue()) + "</real>\n";
            return;
        case PlistKind::string:
            out += "<string>";
            appendEscaped(out, *value.stringValue());
            out += "</string>\n";
            return;
        case PlistKind::data: {
            const auto bytes = value.dataValue();
            const std::size_t n = bytes->size();
            out += "<data>\n";
            out.reserve(out.size() + n / 3 * 4 + n / 51 * (indent + 2) + 16);
            for (std::size_t k = 0; k < n; k += 51) {  // lines of 68 characters
                tabs(indent);
                for (std::size_t j = k; j < std::min(n, k + 51); j += 3) {
                    std::uint32_t group = std::uint32_t((*bytes)[j]) << 16;
                    if (j + 1 < n) group |= std::uint32_t((*bytes)[j + 1]) << 8;
                    if (j + 2 < n) group |= (*bytes)[j + 2];
                    const char quad[4] = {kBase64[(group >> 18) & 63], kBase64[(group >> 12) & 63],
                                          j + 1 < n ? kBase64[(group >> 6) & 63] : '=',
                                          j + 2 < n ? kBase64[group & 63] : '='};
                    out.append(quad, 4);
                }
                out += '\n';
            }
            tabs(indent);
            out += "</data>\n";
            return;
        }
        case PlistKind::date:
            out += "<date>" + formatDate(*value.dateValue()) + "</date>\n";
            return;
        case PlistKind::uid:
            out += "<dict>\n";
            tabs(indent + 1);
            out += "<key>CF$UID</key>\n";
            tabs(indent + 1);
            out += "<integer>" + std::to_string(*value.uidValue()) + "</integer>\n";
            tabs(indent);
            out += "</dict>\n";
            return;
        case PlistKind::array: {
            const auto& items = *value.arrayValue();
            if (items.empty()) {
                out += "<array/>\n";
                return;
            }
            out += "<array>\n";
            for (const auto& item : items) writeXML(out, item, indent + 1);
            tabs(indent);
            out += "</array>\n";
            return;
        }
        case PlistKind::dictionary: {
            const auto& dict = *value.dictionaryValue();
            if (dict.empty()) {
                out += "<dict/>\n";
                return;
            }
            out += "<dict>\n";
            for (const auto& [key, item] : dict) {
                tabs(indent + 1);
                out += "<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                writeXML(out, item, indent + 1);
            }
            tabs(indent);
            out += "</dict>\n";
            return;
        }
    }
}

// XML reader: the property-list vocabulary, comments, CDATA sections and the
// predefined and numeric character references; no entities of a document type.
class XMLReader {
  public:
    explicit XMLReader(std::string_view text) : s_(text) {}

    std::optional<PlistValue> document() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
        if (!skipMisc()) return std::nullopt;
        Tag tag;
        if (!startTag(tag)) return std::nullopt;
        std::optional<PlistValue> value;
        if (tag.name == "plist") {
            if (tag.selfClosing) return std::nullopt;
            if (!skipMisc()) return std::nullopt;
            Tag inner;
            if (!startTag(inner)) return std::nullopt;
            value = element(inner, 1);
            if (!value || !skipMisc() || !endTag("plist")) return std::nullopt;
        } else {
            value = element(tag, 1);
            if (!value) return std::nullopt;
        }
        if (!skipMisc() || at_ != s_.size()) return std::nullopt;
        return value;
    }

  private:
    struct Tag {
        std::string_view name;
        bool selfClosing = false;
    };

    bool startsWith(std::string_view prefix) const {
        return s_.substr(at_, prefix.size()) == prefix;
    }
    bool skipPast(std::string_view terminator) {
        auto end = s_.find(terminator, at_);
        if (end == std::string_view::npos) return false;
        at_ = end + terminator.size();
        return true;
    }
    void skipSpace() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }

    // White space, comments, processing instructions and the document type.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (startsWith("<!DOCTYPE")) {
                // Skipped with its internal subset; nothing declared there is used.
                int brackets = 0;
                for (++at_;; ++at_) {
                    if (at_ >= s_.size()) return false;
                    const char c = s_[at_];
                    if (c == '[') ++brackets;
                    if (c == ']') --brackets;
                    if (c == '"' || c == '\'') {
                        auto end = s_.find(c, at_ + 1);
                        if (end == std::string_view::npos) return false;
                        at_ = end;
                    }
                    if (c == '>' && brackets <= 0) break;
                }
                ++at_;
            } else {
                return true;
            }
        }
    }

    static bool nameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startTag(Tag& tag) {
        if (at_ >= s_.size() || s_[at_] != '<') return false;
        const std::size_t begin = ++at_;
        while (at_ < s_.size() && nameChar(s_[at_])) ++at_;
        if (at_ == begin) return false;
        tag.name = s_.substr(begin, at_ - begin);
        for (;;) {  // attributes, unused
            skipSpace();
            if (at_ >= s_.size()) return false;
            const char c = s_[at_];
            if (c == '>') {
                ++at_;
                return true;
            }
            if (c == '/' && startsWith("/>")) {
                at_ += 2;
                tag.selfClosing = true;
                return true;
            }
            if (c == '"' || c == '\'') {
                auto end = s_.find(c, at_ + 1);
                if (end == std::string_view::npos) return false;
                at_ = end + 1;
            } else if (nameChar(c) || c == '=') {
                ++at_;
            } else {
                return false;
            }
        }
    }

    bool endTag(std::string_view name) {
        if (!startsWith("</")) return false;
        at_ += 2;
        if (s_.substr(at_, name.size()) != name) return false;
        at_ += name.size();
        skipSpace();
        if (at_ >= s_.size() || s_[at_] != '>') return false;
        ++at_;
        return true;
    }

    bool reference(std::string& out) {
        auto end = s_.find(';', at_);
        if (end == std::string_view::npos || end - at_ > 12) return false;
        const std::string_view name = s_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        if (name == "lt") return out += '<', true;
        if (name == "gt") return out += '>', true;
        if (name == "amp") return out += '&', true;
        if (name == "quot") return out += '"', true;
        if (name == "apos") return out += '\'', true;
        if (name.size() < 2 || name[0] != '#') return false;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t cp = 0;
        auto result =
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || result.ec != std::errc() ||
            result.ptr != digits.data() + digits.size() || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Lenient: other writers put references to control characters here.
        appendUTF8(out, cp);
        return true;
    }

    // The character data up to the end tag of `name`.
    bool text(std::string_view name, std::string& out) {
        for (;;) {
            if (at_ >= s_.size()) return false;
            const char c = s_[at_];
            if (c == '<') {
                if (startsWith("</")) return endTag(name);
                if (startsWith("<![CDATA[")) {
                    const std::size_t begin = at_ + 9;
                    if (!skipPast("]]>")) return false;
                    out.append(s_.substr(begin, at_ - 3 - begin));
                } else if (startsWith("<!--")) {
                    if (!skipPast("-->")) return false;
                } else {
                    return false;
                }
            } else if (c == '&') {
                if (!reference(out)) return false;
            } else if (c == '\r') {  // line ends read as line feeds
                out += '\n';
                ++at_;
                if (at_ < s_.size() && s_[at_] == '\n') ++at_;
            } else {
                out += c;
                ++at_;
            }
        }
    }

    static std::string_view trimmed(std::string_view s) {
        const auto first = s.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return {};
        return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
    }

    static std::optional<PlistValue> integer(std::string_view s) {
        s = trimmed(s);
        bool negative = false;
        if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
            negative = s[0] == '-';
            s.remove_prefix(1);
        }
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        std::uint64_t magnitude = 0;
        auto result = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
        if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size())
            return std::nullopt;
        if (!negative) return PlistValue::unsignedInteger(magnitude);
        if (magnitude > std::uint64_t(1) << 63) return std::nullopt;
        return PlistValue::integer(static_cast<std::int64_t>(0 - magnitude));
    }

    static std::optional<PlistValue> real(std::string_view s) {
        s = trimmed(s);
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        double d = 0;
        auto result = std::from_chars(s.data(), s.data() + s.size(), d);
        if (s.empty() ||
            (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) ||
            result.ptr != s.data() + s.size())
            return std::nullopt;
        return PlistValue::real(d);
    }

    std::optional<PlistValue> element(const Tag& tag, int depth) {
        if (depth > maxPropertyListDepth) return std::nullopt;
        const std::string_view name = tag.name;
        if (name == "true" || name == "false") {
            if (!tag.selfClosing && !endTag(name)) return std::nullopt;
            return PlistValue::boolean(name == "true");
        }
        if (name == "array") {
            PlistValue::Array items;
            if (tag.selfClosing) return PlistValue::array(std::move(items));
            for (;;) {
                if (!skipMisc()) return std::nullopt;
                if (startsWith("</")) {
                    if (!endTag(name)) return std::nullopt;
                    return PlistValue::array(std::move(items));
                }
                Tag inner;
                if (!startTag(inner)) return std::nullopt;
                auto item = element(inner, depth + 1);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
        }
        if (name == "dict") {
            PlistValue::Dictionary dict;
            if (tag.selfClosing) return PlistValue::dictionary(std::move(dict));
            for (;;) {
                if (!skipMisc()) return std::nullopt;
                if (startsWith("</")) {
                    if (!endTag(name)) return std::nullopt;
                    return PlistValue::dictionary(std::move(dict));
                }
                Tag keyTag;
                std::string key;
                if (!startTag(keyTag) || keyTag.name != "key") return std::nullopt;
                if (!keyTag.selfClosing && !text("key", key)) return std::nullopt;
                if (!skipMisc()) return std::nullopt;
                Tag inner;
                if (!startTag(inner)) return std::nullopt;
                auto item = element(inner, depth + 1);
                if (!item) return std::nullopt;
                dict.insert_or_assign(std::move(key), std::move(*item));
            }
        }
        std::string content;
        if (!tag.selfClosing && !text(name, content)) return std::nullopt;
        if (name == "string") return PlistValue::string(std::move(content));
        if (name == "integer") return integer(content);
        if (name == "real") return real(content);
        if (name == "date") {
            auto date = parseDate(trimmed(content));
            if (!date) return std::nullopt;
            return PlistValue::date(*date);
        }
        if (name == "data") {
            auto bytes = decodeBase64(content);
            if (!bytes) return std::nullopt;
            return PlistValue::data(std::move(*bytes));
        }
        return std::nullopt;  // a key out of place, or no property-list element
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

// Binary form: "bplist00", the objects, the table of their offsets, and a
// 32-byte trailer (offset size, reference size, object count, top object,
// table offset), every number big-endian.

constexpr std::string_view kBinaryMagic = "bplist00";

void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

int bytesFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFF) return 4;
    return 8;
}

class BinaryWriter {
  public:
    std::string write(const PlistValue& root) {
        const std::uint64_t count = countObjects(root);
        refSize_ = bytesFor(count);
        objects_.reserve(static_cast<std::size_t>(count));
        const std::uint64_t top = add(root);
        std::string out(kBinaryMagic);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out += object;
        }
        const std::uint64_t tableOffset = out.size();
        const int offsetSize = bytesFor(tableOffset);
        for (auto offset : offsets) appendBigEndian(out, offset, offsetSize);
        out.append(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize_);
        appendBigEndian(out, objects_.size(), 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

  private:
    static std::uint64_t countObjects(const PlistValue& value) {
        std::uint64_t n = 1;
        if (auto* items = value.arrayValue())
            for (const auto& item : *items) n += countObjects(item);
        if (auto* dict = value.dictionaryValue())
            for (const auto& entry : *dict) n += 1 + countObjects(entry.second);
        return n;
    }

    static void appendInteger(std::string& out, std::uint64_t value) {
        const int bytes = bytesFor(value);
        out += static_cast<char>(0x10 | (bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3));
        appendBigEndian(out, value, bytes);
    }

    static void appendMarker(std::string& out, unsigned kind, std::uint64_t length) {
        if (length < 15) {
            out += static_cast<char>(kind << 4 | length);
        } else {
            out += static_cast<char>(kind << 4 | 0xF);
            appendInteger(out, length);
        }
    }

    static std::string string(std::string_view s) {
        std::string out;
        const bool ascii = std::all_of(s.begin(), s.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            appendMarker(out, 0x5, s.size());
            out += s;
            return out;
        }
        std::vector<std::uint16_t> units;
        for (std::size_t at = 0; at < s.size();) {
            const std::uint32_t cp = nextCodePoint(s, at).value_or(kReplacement);
            if (cp >= 0x10000) {
                units.push_back(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<std::uint16_t>(cp));
            }
        }
        appendMarker(out, 0x6, units.size());
        for (auto unit : units) appendBigEndian(out, unit, 2);
        return out;
    }

    static void appendDouble(std::string& out, unsigned char marker, double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        out += static_cast<char>(marker);
        appendBigEndian(out, bits, 8);
    }

    std::uint64_t add(const PlistValue& value) {
        const std::uint64_t index = objects_.size();
        objects_.emplace_back();
        std::string out;
        switch (value.kind()) {
            case PlistKind::boolean:
                out += static_cast<char>(*value.boolValue() ? 0x09 : 0x08);
                break;
            case PlistKind::integer:
                if (auto i = value.integerValue(); i && *i < 0) {
                    out += static_cast<char>(0x13);
                    appendBigEndian(out, static_cast<std::uint64_t>(*i), 8);
                } else if (auto u = *value.unsignedIntegerValue(); u > std::uint64_t(INT64_MAX)) {
                    // 16 bytes: the only form others read as unsigned.
                    out += static_cast<char>(0x14);
                    appendBigEndian(out, 0, 8);
                    appendBigEndian(out, u, 8);
                } else {
                    appendInteger(out, u);
                }
                break;
            case PlistKind::real:
                appendDouble(out, 0x23, *value.realValue());
                break;
            case PlistKind::date:
                appendDouble(out, 0x33, *value.dateValue());
                break;
            case PlistKind::uid: {
                const std::uint64_t u = *value.uidValue();
                const int bytes = bytesFor(u);
                out += static_cast<char>(0x80 | (bytes - 1));
                appendBigEndian(out, u, bytes);
                break;
            }
            case PlistKind::data: {
                const auto bytes = *value.dataValue();
                appendMarker(out, 0x4, bytes.size());
                out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                break;
            }
            case PlistKind::string:
                out = string(*value.stringValue());
                break;
            case PlistKind::array: {
                const auto& items = *value.arrayValue();
                std::vector<std::uint64_t> refs;
                refs.reserve(items.size());
                for (const auto& item : items) refs.push_back(add(item));
                appendMarker(out, 0xA, refs.size());
                for (auto ref : refs) appendBigEndian(out, ref, refSize_);
                break;
            }
            case PlistKind::dictionary: {
                const auto& dict = *value.dictionaryValue();
                std::vector<std::uint64_t> keys, values;
                for (const auto& [key, item] : dict) {
                    keys.push_back(objects_.size());
                    objects_.push_back(string(key));
                    values.push_back(add(item));
                }
                appendMarker(out, 0xD, keys.size());
                for (auto ref : keys) appendBigEndian(out, ref, refSize_);
                for (auto ref : values) appendBigEndian(out, ref, refSize_);
                break;
            }
        }
        objects_[static_cast<std::size_t>(index)] = std::move(out);
        return index;
    }

    int refSize_ = 1;
    std::vector<std::string> objects_;
};

class BinaryReader {
  public:
    explicit BinaryReader(std::string_view bytes) : b_(bytes) {}

    std::optional<PlistValue> document() {
        if (b_.size() < kBinaryMagic.size() + 32 || b_.substr(0, 8) != kBinaryMagic)
            return std::nullopt;
        const std::size_t trailer = b_.size() - 32;
        offsetSize_ = static_cast<unsigned char>(b_[trailer + 6]);
        refSize_ = static_cast<unsigned char>(b_[trailer + 7]);
        count_ = number(trailer + 8, 8);
        const std::uint64_t top = number(trailer + 16, 8);
        table_ = number(trailer + 24, 8);
        const auto validSize = [](int n) { return n == 1 || n == 2 || n == 4 || n == 8; };
        if (!validSize(offsetSize_) || !validSize(refSize_) || top >= count_ ||
            table_ < kBinaryMagic.size() || table_ > trailer ||
            count_ > (trailer - table_) / static_cast<std::uint64_t>(offsetSize_))
            return std::nullopt;
        // A tree holds at most one value per reference in the file; more means
        // shared containers unfolding without end.
        budget_ = b_.size();
        return object(top, 1);
    }

  private:
    std::uint64_t number(std::size_t at, int size) const {
        std::uint64_t v = 0;
        for (int k = 0; k < size; ++k) v = (v << 8) | static_cast<unsigned char>(b_[at + k]);
        return v;
    }

    // Bytes `at` ... `at + length` lie among the objects.
    bool fits(std::uint64_t at, std::uint64_t length) const {
        return at <= table_ && length <= table_ - at;
    }

    // The length in a marker's low nibble, or in the integer object after it.
    bool length(std::uint64_t& at, unsigned low, std::uint64_t& out) const {
        if (low != 0xF) {
            out = low;
            return true;
        }
        if (!fits(at, 1)) return false;
        const auto marker = static_cast<unsigned char>(b_[at]);
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return false;
        const int size = 1 << (marker & 0x0F);
        if (!fits(at + 1, size)) return false;
        out = number(at + 1, size);
        at += 1 + size;
        return true;
    }

    std::optional<PlistValue> object(std::uint64_t ref, int depth) {
        if (ref >= count_ || depth > maxPropertyListDepth || budget_ == 0) return std::nullopt;
        --budget_;
        std::uint64_t at = number(table_ + ref * offsetSize_, offsetSize_);
        if (at < kBinaryMagic.size() || !fits(at, 1)) return std::nullopt;
        const auto marker = static_cast<unsigned char>(b_[at++]);
        const unsigned high = marker >> 4, low = marker & 0x0F;
        switch (high) {
            case 0x0:
                if (low == 0x8 || low == 0x9) return PlistValue::boolean(low == 0x9);
                return std::nullopt;
            case 0x1: {
                if (low > 4) return std::nullopt;
                const int size = 1 << low;
                if (!fits(at, size)) return std::nullopt;
                if (size == 16) {
                    const std::uint64_t upper = number(at, 8), lower = number(at + 8, 8);
                    if (upper == 0) return PlistValue::unsignedInteger(lower);
                    if (upper == ~std::uint64_t(0) && static_cast<std::int64_t>(lower) < 0)
                        return PlistValue::integer(static_cast<std::int64_t>(lower));
                    return std::nullopt;
                }
                // Eight bytes are signed; fewer are unsigned.
                return PlistValue::integer(static_cast<std::int64_t>(number(at, size)));
            }
            case 0x2: {
                if (low == 2 && fits(at, 4)) {
                    const auto bits = static_cast<std::uint32_t>(number(at, 4));
                    float f;
                    std::memcpy(&f, &bits, sizeof f);
                    return PlistValue::real(f);
                }
                if (low == 3 && fits(at, 8)) return PlistValue::real(toDouble(number(at, 8)));
                return std::nullopt;
            }
            case 0x3:
                if (low == 3 && fits(at, 8)) return PlistValue::date(toDouble(number(at, 8)));
                return std::nullopt;
            case 0x8: {
                // A UID of 1 to 8 bytes, as keyed archivers write them.
                const int size = int(low) + 1;
                if (size > 8 || !fits(at, size)) return std::nullopt;
                return PlistValue::uid(number(at, size));
            }
            case 0x4: {
                std::uint64_t n;
                if (!length(at, low, n) || !fits(at, n)) return std::nullopt;
                const auto* p = reinterpret_cast<const std::uint8_t*>(b_.data() + at);
                return PlistValue::data(PlistValue::Data(p, p + n));
            }
            case 0x5: {
                std::uint64_t n;
                if (!length(at, low, n) || !fits(at, n)) return std::nullopt;
                return PlistValue::string(std::string(b_.substr(at, n)));
            }
            case 0x6: {
                std::uint64_t n;
                if (!length(at, low, n) || n > table_ || !fits(at, 2 * n)) return std::nullopt;
                return PlistValue::string(utf16(at, n));
            }
            case 0xA: {
                std::uint64_t n;
                if (!length(at, low, n) || n > table_ || !fits(at, n * refSize_))
                    return std::nullopt;
                PlistValue::Array items;
                items.reserve(static_cast<std::size_t>(n));
                for (std::uint64_t k = 0; k < n; ++k) {
                    auto item = object(number(at + k * refSize_, refSize_), depth + 1);
                    if (!item) return std::nullopt;
                    items.push_back(std::move(*item));
                }
                return PlistValue::array(std::move(items));
            }
            case 0xD: {
                std::uint64_t n;
                if (!length(at, low, n) || n > table_ || !fits(at, 2 * n * refSize_))
                    return std::nullopt;
                PlistValue::Dictionary dict;
                for (std::uint64_t k = 0; k < n; ++k) {
                    auto key = object(number(at + k * refSize_, refSize_), depth + 1);
                    if (!key || key->kind() != PlistKind::string) return std::nullopt;
                    auto item = object(number(at + (n + k) * refSize_, refSize_), depth + 1);
                    if (!item) return std::nullopt;
                    dict.insert_or_assign(*key->stringValue(), std::move(*item));
                }
                return PlistValue::dictionary(std::move(dict));
            }
            default:
                return std::nullopt;  // sets and the unassigned markers
        }
    }

    static double toDouble(std::uint64_t bits) {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    std::string utf16(std::uint64_t at, std::uint64_t units) const {
        std::string out;
        out.reserve(static_cast<std::size_t>(units));
        for (std::uint64_t k = 0; k < units; ++k) {
            std::uint32_t cp = static_cast<std::uint32_t>(number(at + 2 * k, 2));
            if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < units) {
                const auto next = static_cast<std::uint32_t>(number(at + 2 * (k + 1), 2));
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
                    ++k;
                }
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
            appendUTF8(out, cp);
        }
        return out;
    }

    std::string_view b_;
    int offsetSize_ = 0, refSize_ = 0;
    std::uint64_t count_ = 0, table_ = 0;
    std::size_t budget_ = 0;
};

}  // namespace

bool xmlHoldsExactly(const PlistValue& value) {
    switch (value.kind()) {
        case PlistKind::string:
            return xmlHoldsText(*value.stringValue());
        case PlistKind::date:
            return xmlHoldsDate(*value.dateValue());
        case PlistKind::uid:
            return false;
        case PlistKind::array:
            return std::all_of(value.arrayValue()->begin(), value.arrayValue()->end(),
                               [](const PlistValue& item) { return xmlHoldsExactly(item); });
        case PlistKind::dictionary:
            return std::all_of(value.dictionaryValue()->begin(), value.dictionaryValue()->end(),
                               [](const auto& entry) {
                                   return xmlHoldsText(entry.first) &&
                                          xmlHoldsExactly(entry.second);
                               });
        default:
            return true;
    }
}

std::string toXMLPropertyList(const PlistValue& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeXML(out, value, 0);
    out += "</plist>\n";
    return out;
}

std::string toBinaryPropertyList(const PlistValue& value) {
    return BinaryWriter().write(value);
}

std::string encodePropertyList(const PlistValue& value) {
    return xmlHoldsExactly(value) ? toXMLPropertyList(value) : toBinaryPropertyList(value);
}

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
    if (bytes.substr(0, kBinaryMagic.size()) == kBinaryMagic) return BinaryReader(bytes).document();
    return XMLReader(bytes).document();
}

}  // namespace platform
