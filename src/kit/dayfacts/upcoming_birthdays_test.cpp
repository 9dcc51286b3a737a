#include "kit/dayfacts/upcoming_birthdays.h"

#include <gtest/gtest.h>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using testing_support::at;
using testing_support::calendar;

TEST(UpcomingBirthdaysTest, NextBirthdayOfOneContact) {
    const platform::Calendar ny = calendar("America/New_York");
    struct Case {
        const char* what;
        platform::CivilDate today;
        std::int64_t month, day;
        std::optional<std::int64_t> year;
        std::optional<platform::CivilDate> date;
        std::int64_t days;
        std::optional<std::int64_t> turning;
        const char* daysText;
    };
    const Case cases[] = {
        {"29 February in a common year",
         {2027, 2, 10},
         2,
         29,
         2000,
         {{2027, 2, 28}},
         18,
         27,
         "In 18 days"},
        {"29 February before a leap year",
         {2027, 3, 1},
         2,
         29,
         2000,
         {{2028, 2, 29}},
         365,
         28,
         "In 365 days"},
        {"29 February in a leap year",
         {2028, 1, 30},
         2,
         29,
         {},
         {{2028, 2, 29}},
         30,
         {},
         "In 30 days"},
        {"today", {2024, 5, 6}, 5, 6, 1990, {{2024, 5, 6}}, 0, 34, "Today"},
        {"tomorrow", {2024, 5, 6}, 5, 7, 1990, {{2024, 5, 7}}, 1, 34, "Tomorrow"},
        {"twelve days ahead", {2024, 5, 6}, 5, 18, {}, {{2024, 5, 18}}, 12, {}, "In 12 days"},
        {"yesterday comes next year",
         {2024, 5, 6},
         5,
         5,
         1990,
         {{2025, 5, 5}},
         364,
         35,
         "In 364 days"},
        {"across the spring clock change",
         {2024, 3, 9},
         3,
         12,
         {},
         {{2024, 3, 12}},
         3,
         {},
         "In 3 days"},
        {"across the year end", {2024, 12, 30}, 1, 2, 2020, {{2025, 1, 2}}, 3, 5, "In 3 days"},
        {"born 1800", {2024, 5, 6}, 6, 1, 1800, {{2024, 6, 1}}, 26, 224, "In 26 days"},
        {"born before 1800", {2024, 5, 6}, 6, 1, 1799, {{2024, 6, 1}}, 26, {}, "In 26 days"},
        {"born later this year", {2024, 5, 6}, 6, 1, 2024, {{2024, 6, 1}}, 26, {}, "In 26 days"},
        {"born in the future", {2024, 5, 6}, 6, 1, 2030, {{2024, 6, 1}}, 26, {}, "In 26 days"},
        {"31 April", {2024, 1, 1}, 4, 31, {}, {}, 0, {}, ""},
        {"30 February", {2024, 1, 1}, 2, 30, {}, {}, 0, {}, ""},
        {"31 June", {2024, 8, 1}, 6, 31, {}, {}, 0, {}, ""},
        {"month 0", {2024, 1, 1}, 0, 5, {}, {}, 0, {}, ""},
        {"month 13", {2024, 1, 1}, 13, 5, {}, {}, 0, {}, ""},
        {"day 0", {2024, 1, 1}, 3, 0, {}, {}, 0, {}, ""},
        {"day 32", {2024, 1, 1}, 3, 32, {}, {}, 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double now = at(ny, c.today.year, c.today.month, c.today.day, 15, 30);
        auto list =
            UpcomingBirthdays::upcoming({{"id", "Ann", c.month, c.day, c.year}}, now, ny, 10);
        if (!c.date) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].date, *ny.startOfDay(*c.date));
        EXPECT_EQ(list[0].days, c.days);
        EXPECT_EQ(list[0].turning, c.turning);
        EXPECT_EQ(list[0].daysText(), c.daysText);
        EXPECT_EQ(list[0].turningText(),
                  c.turning ? std::optional("Turns " + std::to_string(*c.turning)) : std::nullopt);
    }
}

TEST(UpcomingBirthdaysTest, SortsByDaysThenNameThenId) {
    const platform::Calendar cal = calendar("Europe/Paris");
    double now = at(cal, 2024, 5, 6, 9);
    std::vector<BirthdayContact> contacts = {
        {"c", "Anna 10", 5, 9}, {"b", "Zoe", 5, 6}, {"z", "Anna 2", 5, 9},
        {"y", "Bo", 5, 9},      {"x", "Bo", 5, 9},  {"a", "Carl", 5, 4},
    };
    auto list = UpcomingBirthdays::upcoming(contacts, now, cal, 100);
    std::vector<std::string> ids;
    for (const auto& b : list) ids.push_back(b.contact.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "z", "c", "x", "y", "a"}));

    EXPECT_TRUE(UpcomingBirthdays::upcoming(contacts, now, cal, 0).empty());
    EXPECT_TRUE(UpcomingBirthdays::upcoming(contacts, now, cal, -3).empty());
    auto two = UpcomingBirthdays::upcoming(contacts, now, cal, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].contact.id, "z");
}

TEST(UpcomingBirthdaysTest, TheCalendarsZoneDecidesToday) {
    // 23:30 on 5 May in New York is already 6 May in Tokyo.
    double now = at(calendar("America/New_York"), 2024, 5, 5, 23, 30);
    std::vector<BirthdayContact> contacts = {{"1", "May", 5, 6}};
    EXPECT_EQ(UpcomingBirthdays::upcoming(contacts, now, calendar("America/New_York"), 5)[0].days,
              1);
    EXPECT_EQ(UpcomingBirthdays::upcoming(contacts, now, calendar("Asia/Tokyo"), 5)[0].days, 0);
}

TEST(UpcomingBirthdaysTest, ConstructorDropsYearsBefore1800) {
    EXPECT_EQ(BirthdayContact("a", "A", 1, 1, 1799).year, std::nullopt);
    EXPECT_EQ(BirthdayContact("a", "A", 1, 1, 1800).year, 1800);
    EXPECT_EQ(BirthdayContact("a", "A", 14, 40).month, 14);
}

TEST(UpcomingBirthdaysTest, Initials) {
    struct Case {
        const char* name;
        const char* initials;
    };
    const Case cases[] = {
        {"mary ann smith", "MS"},
        {"Cher", "C"},
        {"   ", ""},
        {"", ""},
        {"42 Lisa", "L"},
        {"(Bob) Stone", "S"},
        {"ßa", "SS"},
        {"élodie\u2003durand", "ÉD"},
        {"anna\nlee", "AL"},
        {"Zoë 2", "Z"},
        {"\u00a0jo", "J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpcomingBirthdays::initials(c.name), c.initials);
    }
}

}  // namespace
}  // namespace orrinvel
