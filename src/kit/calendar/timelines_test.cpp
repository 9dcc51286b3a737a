#include "kit/calendar/timelines.h"

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"

namespace orrinvel {
namespace {

using calendar_testing::uuid;
using Phase = SharedTimer::Phase;
constexpr double start = 800000000;

SharedTimers runningAndPaused(std::optional<std::string> owner) {
    auto running = *SharedTimer::started(std::nullopt, 60, owner, uuid(1), start);
    auto paused = *SharedTimer::started(std::nullopt, 300, std::nullopt, uuid(2), start - 10);
    paused.pause(start);
    return SharedTimers::init({running, paused});
}

std::vector<double> dates(const auto& list) {
    std::vector<double> out;
    for (const auto& m : list) out.push_back(m.date);
    return out;
}

TEST(TimerTimeline, FinishesThenRemovals) {
    const auto list = moments(runningAndPaused(std::nullopt), start, start + 3 * 3600, 5);
    EXPECT_EQ(dates(list), (std::vector<double>{start, start + 60, start + 3660}));
    const auto& finished = list[1].value.timers[0];
    EXPECT_EQ(finished.phase, Phase::finished);
    EXPECT_EQ(finished.finishedAt, start + 60);
    EXPECT_EQ(finished.ringer, "");
    ASSERT_EQ(list[2].value.timers.size(), 1u);
    EXPECT_EQ(list[2].value.timers[0].id, uuid(2));

    struct Case {
        const char* what;
        std::optional<std::string> owner;
        double end;
        int limit;
        std::vector<double> dates;
    };
    const std::vector<Case> cases = {
        {"an end before the finish", std::nullopt, start + 30, 5, {start}},
        {"an end exactly at the finish", std::nullopt, start + 60, 5, {start, start + 60}},
        {"limit 0", std::nullopt, start + 3 * 3600, 0, {start}},
        {"limit 1", std::nullopt, start + 3 * 3600, 1, {start}},
        {"limit 2", std::nullopt, start + 3 * 3600, 2, {start, start + 60}},
        {"a widget's timer stays finished", uuid(9), start + 3 * 3600, 5, {start, start + 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = moments(runningAndPaused(c.owner), start, c.end, c.limit);
        EXPECT_EQ(dates(got), c.dates);
        if (c.owner) {
            EXPECT_EQ(got.back().value.timers[0].phase, Phase::finished);
        }
    }
}

TEST(PomodoroTimeline, PhaseEndsUntilTheRunWaits) {
    const auto utc = platform::Calendar::utc();
    PomodoroRun focus = PomodoroRun::defaultRun();
    focus.setLength(5, PomodoroPhase::focus);
    focus.toggle(start);
    auto list = moments(focus, start, 10, utc);
    ASSERT_EQ(dates(list), (std::vector<double>{start, start + 300, start + 600}));
    EXPECT_EQ(list[1].value.phase, PomodoroPhase::shortBreak);
    EXPECT_TRUE(list[1].value.isRunning());
    EXPECT_EQ(list[1].value.finished, 1);
    EXPECT_EQ(list[2].value.phase, PomodoroPhase::focus);
    EXPECT_FALSE(list[2].value.isActive());
    EXPECT_EQ(dates(moments(focus, start, 2, utc)), (std::vector<double>{start, start + 300}));

    // A focus that ended ten minutes before the start: the break is ready at once.
    const auto late = moments(focus, start + 300 + 600, 10, utc);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].value.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(late[0].value.count, 1);
    EXPECT_FALSE(late[0].value.isActive());

    EXPECT_EQ(moments(PomodoroRun::defaultRun(), start, 10, utc).size(), 1u);
}

}  // namespace
}  // namespace orrinvel
