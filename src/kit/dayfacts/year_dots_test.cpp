#include "kit/dayfacts/year_dots.h"

#include <gtest/gtest.h>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using testing_support::at;
using testing_support::calendar;

TEST(YearDotsTest, DayOfTheYearAndItsLabels) {
    const platform::Calendar cal = calendar("America/New_York", "en_US");
    struct Case {
        platform::CivilDate day;
        std::int64_t days, today, percent;
        const char* dayText;
        const char* leftText;
    };
    const Case cases[] = {
        {{2023, 1, 1}, 365, 1, 0, "Day 1 of 365", "364 days left"},
        {{2023, 12, 29}, 365, 363, 99, "Day 363 of 365", "2 days left"},
        {{2023, 12, 30}, 365, 364, 99, "Day 364 of 365", "1 day left"},
        {{2023, 12, 31}, 365, 365, 99, "Day 365 of 365", "Last day of the year"},
        {{2024, 3, 1}, 366, 61, 16, "Day 61 of 366", "305 days left"},
        {{2024, 12, 31}, 366, 366, 99, "Day 366 of 366", "Last day of the year"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dayText);
        YearDots dots(at(cal, c.day.year, c.day.month, c.day.day, 23, 59), cal);
        EXPECT_EQ(dots.days, c.days);
        EXPECT_EQ(dots.today, c.today);
        EXPECT_EQ(dots.daysPassed(), c.today - 1);
        EXPECT_EQ(dots.percentPassed(), c.percent);
        EXPECT_EQ(dots.dayText(), c.dayText);
        EXPECT_EQ(dots.daysLeftText(), c.leftText);
        EXPECT_EQ(dots.year, std::to_string(c.day.year));
        EXPECT_EQ(dots.monthToday, c.day.day);
    }
}

TEST(YearDotsTest, MonthsOfALeapYearInEnglish) {
    const platform::Calendar cal = calendar("Europe/London", "en_US");
    YearDots dots(at(cal, 2024, 2, 10, 12), cal);
    ASSERT_EQ(dots.months.size(), 12u);
    EXPECT_EQ(dots.months[0], (YearDots::Month{"Jan", "J", 1, 31}));
    EXPECT_EQ(dots.months[1], (YearDots::Month{"Feb", "F", 32, 29}));
    EXPECT_EQ(dots.months[2], (YearDots::Month{"Mar", "M", 61, 31}));
    EXPECT_EQ(dots.months[11], (YearDots::Month{"Dec", "D", 336, 31}));
    std::int64_t total = 0;
    for (const auto& m : dots.months) total += m.days;
    EXPECT_EQ(total, dots.days);
    EXPECT_EQ(dots.monthName, "February");
    EXPECT_EQ(dots.monthDays, 29);
    EXPECT_EQ(YearDots(at(cal, 2023, 2, 10, 12), cal).months[11].firstDay, 335);
}

TEST(YearDotsTest, MonthSheetFollowsTheFirstWeekday) {
    struct Case {
        const char* what;
        int firstWeekday;
        platform::CivilDate day;
        std::int64_t blanks;
        std::array<std::string, 7> weekdays;
    };
    const std::array<std::string, 7> sundayFirst = {"S", "M", "T", "W", "T", "F", "S"};
    const std::array<std::string, 7> mondayFirst = {"M", "T", "W", "T", "F", "S", "S"};
    const Case cases[] = {
        // 1 September 2024 is a Sunday, 1 June 2024 a Saturday, 1 July 2024 a Monday.
        {"Sunday-first, month starting on Sunday", 1, {2024, 9, 15}, 0, sundayFirst},
        {"Sunday-first, month starting on Saturday", 1, {2024, 6, 15}, 6, sundayFirst},
        {"Monday-first, month starting on Sunday", 2, {2024, 9, 15}, 6, mondayFirst},
        {"Monday-first, month starting on Monday", 2, {2024, 7, 15}, 0, mondayFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::Calendar cal = calendar("UTC", "en_US", c.firstWeekday);
        YearDots dots(at(cal, c.day.year, c.day.month, c.day.day), cal);
        EXPECT_EQ(dots.leadingBlanks, c.blanks);
        EXPECT_EQ(dots.weekdays, c.weekdays);
    }
}

TEST(YearDotsTest, TextsFollowTheCalendarsLocale) {
    const platform::Calendar german = calendar("Europe/Berlin", "de_DE");
    YearDots dots(at(german, 2024, 3, 5), german);
    EXPECT_EQ(dots.monthName, "März");
    EXPECT_EQ(dots.months[2].name, "Mär");
    EXPECT_EQ(dots.weekdays, (std::array<std::string, 7>{"M", "D", "M", "D", "F", "S", "S"}));
    EXPECT_EQ(dots.year, "2024");
}

TEST(YearDotsTest, TheZoneDecidesTheYear) {
    // 23:30 UTC on 31 December is already the next year in Paris.
    double instant = testing_support::utc(2024, 12, 31, 23, 30);
    YearDots paris(instant, calendar("Europe/Paris"));
    YearDots utc(instant, calendar("UTC"));
    EXPECT_EQ(paris.year, "2025");
    EXPECT_EQ(paris.today, 1);
    EXPECT_EQ(paris.monthName, "January");
    EXPECT_EQ(utc.year, "2024");
    EXPECT_EQ(utc.today, 366);
}

}  // namespace
}  // namespace orrinvel
