#pragma once
// The untyped values that the window server and the screens describe things with: a
// description is a dictionary of named values whose kinds the reader must check, as the
// system's own descriptions are. A key may be missing or hold another kind than expected.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

struct InfoValue;
using InfoDictionary = std::map<std::string, InfoValue, std::less<>>;

struct InfoValue {
    std::variant<bool, std::int64_t, double, std::string, InfoDictionary> value;

    InfoValue() : value(false) {}
    InfoValue(bool b) : value(b) {}
    InfoValue(int i) : value(static_cast<std::int64_t>(i)) {}
    InfoValue(std::int64_t i) : value(i) {}
    InfoValue(std::uint32_t i) : value(static_cast<std::int64_t>(i)) {}
    InfoValue(double d) : value(d) {}
    InfoValue(const char* s) : value(std::string(s)) {}
    InfoValue(std::string s) : value(std::move(s)) {}
    InfoValue(InfoDictionary d) : value(std::move(d)) {}

    bool isBool() const { return std::holds_alternative<bool>(value); }
    // Integers and reals are both numbers; a Boolean is not.
    bool isNumber() const {
        return std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value);
    }
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> integerValue() const;  // a real is truncated
    std::optional<double> doubleValue() const;
    const std::string* stringValue() const;
    const InfoDictionary* dictionaryValue() const;

    friend bool operator==(const InfoValue&, const InfoValue&) = default;
};

// The value stored under `key`, if any.
const InfoValue* infoLookup(const InfoDictionary& d, std::string_view key);

std::ostream& operator<<(std::ostream& os, const InfoValue& v);

inline std::optional<bool> InfoValue::boolValue() const {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    return std::nullopt;
}
inline std::optional<std::int64_t> InfoValue::integerValue() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (auto* d = std::get_if<double>(&value)) return static_cast<std::int64_t>(*d);
    return std::nullopt;
}
inline std::optional<double> InfoValue::doubleValue() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}
inline const std::string* InfoValue::stringValue() const { return std::get_if<std::string>(&value); }
inline const InfoDictionary* InfoValue::dictionaryValue() const {
    return std::get_if<InfoDictionary>(&value);
}
inline const InfoValue* infoLookup(const InfoDictionary& d, std::string_view key) {
    auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}

}  // namespace platform
