#pragma once
// Strict reading of JSON answers: a missing key or a null is absent, a value of the
// wrong type spoils the whole answer (`failed` is set and stays set). Integers accept
// whole numbers within 64 bits (1.0 too), never 1.5 or "1".

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orrinvel::json_fields {

using Json = nlohmann::json;

struct Reader {
    bool failed = false;

    // The value under `key` of an object; none when missing or null.
    const Json* value(const Json& object, std::string_view key) {
        if (!object.is_object()) {
            failed = true;
            return nullptr;
        }
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) return nullptr;
        return &*it;
    }
    const Json* object(const Json& parent, std::string_view key) {
        const Json* v = value(parent, key);
        if (v && !v->is_object()) return fail();
        return v;
    }
    const Json* array(const Json& parent, std::string_view key) {
        const Json* v = value(parent, key);
        if (v && !v->is_array()) return fail();
        return v;
    }
    std::optional<std::string> string(const Json& parent, std::string_view key) {
        const Json* v = value(parent, key);
        if (!v) return std::nullopt;
        if (!v->is_string()) return failValue<std::string>();
        return v->get<std::string>();
    }
    std::optional<bool> boolean(const Json& parent, std::string_view key) {
        const Json* v = value(parent, key);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) return failValue<bool>();
        return v->get<bool>();
    }
    std::optional<std::int64_t> integer(const Json& parent, std::string_view key) {
        const Json* v = value(parent, key);
        if (!v) return std::nullopt;
        return integer(*v);
    }
    std::optional<std::int64_t> integer(const Json& v) {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > std::uint64_t(INT64_MAX)) return failValue<std::int64_t>();
            return std::int64_t(u);
        }
        if (v.is_number_integer()) return v.get<std::int64_t>();
        if (v.is_number_float()) {
            double d = v.get<double>();
            if (std::isfinite(d) && std::floor(d) == d && d >= -9.2233720368547758e18 &&
                d < 9.2233720368547758e18)
                return std::int64_t(d);
        }
        return failValue<std::int64_t>();
    }
    // An element of an array that must be an object; none for a null element.
    const Json* element(const Json& v) {
        if (v.is_null()) return nullptr;
        if (!v.is_object()) return fail();
        return &v;
    }

  private:
    const Json* fail() {
        failed = true;
        return nullptr;
    }
    template <class T>
    std::optional<T> failValue() {
        failed = true;
        return std::nullopt;
    }
};

// Parses without exceptions; none for text that is not JSON.
inline std::optional<Json> parse(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

}  // namespace orrinvel::json_fields
