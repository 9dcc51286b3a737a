#pragma once
// Property-list values: the stored form of preferences, bundle information and
// notification user info.
//
// A value is exactly one kind. A reader asking for one kind gets none for any
// other: a Boolean is not an integer, data is not a string, a date is not a real.
// The one allowance is realValue(), which also reads an integer, since both are
// numbers (a setting written as 8 reads as 8.0).
//
// Integers span INT64_MIN ... UINT64_MAX, as the stored forms do: a value above
// INT64_MAX is kept exactly, reads through unsignedIntegerValue() and gives
// none through integerValue().
//
// Values are plain data: copy them freely between threads.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class PlistKind { boolean, integer, real, string, data, date, array, dictionary, uid };

std::string_view plistKindName(PlistKind kind);
std::ostream& operator<<(std::ostream& os, PlistKind kind);

// A point in time as seconds since 2001-01-01 00:00:00 UTC (the platform clock's
// wall time). The binary form keeps the double as it is; the XML form holds whole
// seconds only ("2001-01-01T00:00:00Z"), the one form strict readers take, so a
// date with a fraction of a second is kept in the binary form. XML with a
// fraction written by others is read.
struct PlistDate {
    double secondsSinceReferenceDate = 0;
    friend bool operator==(const PlistDate&, const PlistDate&) = default;
};

// A reference to an object of an archive, as keyed archivers write them: kept
// and written back, never interpreted. Only the binary form holds one; the XML
// form writes it as a dictionary {"CF$UID": n}.
struct PlistUID {
    std::uint64_t value = 0;
    friend bool operator==(const PlistUID&, const PlistUID&) = default;
};

// An integer's bits; `isUnsigned` only for values above INT64_MAX, so that every
// value has one form.
struct PlistInteger {
    std::uint64_t bits = 0;
    bool isUnsigned = false;
    friend bool operator==(const PlistInteger&, const PlistInteger&) = default;
};

class PlistValue {
  public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    // An empty dictionary.
    PlistValue() : v_(Dictionary{}) {}

    static PlistValue boolean(bool b) { return PlistValue(b); }
    static PlistValue integer(std::int64_t i) {
        return PlistValue(PlistInteger{static_cast<std::uint64_t>(i), false});
    }
    static PlistValue unsignedInteger(std::uint64_t u) {
        return PlistValue(PlistInteger{u, u > std::uint64_t(INT64_MAX)});
    }
    static PlistValue real(double d) { return PlistValue(d); }
    static PlistValue string(std::string s) { return PlistValue(std::move(s)); }
    static PlistValue data(Data d) { return PlistValue(std::move(d)); }
    static PlistValue date(double secondsSinceReferenceDate) {
        return PlistValue(PlistDate{secondsSinceReferenceDate});
    }
    static PlistValue array(Array a) { return PlistValue(std::move(a)); }
    static PlistValue dictionary(Dictionary d) { return PlistValue(std::move(d)); }
    static PlistValue uid(std::uint64_t u) { return PlistValue(PlistUID{u}); }

    PlistKind kind() const { return static_cast<PlistKind>(v_.index()); }

    std::optional<bool> boolValue() const;
    // None for an integer above INT64_MAX.
    std::optional<std::int64_t> integerValue() const;
    // None for a negative integer.
    std::optional<std::uint64_t> unsignedIntegerValue() const;
    // A real, or an integer converted to a real.
    std::optional<double> realValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<Data> dataValue() const;
    std::optional<double> dateValue() const;
    std::optional<std::uint64_t> uidValue() const;
    // Borrowed views of the containers; null for any other kind.
    const Array* arrayValue() const { return std::get_if<Array>(&v_); }
    const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&v_); }
    Array* arrayValue() { return std::get_if<Array>(&v_); }
    Dictionary* dictionaryValue() { return std::get_if<Dictionary>(&v_); }

    // For a dictionary: the value under `key`, if any.
    const PlistValue* find(std::string_view key) const;

    friend bool operator==(const PlistValue& a, const PlistValue& b) { return a.v_ == b.v_; }

  private:
    // The order of the alternatives is the order of PlistKind.
    using Storage = std::variant<bool, PlistInteger, double, std::string, Data, PlistDate, Array,
                                 Dictionary, PlistUID>;
    template <class T>
    explicit PlistValue(T value) : v_(std::move(value)) {}
    Storage v_;
};

// A readable one-line form for logs and test failures (not a stored form).
std::ostream& operator<<(std::ostream& os, const PlistValue& value);
std::string describe(const PlistValue& value);

// The stored forms.
//
// XML (with its document type) is well-formed XML 1.0 and reads back exactly,
// except for what XML 1.0 cannot hold: characters below U+0020 other than tab,
// line feed and carriage return (U+0000 included), invalid UTF-8, non-finite
// dates, dates outside the years 1 to 9999, dates with a fraction of a second and
// UIDs. Those are written replaced (the character by U+FFFD, the date clamped and
// cut to its second, the UID as a dictionary); xmlHoldsExactly() tells beforehand.
std::string toXMLPropertyList(const PlistValue& value);
bool xmlHoldsExactly(const PlistValue& value);
// The binary form ("bplist00") keeps every value exactly (strings are stored as
// ASCII or UTF-16; invalid UTF-8 is written replaced by U+FFFD).
std::string toBinaryPropertyList(const PlistValue& value);
// The XML form when it holds `value` exactly, the binary form otherwise.
std::string encodePropertyList(const PlistValue& value);

// Reads an XML or binary property list; none when the bytes are not one, nest
// deeper than maxPropertyListDepth, or (binary) would unfold into more values
// than the file could hold as a tree. Parsing never recurses deeper than the
// bound, whatever the input.
inline constexpr int maxPropertyListDepth = 128;
std::optional<PlistValue> parsePropertyList(std::string_view bytes);

}  // namespace platform
