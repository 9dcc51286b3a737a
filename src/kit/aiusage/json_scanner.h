#pragma once
// A byte-level JSON cursor for large files of other programs: it walks raw UTF-8 bytes
// in place, compares member keys byte for byte and skips everything else without
// building values. Strings are never unescaped. Beside it, the time and number readers
// shared by the AI-usage readers.
//
// A scanner is a value owned by one caller; the bytes are borrowed. Every operation
// stays within the bytes and ends; malformed input gives false or none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "kit/aiusage/ai_usage_model.h"

namespace orrinvel {

struct ByteRange {
    std::ptrdiff_t start = 0;
    std::ptrdiff_t end = 0;
    std::ptrdiff_t size() const { return end - start; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct AIUsageJSONScanner {
    const uint8_t* bytes = nullptr;
    std::ptrdiff_t count = 0;
    std::ptrdiff_t index = 0;

    AIUsageJSONScanner() = default;
    AIUsageJSONScanner(const void* data, std::ptrdiff_t size)
        : bytes(static_cast<const uint8_t*>(data)), count(size) {}
    explicit AIUsageJSONScanner(std::string_view text)
        : AIUsageJSONScanner(text.data(), static_cast<std::ptrdiff_t>(text.size())) {}

    bool atEnd() const { return index >= count; }
    std::string_view text(ByteRange r) const {
        return {reinterpret_cast<const char*>(bytes) + r.start, static_cast<size_t>(r.size())};
    }
    // Whether the range holds exactly `key`'s bytes.
    bool equals(ByteRange r, std::string_view key) const { return text(r) == key; }

    void skipWhitespace();
    // On a double quote: the content up to the closing quote (escapes left as written).
    std::optional<ByteRange> scanString();
    // Skips one value; true when it was complete.
    bool skipValue();
    // True when positioned on the first member of a non-empty object.
    bool beginObject();
    bool beginArray();
    // A member key and its colon.
    std::optional<ByteRange> readKey();
    std::optional<ByteRange> readString();
    // Steps over the byte between members; true when it was a comma.
    bool nextMember();
    // The leading decimal digits of a value (0 without any), saturating at INT64_MAX.
    int64_t readDigits();
};

// Reads the members of the object at the cursor: `member(key)` reads or skips the value
// and returns false to stop. True when the object was read to its closing brace; false
// at the first thing that cannot be read (what was gathered until then stays gathered).
// A value that is not an object is left unread.
template <typename Member>
bool readObject(AIUsageJSONScanner& s, Member member) {
    s.skipWhitespace();
    if (s.atEnd() || s.bytes[s.index] != '{') return false;
    auto closed = [&] { return s.index > 0 && s.bytes[s.index - 1] == '}'; };
    if (!s.beginObject()) return closed();
    do {
        auto key = s.readKey();
        if (!key || !member(*key)) return false;
    } while (s.nextMember());
    return closed();
}

// Whether the next value (after blanks) begins with `byte`.
inline bool nextIs(AIUsageJSONScanner& s, uint8_t byte) {
    s.skipWhitespace();
    return !s.atEnd() && s.bytes[s.index] == byte;
}

// The bytes as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string lossyUTF8(std::string_view bytes);

// Seconds since 1970 of an ISO 8601 time; a fast path for the UTC "…Z" form, the
// platform's parser for the rest.
std::optional<double> isoEpochSeconds(std::string_view bytes);
// An ISO 8601 / RFC 3339 text, with or without a fraction, as a wall time.
std::optional<Time> parseISO8601(std::string_view text);
// A number or numeric text of seconds since 1970, or an ISO 8601 text, as a wall time.
std::optional<Time> jsonDate(const nlohmann::json* value);
// A number, or a text that reads completely as a decimal number. Booleans are not numbers.
std::optional<double> jsonNumber(const nlohmann::json* value);
// The text whole as a decimal floating-point number (C locale; no leading blanks).
std::optional<double> decimalNumber(std::string_view text);

}  // namespace orrinvel
