#include "kit/dayfacts/weekend_countdown.h"

#include <gtest/gtest.h>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using testing_support::at;
using testing_support::calendar;
using Weekdays = WeekendCountdown::Weekdays;
using Weekend = WeekendCountdown::Weekend;

// 2024-05-06 is a Monday.
TEST(WeekendCountdownTest, PhasesOfTheDefaultWeekend) {
    const platform::Calendar cal = calendar("America/Chicago");
    auto day = [&](int d, int h = 0, int m = 0) { return at(cal, 2024, 5, d, h, m); };
    const WeekendCountdown countdown;
    EXPECT_EQ(countdown.days, (std::set<std::int64_t>{1, 7}));
    struct Case {
        const char* what;
        double instant;
        WeekendCountdown::Phase phase;
    };
    const Case cases[] = {
        {"Friday 18:00", day(10, 18), Weekdays{day(6), {day(11), day(13)}}},
        {"Saturday 00:00", day(11), Weekend{{day(11), day(13)}}},
        {"Sunday 23:59", day(12, 23, 59), Weekend{{day(11), day(13)}}},
        {"Monday 00:00", day(13), Weekdays{day(13), {day(18), day(20)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(countdown.phase(c.instant, cal), c.phase);
    }
    EXPECT_EQ(countdown.progress(day(13), cal), 0.0);
    EXPECT_NEAR(*countdown.progress(day(10, 12), cal), 0.9, 1e-12);
    EXPECT_EQ(countdown.progress(day(11, 9), cal), std::nullopt);
    EXPECT_EQ(countdown.transitions(day(8, 12), 3, cal),
              (std::vector<double>{day(11), day(13), day(18)}));
    EXPECT_TRUE(countdown.transitions(day(8, 12), 0, cal).empty());
}

TEST(WeekendCountdownTest, OtherWeekendSets) {
    const platform::Calendar cal = calendar("Asia/Riyadh");
    auto day = [&](int d, int h = 12) { return at(cal, 2024, 5, d, h); };
    auto start = [&](int d) { return at(cal, 2024, 5, d); };
    struct Case {
        const char* what;
        std::set<std::int64_t> days;
        double instant;
        WeekendCountdown::Phase phase;
    };
    const Case cases[] = {
        {"Friday and Saturday, on Sunday",
         {6, 7},
         day(5),
         Weekdays{start(5), {start(10), start(12)}}},
        {"Wednesday and Sunday, on Monday",
         {4, 1},
         day(6),
         Weekdays{start(6), {start(8), start(9)}}},
        {"Wednesday and Sunday, on Wednesday", {4, 1}, day(8), Weekend{{start(8), start(9)}}},
        {"Wednesday and Sunday, on Thursday",
         {4, 1},
         day(9),
         Weekdays{start(9), {start(12), start(13)}}},
        {"all seven", {1, 2, 3, 4, 5, 6, 7}, day(8), WeekendCountdown::Always{}},
        {"six, on one of them", {1, 3, 4, 5, 6, 7}, day(8), Weekend{{start(7), start(13)}}},
        {"six, on the one weekday", {1, 3, 4, 5, 6, 7}, day(6), Weekdays{start(6), {start(7), start(13)}}},
        {"none", {}, day(8), WeekendCountdown::Never{}},
        {"only numbers outside 1 to 7", {0, 8}, day(8), WeekendCountdown::Never{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WeekendCountdown countdown(c.days);
        EXPECT_EQ(countdown.phase(c.instant, cal), c.phase);
        if (c.phase.index() >= 2) {
            EXPECT_EQ(countdown.progress(c.instant, cal), std::nullopt);
            EXPECT_TRUE(countdown.transitions(c.instant, 4, cal).empty());
        }
    }
    EXPECT_EQ(WeekendCountdown({0, 1, 7, 9}).days, (std::set<std::int64_t>{1, 7}));
    EXPECT_EQ(WeekendCountdown({0, 1, 7, 9}), WeekendCountdown());
}

TEST(WeekendCountdownTest, WeekendsAcrossClockChangesAreWholeDays) {
    const platform::Calendar berlin = calendar("Europe/Berlin");
    const WeekendCountdown countdown;
    struct Case {
        platform::CivilDate saturday;
        double hours;
    };
    for (const Case& c :
         {Case{{2024, 3, 30}, 47}, Case{{2024, 10, 26}, 49}, Case{{2024, 6, 1}, 48}}) {
        SCOPED_TRACE(c.hours);
        auto phase = countdown.phase(
            at(berlin, c.saturday.year, c.saturday.month, c.saturday.day, 10), berlin);
        auto* weekend = std::get_if<Weekend>(&phase);
        ASSERT_TRUE(weekend);
        EXPECT_EQ(weekend->interval.end - weekend->interval.start, c.hours * 3600);
    }
    // Havana's clocks skip midnight on Sunday 10 March 2024: that weekend ends at the
    // Monday's midnight as usual and starts at Saturday's.
    const platform::Calendar havana = calendar("America/Havana");
    auto phase = countdown.phase(at(havana, 2024, 3, 10, 12), havana);
    ASSERT_TRUE(std::get_if<Weekend>(&phase));
    EXPECT_EQ(std::get<Weekend>(phase).interval,
              (DateInterval{at(havana, 2024, 3, 9), at(havana, 2024, 3, 11)}));
}

TEST(WeekendCountdownTest, TimeLeftInDaysHoursAndMinutes) {
    const platform::Calendar cal = calendar("Europe/Berlin");
    struct Case {
        const char* what;
        double from, to;
        WeekendCountdown::TimeLeft left;
    };
    const Case cases[] = {
        {"Friday 17:30 to Saturday",
         at(cal, 2024, 5, 10, 17, 30),
         at(cal, 2024, 5, 11),
         {0, 6, 30}},
        {"earlier target", at(cal, 2024, 5, 10, 17, 30), at(cal, 2024, 5, 9), {0, 0, 0}},
        {"the same instant", at(cal, 2024, 5, 10), at(cal, 2024, 5, 10), {0, 0, 0}},
        {"seconds are dropped",
         at(cal, 2024, 5, 10, 8, 0, 0),
         at(cal, 2024, 5, 12, 9, 5, 59),
         {2, 1, 5}},
        // Across the spring change a calendar day is 23 hours.
        {"across the clock change", at(cal, 2024, 3, 30, 12), at(cal, 2024, 3, 31, 12), {1, 0, 0}},
        {"just short of a day across it",
         at(cal, 2024, 3, 30, 12),
         at(cal, 2024, 3, 31, 11, 59),
         {0, 22, 59}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WeekendCountdown::countdown(c.from, c.to, cal), c.left);
    }
}

}  // namespace
}  // namespace orrinvel
