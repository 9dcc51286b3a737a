#pragma once
// What the kit reads of the sibling app Orrinvel Tessel (its widget records), the
// lenient element wrapper of stored lists, and day keys.
//
// Nothing here holds state or reports errors: bad input ends as an empty list, a
// skipped element, empty options or no date. Any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/shared/shared_document.h"
#include "platform/calendar.h"

namespace orrinvel {

// The Tessel app's preference domain.
inline constexpr std::string_view tesselDomain = "app.quennorbask.tessel";

// One widget that a user placed in the Tessel app, as its "widgets" preference
// holds it. Read only; it has no encoded form of its own.
struct TesselWidgetRecord {
    std::string id;  // a UUID, upper case
    std::string kind;
    std::map<std::string, std::string> options;

    friend bool operator==(const TesselWidgetRecord&, const TesselWidgetRecord&) = default;

    struct Slot;

    // The "widgets" value of `domain`, refreshed from disk first: a data value is
    // decoded by decodeList; no value or a value of another kind gives an empty list.
    static std::vector<TesselWidgetRecord> readWidgets(std::string_view domain = tesselDomain);
    // A JSON array of widget objects, in order; the elements that are no record are
    // dropped; anything but an array gives an empty list. Duplicates all stay.
    static std::vector<TesselWidgetRecord> decodeList(std::string_view bytes);
};

// One element of the stored array; decoding never fails.
struct TesselWidgetRecord::Slot {
    // Present when "id" is a UUID string and "kind" a string.
    std::optional<TesselWidgetRecord> record;
    static Slot decode(const nlohmann::json& element);
};

// A list element that never fails to decode: a T that does not decode leaves it empty.
template <class T>
struct DayLenient {
    std::optional<T> value;

    static DayLenient decode(const nlohmann::json& element) {
        return {SharedCoding<T>::decode(element)};
    }
};

// The elements of a stored list that decode, in order; a value that is no array
// gives an empty list.
template <class T>
std::vector<T> decodeLenientList(const nlohmann::json& list) {
    std::vector<T> out;
    if (!list.is_array()) return out;
    for (const auto& element : list)
        if (auto slot = DayLenient<T>::decode(element); slot.value) out.push_back(std::move(*slot.value));
    return out;
}

// Day keys: "YYYY-MM-DD" ("%04d-%02d-%02d") naming a day of a calendar.
namespace DayStamp {

// The key of the day of `instant` (wall time) in `calendar`.
std::string key(double instant, const platform::Calendar& calendar = platform::Calendar::current());

// The first instant of the day a key names in `calendar`. The text is split at every
// "-", empty pieces dropped; pieces that are no whole decimal number (optional "+",
// digits, 64 bits) are skipped; exactly three numbers must remain: year (within the
// calendar's years), month 1…12, day 1…31, a day past the month's end rolling over
// into the next month. Otherwise none.
std::optional<double> parse(std::string_view key,
                            const platform::Calendar& calendar = platform::Calendar::current());

}  // namespace DayStamp

}  // namespace orrinvel
