#pragma once
// Property-list values: the stored form of preferences, bundle information and
// notification user info.
//
// A value is exactly one kind. A reader asking for one kind gets none for any
// other: a Boolean is not an integer, data is not a string, a date is not a real.
// The one allowance is realValue(), which also reads an integer, since both are
// numbers (a setting written as 8 reads as 8.0).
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

enum class PlistKind { boolean, integer, real, string, data, date, array, dictionary };

std::string_view plistKindName(PlistKind kind);
std::ostream& operator<<(std::ostream& os, PlistKind kind);

// A point in time as seconds since 2001-01-01 00:00:00 UTC (the platform clock's
// wall time). Stored files keep whole seconds.
struct PlistDate {
    double secondsSinceReferenceDate = 0;
    friend bool operator==(const PlistDate&, const PlistDate&) = default;
};

class PlistValue {
  public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    // An empty dictionary.
    PlistValue() : v_(Dictionary{}) {}

    static PlistValue boolean(bool b) { return PlistValue(b); }
    static PlistValue integer(std::int64_t i) { return PlistValue(i); }
    static PlistValue real(double d) { return PlistValue(d); }
    static PlistValue string(std::string s) { return PlistValue(std::move(s)); }
    static PlistValue data(Data d) { return PlistValue(std::move(d)); }
    static PlistValue date(double secondsSinceReferenceDate) {
        return PlistValue(PlistDate{secondsSinceReferenceDate});
    }
    static PlistValue array(Array a) { return PlistValue(std::move(a)); }
    static PlistValue dictionary(Dictionary d) { return PlistValue(std::move(d)); }

    PlistKind kind() const { return static_cast<PlistKind>(v_.index()); }

    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> integerValue() const;
    // A real, or an integer converted to a real.
    std::optional<double> realValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<Data> dataValue() const;
    std::optional<double> dateValue() const;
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
    using Storage =
        std::variant<bool, std::int64_t, double, std::string, Data, PlistDate, Array, Dictionary>;
    template <class T>
    explicit PlistValue(T value) : v_(std::move(value)) {}
    Storage v_;
};

// A readable one-line form for logs and test failures (not a stored form).
std::ostream& operator<<(std::ostream& os, const PlistValue& value);
std::string describe(const PlistValue& value);

// The XML property-list form (with its document type), as written to files.
std::string toXMLPropertyList(const PlistValue& value);
// Reads an XML (or binary) property list; none when the text is not one.
std::optional<PlistValue> parsePropertyList(std::string_view bytes);

}  // namespace platform
