#include "kit/dayfacts/word_of_the_day.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using testing_support::at;
using testing_support::calendar;

TEST(WordOfTheDayTest, TableHoldsDistinctLowerCaseWordsInItsOrder) {
    const auto& table = WordOfTheDay::table();
    std::set<std::string_view> distinct(table.begin(), table.end());
    EXPECT_EQ(distinct.size(), table.size());
    for (std::string_view w : table) {
        SCOPED_TRACE(std::string(w));
        EXPECT_GE(w.size(), 3u);
        EXPECT_LE(w.size(), 13u);
        for (char c : w) EXPECT_TRUE(c >= 'a' && c <= 'z');
    }
    // Alphabetical except for three places.
    std::vector<std::pair<std::string_view, std::string_view>> outOfOrder;
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i - 1] > table[i]) outOfOrder.emplace_back(table[i - 1], table[i]);
    using P = std::pair<std::string_view, std::string_view>;
    EXPECT_EQ(outOfOrder,
              (std::vector<P>{
                  {"hammock", "hamlet"}, {"pilgrim", "lighthouse"}, {"rambunctious", "ramble"}}));
    EXPECT_EQ(WordOfTheDay::step(), 152);
}

TEST(WordOfTheDayTest, WordsOfKnownDays) {
    const platform::Calendar cal = calendar("America/Chicago");
    struct Case {
        platform::CivilDate day;
        std::int64_t index;
        const char* word;
    };
    const Case cases[] = {
        {{2001, 1, 1}, 0, "acorn"},         {{2001, 1, 2}, 152, "gusto"},
        {{2001, 1, 3}, 304, "scintillate"}, {{2001, 1, 4}, 55, "clamber"},
        {{2000, 12, 31}, 249, "opulent"},   {{2002, 2, 5}, 249, "opulent"},
        {{2002, 2, 6}, 0, "acorn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.day);
        for (int hour : {0, 12, 23}) {
            double t = at(cal, c.day.year, c.day.month, c.day.day, hour, 59);
            EXPECT_EQ(WordOfTheDay::index(t, cal), c.index);
            EXPECT_EQ(WordOfTheDay::word(t, cal), c.word);
        }
    }
}

TEST(WordOfTheDayTest, AnyRunOf401DaysShowsEveryWordOnce) {
    const platform::Calendar cal = calendar("Europe/Berlin");
    std::set<std::int64_t> seen;
    double day = at(cal, 2024, 3, 1, 12);
    for (int i = 0; i < 401; ++i) seen.insert(WordOfTheDay::index(day + i * 86400.0, cal));
    EXPECT_EQ(seen.size(), 401u);
}

TEST(WordOfTheDayTest, TheZoneDecidesTheDay) {
    double instant = testing_support::utc(2001, 1, 1, 20);
    EXPECT_EQ(WordOfTheDay::word(instant, calendar("America/New_York")), "acorn");
    EXPECT_EQ(WordOfTheDay::word(instant, calendar("Asia/Tokyo")), "gusto");
}

TEST(WordOfTheDayTest, RunsOfFollowingWords) {
    const platform::Calendar cal = calendar("UTC");
    double first = at(cal, 2001, 1, 1, 9);
    using V = std::vector<std::string_view>;
    EXPECT_EQ(WordOfTheDay::words(first, 1, cal), (V{"acorn"}));
    EXPECT_EQ(WordOfTheDay::words(first, 3, cal), (V{"acorn", "alcove", "almanac"}));
    EXPECT_TRUE(WordOfTheDay::words(first, 0, cal).empty());
    EXPECT_TRUE(WordOfTheDay::words(first, -2, cal).empty());
    V all = WordOfTheDay::words(at(cal, 2001, 1, 2, 9), 500, cal);
    ASSERT_EQ(all.size(), 401u);
    EXPECT_EQ(all.front(), "gusto");
    EXPECT_EQ(std::set<std::string_view>(all.begin(), all.end()).size(), 401u);
    // The day of index 400: 277 days after the epoch, as 277 × 152 = 400 (mod 401).
    double last = *cal.startOfDay(platform::Calendar::normalized(2001, 1, 1 + 277)) + 9 * 3600;
    ASSERT_EQ(WordOfTheDay::index(last, cal), 400);
    EXPECT_EQ(WordOfTheDay::words(last, 3, cal), (V{"zigzag", "acorn", "alcove"}));
}

}  // namespace
}  // namespace orrinvel
