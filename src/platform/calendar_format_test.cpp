#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/calendar.h"

namespace platform {
namespace {

Calendar calendar(const char* zone, const char* locale) {
    auto c = Calendar::create(zone, locale);
    EXPECT_TRUE(c.has_value()) << zone;
    return c ? *c : Calendar::utc();
}

double at(const Calendar& c, CivilDateTime local) {
    auto wall = c.date(local);
    EXPECT_TRUE(wall.has_value());
    return wall.value_or(0);
}

// ICU writes a narrow no-break space before the day period.
constexpr const char* kNarrow = "\u202f";

TEST(CalendarFormat, ShortTimeAndAbbreviatedDateFollowZoneAndLocale) {
    struct Case {
        const char* zone;
        const char* locale;
        CivilDateTime local;
        std::string time;
        std::string date;
    };
    const Case cases[] = {
        {"America/New_York",
         "en_US",
         {2026, 12, 27, 9, 41, 0},
         std::string("9:41") + kNarrow + "AM",
         "Dec 27, 2026"},
        {"America/New_York",
         "en_US",
         {2026, 7, 4, 21, 5, 30},
         std::string("9:05") + kNarrow + "PM",
         "Jul 4, 2026"},
        {"Europe/London", "en_GB", {2026, 12, 27, 9, 41, 0}, "09:41", "27 Dec 2026"},
        {"Europe/London", "en_GB", {2026, 6, 1, 23, 59, 59}, "23:59", "1 Jun 2026"},
        {"Asia/Tokyo", "en_GB", {2026, 1, 1, 0, 0, 0}, "00:00", "1 Jan 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.locale);
        const Calendar cal = calendar(c.zone, c.locale);
        const double wall = at(cal, c.local);
        EXPECT_EQ(shortTimeText(cal, wall), c.time);
        EXPECT_EQ(abbreviatedDateText(cal, wall), c.date);
    }
}

TEST(CalendarFormat, TodayAndYesterdayAreLocalDays) {
    const Calendar ny = calendar("America/New_York", "en_US");
    const Calendar tokyo = calendar("Asia/Tokyo", "en_GB");
    // Just after midnight on the day after the spring clock change (a 23-hour day).
    const double now = at(ny, {2026, 3, 9, 0, 10, 0});
    struct Case {
        const char* what;
        const Calendar* cal;
        double wall;
        bool today;
        bool yesterday;
    };
    const Case cases[] = {
        {"a minute before midnight", &ny, at(ny, {2026, 3, 8, 23, 59, 0}), false, true},
        {"the short day's first minute", &ny, at(ny, {2026, 3, 8, 0, 0, 0}), false, true},
        {"two days back", &ny, at(ny, {2026, 3, 7, 23, 59, 0}), false, false},
        {"the same minute", &ny, now, true, false},
        {"later today", &ny, at(ny, {2026, 3, 9, 23, 0, 0}), true, false},
        {"tomorrow", &ny, at(ny, {2026, 3, 10, 0, 0, 0}), false, false},
        // The same instants seen from Tokyo, 13 hours ahead: now is 9 March 14:10 there.
        {"New York's yesterday evening is Tokyo's today", &tokyo, at(ny, {2026, 3, 8, 23, 59, 0}),
         true, false},
        {"not a number", &ny, std::numeric_limits<double>::quiet_NaN(), false, false},
        {"past the calendar", &ny, 1e300, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isInToday(*c.cal, c.wall, now), c.today);
        EXPECT_EQ(isInYesterday(*c.cal, c.wall, now), c.yesterday);
    }
}

TEST(CalendarFormat, InstantsOutsideTheCalendarGiveNoText) {
    const Calendar cal = calendar("Europe/London", "en_GB");
    const double inf = std::numeric_limits<double>::infinity();
    for (double wall :
         {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e15, 9.5e11}) {
        SCOPED_TRACE(wall);
        EXPECT_FALSE(calendarCovers(wall));
        EXPECT_EQ(shortTimeText(cal, wall), "");
        EXPECT_EQ(abbreviatedDateText(cal, wall), "");
    }
    EXPECT_TRUE(calendarCovers(0));
    EXPECT_TRUE(calendarCovers(8.9e11));
    EXPECT_NE(abbreviatedDateText(cal, 8.9e11), "");
}

}  // namespace
}  // namespace platform
