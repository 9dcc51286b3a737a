#pragma once
// The Gregorian calendar in a named time zone.
//
// Zone rules come from the system's tz database (through the date library),
// never from ICU's own copy, which lags behind it. Instants are wall times:
// seconds since 2001-01-01 00:00:00 UTC, as platform/clock.h gives them.
// A Calendar is an immutable value; any thread may use it.

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace date {
class time_zone;
}

namespace platform {

// A day of the proleptic Gregorian calendar; months and days count from 1.
struct CivilDate {
    int year = 2001;
    int month = 1;
    int day = 1;

    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// A local date and time; seconds may carry a fraction.
struct CivilDateTime {
    int year = 2001;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    double second = 0;

    CivilDate date() const { return {year, month, day}; }
    friend auto operator<=>(const CivilDateTime&, const CivilDateTime&) = default;
};

// "2024-03-10", "2024-03-10 01:30:00.5" (for logs and test failures).
std::ostream& operator<<(std::ostream& os, const CivilDate& d);
std::ostream& operator<<(std::ostream& os, const CivilDateTime& t);

class Calendar {
  public:
    // None when the zone name is unknown to the tz database. `firstWeekday`
    // 1 = Sunday … 7 = Saturday; 0 takes the locale's.
    static std::optional<Calendar> create(const std::string& zoneName,
                                          const std::string& locale = {},
                                          int firstWeekday = 0);
    // The user's calendar: the zone named by TZ, else the system's, else UTC;
    // the current locale.
    static Calendar current();
    static Calendar utc();
    // The zone name `current()` uses.
    static std::string currentZoneName();

    const std::string& zoneName() const { return zoneName_; }
    const std::string& locale() const { return locale_; }
    int firstWeekday() const { return firstWeekday_; }

    // Offset of local time from UTC at an instant, in seconds.
    int secondsFromUTC(double wall) const;
    // The local date and time of an instant.
    CivilDateTime components(double wall) const;
    CivilDate day(double wall) const;
    // 1 = Sunday … 7 = Saturday.
    int weekday(double wall) const;

    // First instant of a local day. Where a clock change skips midnight the day
    // starts at the transition. None outside the years the library covers.
    std::optional<double> startOfDay(const CivilDate& day) const;
    double startOfDay(double wall) const;
    // First instant of the next local day; a day lasts from startOfDay to this.
    std::optional<double> endOfDay(const CivilDate& day) const;
    // The instant of a local date and time (the fields must be in range). A time
    // a clock change skips moves forward by the gap; a repeated one takes the
    // earlier instant. None when out of range.
    std::optional<double> date(const CivilDateTime& local) const;

    // Lenient construction: days and months past their ends roll over
    // (31 April → 1 May, month 13 → January of the next year, day 0 → the last
    // day of the month before).
    static CivilDate normalized(int64_t year, int64_t month, int64_t day);
    static int daysInMonth(int year, int month);
    static bool isLeapYear(int year);
    static bool isValid(const CivilDate& day);
    static CivilDate addingDays(const CivilDate& day, int64_t days);
    // Days from `from` to `to` (negative when `to` is earlier).
    static int64_t daysBetween(const CivilDate& from, const CivilDate& to);
    // 1 = Sunday … 7 = Saturday.
    static int weekday(const CivilDate& day);

    // The years every conversion of this type handles.
    static constexpr int kMinYear = -32000;
    static constexpr int kMaxYear = 32000;

  private:
    Calendar(const date::time_zone* zone, std::string zoneName, std::string locale,
             int firstWeekday);

    const date::time_zone* zone_;
    std::string zoneName_;
    std::string locale_;
    int firstWeekday_;
};

// Whether an instant lies in the years every conversion of Calendar handles (a
// finite number, well inside kMinYear … kMaxYear). Callers check it before they
// turn a stored number into a date.
bool calendarCovers(double wall);

// Localized texts of an instant, in the calendar's zone (the tz database's rules)
// and locale (ICU's patterns; an empty locale is ICU's default). An instant the
// calendar does not cover gives the empty text.
// The short time style: "09:41", "9:41 AM".
std::string shortTimeText(const Calendar& calendar, double wall);
// The abbreviated date style, without the time: "27 Dec 2026", "Dec 27, 2026".
std::string abbreviatedDateText(const Calendar& calendar, double wall);

// Whether `wall` falls on the local day of `now`, or on the day before it, in the
// calendar's zone. False for instants the calendar does not cover.
bool isInToday(const Calendar& calendar, double wall, double now);
bool isInYesterday(const Calendar& calendar, double wall, double now);

}  // namespace platform
