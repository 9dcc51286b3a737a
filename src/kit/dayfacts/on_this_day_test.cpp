#include "kit/dayfacts/on_this_day.h"

#include <gtest/gtest.h>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using OnThisDay::Candidate;
using testing_support::at;
using testing_support::calendar;

TEST(OnThisDayTest, LeapYearDaysAndDistances) {
    const platform::Calendar cal = calendar("Europe/Rome");
    struct Case {
        platform::CivilDate a, b;
        std::int64_t dayOfA, distance;
    };
    const Case cases[] = {
        {{2023, 1, 1}, {2023, 1, 1}, 1, 0},     {{2023, 2, 28}, {2024, 2, 29}, 59, 1},
        {{2024, 2, 29}, {2023, 3, 1}, 60, 1},   {{2023, 3, 1}, {2023, 2, 28}, 61, 2},
        {{2023, 12, 31}, {2024, 1, 1}, 366, 1}, {{2023, 7, 1}, {2023, 1, 1}, 183, 182},
        {{2023, 7, 2}, {2023, 1, 1}, 184, 183}, {{2023, 12, 31}, {2023, 7, 1}, 366, 183},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dayOfA);
        double a = at(cal, c.a.year, c.a.month, c.a.day, 8),
               b = at(cal, c.b.year, c.b.month, c.b.day, 20);
        EXPECT_EQ(OnThisDay::leapYearDay(a, cal), c.dayOfA);
        EXPECT_EQ(OnThisDay::dayDistance(a, b, cal), c.distance);
        EXPECT_EQ(OnThisDay::dayDistance(b, a, cal), c.distance);
    }
    EXPECT_EQ(OnThisDay::distanceSteps(), (std::vector<std::int64_t>{0, 3, 10, 31, 92, 183}));
}

TEST(OnThisDayTest, PicksTheNearestEarlierItem) {
    const platform::Calendar cal = calendar("America/Denver");
    auto on = [&](int y, int m, int d, int h = 12) { return at(cal, y, m, d, h); };
    struct Case {
        const char* what;
        double today;
        std::vector<Candidate> candidates;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"empty list", on(2024, 5, 1), {}, std::nullopt},
        {"only this year's items, even today's",
         on(2024, 5, 1),
         {{"a", on(2024, 5, 1), true}, {"b", on(2025, 5, 1), false}},
         std::nullopt},
        {"29 February wins on 29 February",
         on(2024, 2, 29),
         {{"feb28", on(2023, 2, 28), true},
          {"feb29", on(2020, 2, 29), false},
          {"mar1", on(2021, 3, 1), true}},
         "feb29"},
        // Both at distance 1; ordinal 738581 is odd, so the later of the two by date.
        {"28 February of a common year ties 27 and 29 February",
         on(2023, 2, 28),
         {{"mar1", on(2022, 3, 1), false},
          {"feb29", on(2020, 2, 29), false},
          {"feb27", on(2021, 2, 27), false}},
         "feb27"},
        {"1 March prefers 29 February to 28 February",
         on(2023, 3, 1),
         {{"feb28", on(2022, 2, 28), false}, {"feb29", on(2020, 2, 29), false}},
         "feb29"},
        {"across the year end",
         on(2024, 1, 1),
         {{"dec31", on(2022, 12, 31), false}, {"jan3", on(2023, 1, 3), false}},
         "dec31"},
        {"half a year away is still chosen",
         on(2024, 1, 1),
         {{"july", on(2020, 7, 1), false}},
         "july"},
        {"the favourite among ties",
         on(2001, 1, 2),
         {{"x", on(1999, 1, 2), false}, {"y", on(1998, 1, 2), true}, {"z", on(1997, 1, 2), false}},
         "y"},
        {"a nearer plain item beats a farther favourite",
         on(2024, 6, 10),
         {{"fav", on(2020, 6, 12), true}, {"plain", on(2021, 6, 10), false}},
         "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto picked = OnThisDay::pick(c.candidates, c.today, cal);
        EXPECT_EQ(picked ? std::optional(picked->id) : std::nullopt, c.expected);
    }
}

TEST(OnThisDayTest, TiesRotateByDayInDateAndIdOrder) {
    const platform::Calendar cal = calendar("UTC");
    auto on = [&](int y, int m, int d, int h = 12) { return at(cal, y, m, d, h); };
    // Three tied items: the day's ordinal 730489 (2 January 2001) picks the second of
    // (1997, 1998, 1999).
    std::vector<Candidate> three = {
        {"c", on(1999, 1, 2), false}, {"a", on(1997, 1, 2), false}, {"b", on(1998, 1, 2), false}};
    EXPECT_EQ(OnThisDay::pick(three, on(2001, 1, 2), cal)->id, "b");
    EXPECT_EQ(OnThisDay::pick(three, on(2001, 1, 2, 0), cal)->id, "b");
    EXPECT_EQ(OnThisDay::pick(three, on(2001, 1, 2, 23), cal)->id, "b");

    // Two tied favourites alternate from day to day; the same date orders by id.
    std::vector<Candidate> two = {{"m2", on(2010, 3, 1), true},
                                  {"m1", on(2010, 3, 1), true},
                                  {"plain", on(2011, 3, 1), false}};
    std::vector<Candidate> twoNextDay = two;
    for (auto& c : twoNextDay) c.date += 86400;
    auto first = OnThisDay::pick(two, on(2024, 3, 1), cal)->id;
    auto second = OnThisDay::pick(twoNextDay, on(2024, 3, 2), cal)->id;
    EXPECT_NE(first, second);
    EXPECT_TRUE((first == "m1" || first == "m2") && (second == "m1" || second == "m2"));
    // 1 March 2024 has ordinal 738948, even: the first in (date, id) order.
    EXPECT_EQ(first, "m1");
}

TEST(OnThisDayTest, TheZoneDecidesTheDay) {
    // 23:30 on 9 May in Denver is 10 May in UTC.
    double now = at(calendar("America/Denver"), 2024, 5, 9, 23, 30);
    std::vector<Candidate> items = {{"may9", at(calendar("UTC"), 2020, 5, 9, 12), false},
                                    {"may10", at(calendar("UTC"), 2020, 5, 10, 12), false}};
    EXPECT_EQ(OnThisDay::pick(items, now, calendar("America/Denver"))->id, "may9");
    EXPECT_EQ(OnThisDay::pick(items, now, calendar("UTC"))->id, "may10");
}

TEST(OnThisDayTest, YearsAgo) {
    const platform::Calendar cal = calendar("UTC");
    double now = at(cal, 2024, 6, 1);
    struct Case {
        int year;
        std::int64_t years;
        const char* text;
    };
    const Case cases[] = {{2023, 1, "1 year ago"},
                          {2024, 1, "1 year ago"},
                          {2030, 1, "1 year ago"},
                          {2022, 2, "2 years ago"},
                          {2019, 5, "5 years ago"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        std::int64_t years = OnThisDay::yearsAgo(at(cal, c.year, 12, 31), now, cal);
        EXPECT_EQ(years, c.years);
        EXPECT_EQ(OnThisDay::yearsAgoText(years), c.text);
    }
    EXPECT_EQ(OnThisDay::yearsAgoText(0), "0 years ago");
    EXPECT_EQ(OnThisDay::yearsAgoText(-3), "-3 years ago");
}

}  // namespace
}  // namespace orrinvel
