#include "kit/shared/shared_json.h"

#include <charconv>
#include <cmath>

#include "platform/digest.h"
#include "platform/text.h"


namespace orrinvel::shared_json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscaped(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        switch (c) {
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            case '/': escape = "\\/"; break;
            case '\b': escape = "\\b"; break;
            case '\f': escape = "\\f"; break;
            case '\n': escape = "\\n"; break;
            case '\r': escape = "\\r"; break;
            case '\t': escape = "\\t"; break;
            default:
                if (c >= 0x20) continue;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (escape) {
            out += escape;
        } else {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

template <class Number>
void appendNumber(std::string& out, Number n) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
}

bool append(std::string& out, const nlohmann::json& value, int depth) {
    using Type = nlohmann::json::value_t;
    if (depth > maxDepth) return false;
    switch (value.type()) {
        case Type::null:
        case Type::discarded:
            out += "null";
            return true;
        case Type::boolean:
            out += value.get<bool>() ? "true" : "false";
            return true;
        case Type::number_integer:
            appendNumber(out, value.get<std::int64_t>());
            return true;
        case Type::number_unsigned:
            appendNumber(out, value.get<std::uint64_t>());
            return true;
        case Type::number_float: {
            const double d = value.get<double>();
            if (!std::isfinite(d)) return false;
            appendNumber(out, d);
            return true;
        }
        case Type::string: {
            const auto& s = value.get_ref<const std::string&>();
            if (!platform::text::isValidUTF8(s)) return false;
            appendEscaped(out, s);
            return true;
        }
        case Type::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                if (!append(out, element, depth + 1)) return false;
            }
            out += ']';
            return true;
        }
        case Type::object: {
            // The object type is an ordered map: its keys come in ascending byte order.
            out += '{';
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (!first) out += ',';
                first = false;
                if (!platform::text::isValidUTF8(key)) return false;
                appendEscaped(out, key);
                out += ':';
                if (!append(out, element, depth + 1)) return false;
            }
            out += '}';
            return true;
        }
        case Type::binary:
            return false;
    }
    return false;
}

// The deepest nesting of arrays and objects in `text`, strings skipped; stops counting
// once past `limit`.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::optional<std::string> encode(const nlohmann::json& value) {
    std::string out;
    if (!append(out, value, 0)) return std::nullopt;
    return out;
}

std::optional<nlohmann::json> parse(std::string_view text) {
    if (nestingDepth(text, maxDepth) > maxDepth) return std::nullopt;
    auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<std::int64_t> int64Value(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // [-2^63, 2^63): every whole double there converts exactly.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> stringMember(const nlohmann::json& object, std::string_view key) {
    const auto* m = member(object, key);
    if (!m || !m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

std::optional<double> numberMember(const nlohmann::json& object, std::string_view key) {
    const auto* m = member(object, key);
    if (!m || !m->is_number()) return std::nullopt;
    return m->get<double>();
}

std::optional<std::vector<std::string>> stringArray(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<std::vector<std::string>> stringsMember(const nlohmann::json& object, std::string_view key) {
    const auto* m = member(object, key);
    return m ? stringArray(*m) : std::nullopt;
}

std::optional<std::string> canonicalUUID(std::string_view text) {
    auto bytes = platform::parseUUID(text);
    if (!bytes) return std::nullopt;
    return platform::uuidText(bytes->data());
}

std::string derivedUUID(std::string_view bytes) {
    auto digest = platform::sha256(bytes);
    digest[6] = static_cast<std::uint8_t>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<std::uint8_t>((digest[8] & 0x3F) | 0x80);
    return platform::uuidText(digest.data());
}

std::optional<std::string> uuidMember(const nlohmann::json& object, std::string_view key) {
    auto text = stringMember(object, key);
    return text ? canonicalUUID(*text) : std::nullopt;
}

}  // namespace orrinvel::shared_json
