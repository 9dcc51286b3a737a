#include "kit/calendar/shared_countdowns.h"

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/calendar/calendar_values.h"
#include "kit/shared/widget_records.h"

namespace orrinvel {
namespace {

using calendar_testing::uuid;
using platform::Calendar;

class CountdownsTest : public testing::Test {
  protected:
    void SetUp() override { ::setenv("TZ", "Europe/Berlin", 1); }
    double at(int y, int m, int d, int hour = 12) const {
        return *calendar.date({y, m, d, hour, 0, 0});
    }
    SharedCountdown countdown(int n, std::string day, bool yearly = false,
                              std::optional<std::string> from = std::nullopt) const {
        return {uuid(n), "T", std::move(day), yearly, std::move(from), std::nullopt, 0};
    }
    const Calendar calendar = *Calendar::create("Europe/Berlin", "en_US");
};

TEST_F(CountdownsTest, TargetsAndDaysLeft) {
    struct Case {
        const char* what;
        SharedCountdown countdown;
        double now;
        std::optional<platform::CivilDate> target;
        std::optional<std::int64_t> left;
    };
    const std::vector<Case> cases = {
        {"29 Feb seen in 2025",
         countdown(1, "2024-02-29", true),
         at(2025, 3, 1),
         {{2026, 2, 28}},
         364},
        {"29 Feb seen at the end of 2027",
         countdown(1, "2024-02-29", true),
         at(2027, 12, 31),
         {{2028, 2, 29}},
         60},
        {"yearly today", countdown(1, "2020-06-15", true), at(2026, 6, 15, 23), {{2026, 6, 15}}, 0},
        {"New Year seen on New Year's Eve",
         countdown(1, "2000-01-01", true),
         at(2026, 12, 31),
         {{2027, 1, 1}},
         1},
        {"one-time, three days ago",
         countdown(1, "2026-06-12"),
         at(2026, 6, 15),
         {{2026, 6, 12}},
         -3},
        {"a short key", countdown(1, "2024-1-5"), at(2024, 1, 1), {{2024, 1, 5}}, 4},
        {"an unreadable day", countdown(1, "soon"), at(2026, 1, 1), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto target = c.countdown.targetDate(c.now, calendar);
        ASSERT_EQ(target.has_value(), c.target.has_value());
        if (target) {
            EXPECT_EQ(calendar.day(*target), *c.target);
            EXPECT_EQ(calendar.startOfDay(*target), *target);
        }
        EXPECT_EQ(c.countdown.daysLeft(c.now, calendar), c.left);
    }
}

TEST_F(CountdownsTest, Progress) {
    struct Case {
        const char* what;
        SharedCountdown countdown;
        double now;
        std::optional<double> progress;
    };
    const std::vector<Case> cases = {
        {"from equals day", countdown(1, "2026-06-10", false, "2026-06-10"), at(2026, 6, 1), 1.0},
        {"before the start", countdown(1, "2026-06-10", false, "2026-06-01"), at(2026, 5, 1), 0.0},
        {"half way", countdown(1, "2026-06-11", false, "2026-06-01"), at(2026, 6, 6), 0.5},
        {"after the day", countdown(1, "2026-06-10", false, "2026-06-01"), at(2026, 7, 1), 1.0},
        {"no from", countdown(1, "2026-06-10"), at(2026, 6, 1), std::nullopt},
        {"an unreadable from", countdown(1, "2026-06-10", false, "x"), at(2026, 6, 1),
         std::nullopt},
        {"yearly, the day itself", countdown(1, "2020-06-10", true), at(2026, 6, 10), 1.0},
        {"yearly, the day after", countdown(1, "2020-06-10", true), at(2026, 6, 11), 1.0 / 365},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = c.countdown.progress(c.now, calendar);
        ASSERT_EQ(p.has_value(), c.progress.has_value());
        if (p) {
            EXPECT_NEAR(*p, *c.progress, 1e-9);
        }
    }
}

TEST_F(CountdownsTest, PhrasesAndNewYear) {
    struct Case {
        std::int64_t days;
        std::string locale, text;
    };
    const std::vector<Case> cases = {
        {0, "en_US", "Today"},
        {1, "en_US", "Tomorrow"},
        {-1, "en_US", "Yesterday"},
        {2, "en_US", "2 days to go"},
        {-3, "en_US", "3 days ago"},
        {-1500, "en_US", "1,500 days ago"},
        {-1500, "de_DE", "1.500 days ago"},
        {1500, "de_DE", "1.500 days to go"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SharedCountdown::phrase(c.days, c.locale), c.text) << c.days;
    EXPECT_FALSE(SharedCountdown::phrase(INT64_MIN, "en_US").empty());

    EXPECT_EQ(CountdownCalendar::newYear(at(2026, 1, 1, 15), calendar),
              *calendar.date({2026, 1, 1, 0, 0, 0}));
    EXPECT_EQ(CountdownCalendar::newYear(at(2025, 1, 2), calendar),
              *calendar.date({2026, 1, 1, 0, 0, 0}));
}

TEST_F(CountdownsTest, CreateTrimsAndCuts) {
    const auto blank =
        SharedCountdown::create(" \n\t ", at(2026, 5, 1), at(2026, 4, 1), false, calendar);
    EXPECT_EQ(blank.title, "Countdown");
    EXPECT_EQ(blank.day, "2026-05-01");
    EXPECT_EQ(blank.from, "2026-04-01");
    EXPECT_FALSE(blank.ownerWidget);
    const auto long_ = SharedCountdown::create(std::string(100, 'x'), at(2026, 5, 1),
                                               at(2026, 4, 1), true, calendar);
    EXPECT_EQ(long_.title, std::string(80, 'x'));
    EXPECT_NE(blank.id, long_.id);
}

TEST_F(CountdownsTest, SaveOrderAndRemove) {
    SharedCountdowns value;
    for (int i = 0; i < 50; ++i) value.save(countdown(i, "2026-01-01"));
    value.save(countdown(50, "2026-01-01"));
    EXPECT_EQ(value.countdowns.size(), 50u);
    auto changed = countdown(7, "2026-02-02");
    value.save(changed);
    EXPECT_EQ(value.countdowns[7], changed);
    value.remove(uuid(7));
    value.remove(uuid(99));
    EXPECT_EQ(value.countdowns.size(), 49u);

    const auto list = SharedCountdowns::init(
        {countdown(1, "2026-06-08"), countdown(2, "2026-06-20"), countdown(3, "2026-06-14"),
         countdown(4, "bad"), countdown(5, "2026-06-16"), countdown(6, "2026-06-16")});
    std::vector<std::string> ids;
    for (const auto& c : list.ordered(at(2026, 6, 15), calendar)) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{uuid(5), uuid(6), uuid(2), uuid(3), uuid(1)}));
}

TEST_F(CountdownsTest, LenientReading) {
    using nlohmann::json;
    const auto value = SharedCountdowns::decode(
        json{{"countdowns", json::array({{{"id", uuid(1)}, {"day", "2024-1-5"}},
                                         {{"id", uuid(1)}, {"day", "2024-01-06"}},
                                         {{"id", uuid(2)}, {"day", "2024-13-01"}},
                                         {{"id", uuid(3)}, {"day", "soon"}},
                                         {{"id", uuid(4)},
                                          {"day", "2024-02-02"},
                                          {"title", ""},
                                          {"repeatsYearly", "yes"},
                                          {"from", "whenever"}}})},
             {"imported", json::array({"a"})}});
    ASSERT_TRUE(value);
    ASSERT_EQ(value->countdowns.size(), 2u);
    EXPECT_EQ(value->countdowns[0],
              (SharedCountdown{uuid(1), "Countdown", "2024-1-5", false, std::nullopt, std::nullopt,
                               calendar_values::distantPast}));
    EXPECT_EQ(value->countdowns[1].title, "");
    EXPECT_EQ(value->countdowns[1].from, "whenever");
    EXPECT_EQ(value->imported, std::vector<std::string>{"a"});
    EXPECT_EQ(SharedCountdowns::decode(value->encode()), value);
}

TEST_F(CountdownsTest, TesselImport) {
    auto widget = [](int n, std::map<std::string, std::string> options,
                     std::string kind = "countdown") {
        return TesselWidgetRecord{uuid(n), std::move(kind), std::move(options)};
    };
    const std::vector<TesselWidgetRecord> widgets = {
        widget(1, {{"date", "2026-12-24"},
                   {"title", "  Eve  "},
                   {"repeat", "yearly"},
                   {"from", "2026-12-01"}}),
        widget(2, {{"date", "2026-12-24"}, {"repeat", "Yearly"}, {"from", "later"}}),
        widget(3, {{"title", "no date"}}),
        widget(4, {{"date", "2026-12-24"}}, "Countdown"),
        widget(5, {{"date", "not a day"}}),
    };
    SharedCountdowns value;
    value.save(countdown(6, "2026-01-01"));
    value.countdowns[0].ownerWidget = uuid(2);  // already holds widget 2
    value.importTessel(widgets, "tessel");
    ASSERT_EQ(value.countdowns.size(), 2u);
    EXPECT_EQ(value.countdowns[1],
              (SharedCountdown{uuid(1), "Eve", "2026-12-24", true, "2026-12-01", uuid(1),
                               calendar_values::distantPast}));
    value.countdowns[0].ownerWidget.reset();
    value.importTessel(widgets, "tessel");  // the key is there: nothing comes back or is added
    EXPECT_EQ(value.countdowns.size(), 2u);
    value.importTessel(widgets, "again");
    ASSERT_EQ(value.countdowns.size(), 3u);
    EXPECT_FALSE(value.countdowns[2].repeatsYearly);
    EXPECT_FALSE(value.countdowns[2].from);
    EXPECT_EQ(value.countdowns[2].title, "Countdown");

    SharedCountdowns full;
    for (int i = 0; i < 50; ++i) full.save(countdown(100 + i, "2026-01-01"));
    full.importTessel(widgets, "tessel");
    EXPECT_EQ(full.countdowns.size(), 50u);
    EXPECT_EQ(full.imported, std::vector<std::string>{"tessel"});
}

}  // namespace
}  // namespace orrinvel
