#include "platform/calendar.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr double kUnixOffset = 978307200.0;
double wallFromUnix(double unix) { return unix - kUnixOffset; }

Calendar zone(const char* name) {
    auto cal = Calendar::create(name, "en_US");
    EXPECT_TRUE(cal.has_value()) << name;
    return cal ? *cal : Calendar::utc();
}

TEST(CalendarTest, UnknownZoneGivesNone) {
    EXPECT_FALSE(Calendar::create("Nowhere/Atlantis"));
    EXPECT_TRUE(Calendar::create("Europe/Berlin"));
}

TEST(CalendarTest, StartOfDayHonoursSkippedMidnights) {
    struct Case {
        const char* zone;
        CivilDate day;
        double startUnix;  // expected first instant
        double hours;      // length of the day
    };
    const Case cases[] = {
        // Midnight skipped: the day starts at the transition.
        {"America/Sao_Paulo", {2018, 11, 4}, 1541300400, 23},  // 03:00 UTC
        {"America/Havana", {2024, 3, 10}, 1710046800, 23},     // 01:00 local, 05:00 UTC
        {"America/Havana", {2024, 3, 9}, 1709960400, 24},
        {"Europe/Berlin", {2024, 3, 31}, 1711839600, 23},
        {"Europe/Berlin", {2024, 10, 27}, 1729980000, 25},
        {"UTC", {2024, 2, 29}, 1709164800, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.day);
        const Calendar cal = zone(c.zone);
        const auto start = cal.startOfDay(c.day);
        ASSERT_TRUE(start);
        EXPECT_DOUBLE_EQ(*start, wallFromUnix(c.startUnix));
        const auto end = cal.endOfDay(c.day);
        ASSERT_TRUE(end);
        EXPECT_DOUBLE_EQ((*end - *start) / 3600.0, c.hours);
        EXPECT_EQ(cal.day(*start), c.day);
        EXPECT_EQ(cal.day(*end - 0.001), c.day);
    }
}

TEST(CalendarTest, ZoneRulesComeFromTheSystemDatabase) {
    // Kazakhstan moved to +05:00 in 2024; older copies of the rules say +06:00.
    const Calendar almaty = zone("Asia/Almaty");
    const double june = wallFromUnix(1717243200);  // 2024-06-01 12:00 UTC
    EXPECT_EQ(almaty.secondsFromUTC(june), 5 * 3600);
    EXPECT_EQ(zone("Europe/Berlin").secondsFromUTC(june), 2 * 3600);
}

TEST(CalendarTest, LocalTimesToInstants) {
    const Calendar berlin = zone("Europe/Berlin");
    // 02:30 does not exist on 2024-03-31: it moves forward by the hour.
    EXPECT_EQ(berlin.date({2024, 3, 31, 2, 30, 0}), wallFromUnix(1711848600));  // 03:30 CEST
    // 02:30 happens twice on 2024-10-27: the earlier one.
    EXPECT_EQ(berlin.date({2024, 10, 27, 2, 30, 0}), wallFromUnix(1729989000));  // 02:30 CEST
    EXPECT_EQ(berlin.date({2024, 6, 1, 12, 0, 1.5}), wallFromUnix(1717236001.5));
    EXPECT_FALSE(berlin.date({2024, 2, 30, 0, 0, 0}));
    EXPECT_FALSE(berlin.date({2024, 1, 1, 24, 0, 0}));
    const CivilDateTime back = berlin.components(wallFromUnix(1717236001.5));
    EXPECT_EQ(back.hour, 12);
    EXPECT_EQ(back.minute, 0);
    EXPECT_DOUBLE_EQ(back.second, 1.5);
}

TEST(CalendarTest, LenientDatesRollOver) {
    struct Case {
        int64_t y, m, d;
        CivilDate expected;
    };
    const Case cases[] = {
        {2024, 4, 31, {2024, 5, 1}},   {2024, 13, 1, {2025, 1, 1}},  {2024, 3, 0, {2024, 2, 29}},
        {2023, 2, 29, {2023, 3, 1}},   {2024, 0, 1, {2023, 12, 1}},  {2024, -11, 1, {2023, 1, 1}},
        {2024, 1, 366, {2024, 12, 31}}, {2024, 2, 29, {2024, 2, 29}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(Calendar::normalized(c.y, c.m, c.d), c.expected);
    }
    // Absurd values stay inside the covered years instead of overflowing.
    EXPECT_LE(Calendar::normalized(INT64_MAX, INT64_MAX, INT64_MAX).year, Calendar::kMaxYear);
    EXPECT_GE(Calendar::normalized(INT64_MIN, INT64_MIN, INT64_MIN).year, Calendar::kMinYear);
}

TEST(CalendarTest, DayArithmeticAndWeekdays) {
    EXPECT_EQ(Calendar::daysBetween({2024, 3, 3}, {2024, 3, 10}), 7);
    EXPECT_EQ(Calendar::daysBetween({2024, 3, 10}, {2024, 3, 3}), -7);
    EXPECT_EQ(Calendar::addingDays({2024, 12, 31}, 1), (CivilDate{2025, 1, 1}));
    EXPECT_EQ(Calendar::weekday(CivilDate{2001, 1, 1}), 2);  // a Monday
    EXPECT_EQ(Calendar::weekday(CivilDate{2024, 3, 10}), 1);  // a Sunday
    EXPECT_EQ(Calendar::daysInMonth(1900, 2), 28);
    EXPECT_EQ(Calendar::daysInMonth(2000, 2), 29);
    EXPECT_FALSE(Calendar::isValid({2024, 4, 31}));
}

TEST(CalendarTest, FirstWeekdayFollowsTheLocaleUnlessGiven) {
    EXPECT_EQ(Calendar::create("UTC", "en_US")->firstWeekday(), 1);
    EXPECT_EQ(Calendar::create("UTC", "de_DE")->firstWeekday(), 2);
    EXPECT_EQ(Calendar::create("UTC", "en_US", 7)->firstWeekday(), 7);
}

TEST(CalendarTest, CurrentZoneFollowsTZ) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(Calendar::current().zoneName(), "Asia/Tokyo");
    ::setenv("TZ", "Not/AZone", 1);
    EXPECT_NE(Calendar::current().zoneName(), "Not/AZone");
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
}

TEST(CalendarTest, OutOfRangeInstantsDoNotOverflow) {
    const Calendar cal = zone("Europe/Berlin");
    EXPECT_EQ(cal.secondsFromUTC(1e300), 0);
    EXPECT_EQ(cal.components(std::numeric_limits<double>::quiet_NaN()), CivilDateTime{});
    EXPECT_FALSE(cal.startOfDay(CivilDate{40000, 1, 1}));
}

}  // namespace
}  // namespace platform
