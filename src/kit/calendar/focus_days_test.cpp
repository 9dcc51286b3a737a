#include "kit/calendar/focus_days.h"

#include <fstream>

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/shared/widget_records.h"
#include "platform/clock.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using calendar_testing::uuid;
using Tally = SharedFocusDays::Tally;
using Total = SharedFocusDays::Total;

class FocusDaysTest : public calendar_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        ::setenv("TZ", "UTC", 1);
    }
};

TEST_F(FocusDaysTest, RecordingRaisesAndNeverLowers) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, std::int64_t>> recordings;  // minutes, rounds
        std::vector<Tally> tallies;
    };
    const std::vector<Case> cases = {
        {"50 then 25", {{50, 2}, {25, 1}}, {{"2026-03-10", "a", 50, 2}}},
        {"25 then 50", {{25, 1}, {50, 2}}, {{"2026-03-10", "a", 50, 2}}},
        {"nothing", {{0, 0}}, {}},
        {"negative", {{-5, -1}}, {}},
        {"rounds only", {{0, 1}}, {{"2026-03-10", "a", 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SharedFocusDays value;
        for (auto [m, r] : c.recordings) value.record("2026-03-10", "a", m, r, "2026-03-10");
        EXPECT_EQ(value.tallies, c.tallies);
    }
    SharedFocusDays two;
    two.record("2026-03-10", "b", 50, 2, "2026-03-10");
    two.record("2026-03-10", "a", 25, 1, "2026-03-10");
    EXPECT_EQ(two.total("2026-03-10"), (Total{75, 3}));
    EXPECT_EQ(two.total("2026-03-09"), Total::zero());
    EXPECT_EQ(two.tallies[0].app, "a");
}

TEST_F(FocusDaysTest, PruneKeepsTheWeekEndingToday) {
    SharedFocusDays value;
    value.tallies = {{"2026-03-11", "a", 1, 1},
                     {"2026-03-03", "a", 1, 1},
                     {"2026-03-04", "b", 1, 1},
                     {"2026-03-04", "a", 1, 1}};
    SharedFocusDays unparsed = value;
    unparsed.prune("someday");
    EXPECT_EQ(unparsed, value);
    value.prune("2026-03-10");
    EXPECT_EQ(value.tallies, (std::vector<Tally>{{"2026-03-04", "a", 1, 1},
                                                 {"2026-03-04", "b", 1, 1},
                                                 {"2026-03-11", "a", 1, 1}}));
}

TEST_F(FocusDaysTest, TotalsOfRuns) {
    PomodoroRun full = PomodoroRun::defaultRun();
    full.day = "2026-03-10";
    full.count = 30;
    full.sessions.assign(24, PomodoroSession{0, 25});
    PomodoroRun none = PomodoroRun::defaultRun();
    none.day = "2026-03-10";
    PomodoroRun noDay = PomodoroRun::defaultRun();
    noDay.count = 3;
    PomodoroRun other = PomodoroRun::defaultRun();
    other.day = "2026-03-10";
    other.count = 1;
    other.sessions = {{0, 50}};
    const auto totals =
        SharedFocusDays::totals({{uuid(1), full}, {uuid(2), none}, {uuid(3), noDay}});
    EXPECT_EQ(totals, (std::map<std::string, Total>{{"2026-03-10", {750, 30}}}));
    EXPECT_EQ(SharedFocusDays::totals({{uuid(1), full}, {uuid(4), other}}).at("2026-03-10"),
              (Total{800, 31}));
}

TEST_F(FocusDaysTest, WeekStripFollowsTheCalendar) {
    const auto monday = *platform::Calendar::create("UTC", "en_GB", 2);
    const double sunday = *monday.date({2026, 3, 15, 18, 0, 0});
    SharedFocusDays value;
    value.tallies = {{"2026-03-09", "a", 25, 1}, {"2026-03-15", "a", 50, 2}};
    const auto days = value.week(sunday, monday);
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.front().key, "2026-03-09");
    EXPECT_EQ(days.front().date, *monday.date({2026, 3, 9, 0, 0, 0}));
    EXPECT_EQ(days.front().total, (Total{25, 1}));
    EXPECT_EQ(days.back().key, "2026-03-15");
    for (std::size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].isToday, i == 6);
        EXPECT_FALSE(days[i].isAhead);
    }
    const auto sundayFirst = *platform::Calendar::create("UTC", "en_US", 1);
    const auto fromSunday = value.week(sunday, sundayFirst);
    EXPECT_EQ(fromSunday.front().key, "2026-03-15");
    EXPECT_TRUE(fromSunday[1].isAhead);
}

TEST_F(FocusDaysTest, LenientReading) {
    const auto value = SharedFocusDays::decode(nlohmann::json{
        {"tallies", nlohmann::json::array(
                        {{{"day", "2026-03-10"}, {"app", "a"}, {"minutes", 5}, {"rounds", 1}},
                         {{"day", "2026-03-10"}, {"app", "b"}, {"minutes", 5}},
                         {{"day", 3}, {"app", "c"}, {"minutes", 5}, {"rounds", 1}}})}});
    ASSERT_TRUE(value);
    EXPECT_EQ(value->version, 1);
    EXPECT_EQ(value->tallies, (std::vector<Tally>{{"2026-03-10", "a", 5, 1}}));
    EXPECT_EQ(SharedFocusDays::decode(value->encode()), value);
}

TEST_F(FocusDaysTest, RecorderWritesWhatGrewAndRetriesAFailedWrite) {
    platform::VirtualClock::install(*platform::Calendar::utc().date({2026, 3, 10, 12, 0, 0}));
    double now = platform::wallTime();
    auto engine =
        PomodoroEngine::create(platform::Defaults::standard(), "runs", [&] { return now; });
    auto document =
        SharedDocument<SharedFocusDays>::create(std::string(SharedFocusDays::documentName), {});
    ASSERT_TRUE(document);

    // A stored revision that cannot be raised makes every write fail.
    const auto file = document->url();
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file);
        out << R"({"revision":9223372036854775807,"value":{"tallies":[],"version":1}})";
    }
    FocusDaysRecorder recorder(engine, document, "app.one", [&] { return now; });
    engine->toggle(uuid(1));
    now += 1500;
    engine->tick();
    EXPECT_TRUE(recorder.recorded().empty());

    std::filesystem::remove(file);
    engine->toggle(uuid(1));  // the next delivery writes the day
    EXPECT_EQ(document->value().tallies, (std::vector<Tally>{{"2026-03-10", "app.one", 25, 1}}));
    EXPECT_EQ(recorder.recorded().at("2026-03-10"), (Total{25, 1}));
    const auto revision = document->revision();
    engine->toggle(uuid(1));
    EXPECT_EQ(document->revision(), revision);  // nothing grew: nothing written
    platform::RunLoop::main().resetForTesting();
    platform::VirtualClock::uninstall();
}

}  // namespace
}  // namespace orrinvel
