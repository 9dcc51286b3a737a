#pragma once
// The JSON form of shared documents, exact so that every one of the maker's apps
// writes the same bytes for the same value:
// - compact (no white space), object keys in ascending byte order at every depth;
// - "/" inside strings written as "\/", other escapes as short as JSON allows,
//   text beyond ASCII written as UTF-8;
// - integers exactly as held (64-bit signed or unsigned), floating-point numbers
//   in the shortest form that reads back as the same value.
// Encoding fails, never throws, on a non-finite number, on text that is not
// valid UTF-8 and on nesting deeper than maxDepth. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orrinvel::shared_json {

inline constexpr int maxDepth = 512;

std::optional<std::string> encode(const nlohmann::json& value);
// None for text that is not one JSON value, not valid UTF-8 or nested deeper than maxDepth.
std::optional<nlohmann::json> parse(std::string_view text);

// An integer that fits 64 bits signed; a floating-point number counts when it is
// whole and in range (1.0 reads as 1). Anything else (text, 1.5, 2^63): none.
std::optional<std::int64_t> int64Value(const nlohmann::json& value);

// The member `key` of an object, or none when `object` is no object or has no such member.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);
// The member as text / as a number (integer or floating point), when it has that type.
std::optional<std::string> stringMember(const nlohmann::json& object, std::string_view key);
std::optional<double> numberMember(const nlohmann::json& object, std::string_view key);

// A list whose every element is text; none for anything else.
std::optional<std::vector<std::string>> stringArray(const nlohmann::json& value);
// The member as such a list.
std::optional<std::vector<std::string>> stringsMember(const nlohmann::json& object, std::string_view key);

// A UUID in the 8-4-4-4-12 form, either case, written in upper case; none otherwise.
std::optional<std::string> canonicalUUID(std::string_view text);
// A UUID from the SHA-256 digest of `bytes`: its first 16 bytes with the version (5)
// and variant bits set, upper case. The same bytes give the same id in every app.
std::string derivedUUID(std::string_view bytes);
// The member as such a UUID.
std::optional<std::string> uuidMember(const nlohmann::json& object, std::string_view key);

}  // namespace orrinvel::shared_json
