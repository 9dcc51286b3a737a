#include "platform/plist.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

#include <fmt/format.h>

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
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    return std::nullopt;
}

std::optional<double> PlistValue::realValue() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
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
        if (c == '"' || c == '\\') os << '\\';
        os << c;
    }
    os << '"';
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const PlistValue& value) {
    switch (value.kind()) {
        case PlistKind::boolean:
            return os << (*value.boolValue() ? "true" : "false");
        case PlistKind::integer:
            return os << *value.integerValue();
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
        case PlistKind::date:
            return os << formatISO8601(*value.dateValue());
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

namespace {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

plist_t makeNode(const PlistValue& value) {
    switch (value.kind()) {
        case PlistKind::boolean:
            return plist_new_bool(*value.boolValue() ? 1 : 0);
        case PlistKind::integer:
            // The library keeps integers unsigned and writes them back signed.
            return plist_new_uint(static_cast<std::uint64_t>(*value.integerValue()));
        case PlistKind::real:
            return plist_new_real(*value.realValue());
        case PlistKind::string:
            return plist_new_string(value.stringValue()->c_str());
        case PlistKind::data: {
            auto bytes = *value.dataValue();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case PlistKind::date: {
            // Stored files keep whole seconds; the library's range is 32-bit.
            double seconds = std::round(*value.dateValue());
            seconds = std::clamp(seconds, double(std::numeric_limits<std::int32_t>::min()),
                                 double(std::numeric_limits<std::int32_t>::max()));
            return plist_new_date(static_cast<std::int32_t>(seconds), 0);
        }
        case PlistKind::array: {
            plist_t node = plist_new_array();
            for (const auto& item : *value.arrayValue())
                plist_array_append_item(node, makeNode(item));
            return node;
        }
        case PlistKind::dictionary: {
            plist_t node = plist_new_dict();
            for (const auto& [key, item] : *value.dictionaryValue())
                plist_dict_set_item(node, key.c_str(), makeNode(item));
            return node;
        }
    }
    return plist_new_dict();
}

// Depth bound against hostile nesting in files and datagrams.
constexpr int kMaxDepth = 128;

std::optional<PlistValue> fromNode(plist_t node, int depth) {
    if (!node || depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PlistValue::boolean(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return PlistValue::integer(static_cast<std::int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return PlistValue::real(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            return PlistValue::string(s ? std::string(s, length) : std::string());
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            PlistValue::Data bytes;
            if (p)
                bytes.assign(reinterpret_cast<const std::uint8_t*>(p),
                             reinterpret_cast<const std::uint8_t*>(p) + length);
            return PlistValue::data(std::move(bytes));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return PlistValue::date(double(sec) + double(usec) / 1e6);
        }
        case PLIST_ARRAY: {
            PlistValue::Array items;
            uint32_t n = plist_array_get_size(node);
            items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto item = fromNode(plist_array_get_item(node, i), depth + 1);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            return PlistValue::array(std::move(items));
        }
        case PLIST_DICT: {
            PlistValue::Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                auto value = fromNode(item, depth + 1);
                if (!value || !key)
                    ok = false;
                else
                    dict.insert_or_assign(key, std::move(*value));
                std::free(key);
                if (!ok) break;
            }
            std::free(it);
            if (!ok) return std::nullopt;
            return PlistValue::dictionary(std::move(dict));
        }
        default:
            return std::nullopt;  // keys out of place, UIDs
    }
}

}  // namespace

std::string toXMLPropertyList(const PlistValue& value) {
    Node node(makeNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(node.get()), &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    plist_to_xml_free(xml);
    return text;
}

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    Node node(raw);
    return fromNode(raw, 0);
}

}  // namespace platform
