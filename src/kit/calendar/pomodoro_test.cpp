#include "kit/calendar/pomodoro.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/shared/shared_json.h"
#include "platform/clock.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using calendar_testing::uuid;
using platform::RunLoop;
using platform::VirtualClock;
using Kind = PomodoroRun::Ending::Kind;

const platform::Calendar utc = platform::Calendar::utc();
constexpr double t0 = VirtualClock::kDefaultWallStart + 9 * 3600;  // 1 Jan 2026, 09:00 UTC

TEST(PomodoroRun, PhaseEndsAndSkips) {
    // Four focus phases on time lead to a long break, whose end resets the round.
    PomodoroRun run = PomodoroRun::defaultRun();
    double now = t0;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        if (!run.isRunning()) run.toggle(now);
        now = *run.endsAt;
        EXPECT_EQ(run.finishIfDue(now, utc),
                  (PomodoroRun::Ending{Kind::ended, PomodoroPhase::focus}));
        EXPECT_EQ(run.finished, round);
        EXPECT_EQ(run.phase, round < 4 ? PomodoroPhase::shortBreak : PomodoroPhase::longBreak);
        ASSERT_TRUE(run.isRunning());  // a focus on time runs into its break
        EXPECT_EQ(run.endsAt, now + run.duration);
        now = *run.endsAt;
        run.finishIfDue(now, utc);
        EXPECT_EQ(run.phase, PomodoroPhase::focus);
        EXPECT_FALSE(run.isActive());  // every break leaves focus waiting
    }
    EXPECT_EQ(run.finished, 0);
    EXPECT_EQ(run.count, 4);

    PomodoroRun third = PomodoroRun::defaultRun();
    third.finished = 3;
    third.skip(t0, utc);
    EXPECT_EQ(third.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(third.finished, 3);
    EXPECT_EQ(third.count, 0);
    EXPECT_FALSE(third.isActive());

    PomodoroRun late = PomodoroRun::defaultRun();
    late.toggle(t0);
    EXPECT_EQ(late.finishIfDue(t0 + 1500 + 121, utc).kind, Kind::endedLate);
    EXPECT_FALSE(late.isActive());
    EXPECT_EQ(late.sessions, (std::vector<PomodoroSession>{{t0 + 1500, 25}}));
    EXPECT_EQ(late.finishIfDue(t0 + 9999, utc), PomodoroRun::Ending::none());
}

TEST(PomodoroRun, PauseLengthsAndSessions) {
    PomodoroRun run = PomodoroRun::defaultRun();
    run.toggle(t0);
    run.toggle(t0 + 1500 - 10.2);
    EXPECT_EQ(run.pausedLeft, 11);
    run.toggle(t0 + 2000);
    EXPECT_EQ(run.endsAt, t0 + 2011);
    run.toggle(t0 + 3000);
    EXPECT_EQ(run.pausedLeft, 0);

    PomodoroRun lengths = PomodoroRun::defaultRun();
    lengths.setLength(0, PomodoroPhase::focus);
    EXPECT_EQ(lengths.lengths.focus, 1);
    EXPECT_EQ(lengths.duration, 60);
    lengths.toggle(t0);
    lengths.setLength(500, PomodoroPhase::focus);
    EXPECT_EQ(lengths.lengths.focus, 180);
    EXPECT_EQ(lengths.duration, 60);

    PomodoroRun day = PomodoroRun::defaultRun();
    for (int i = 0; i < 25; ++i) day.recordSession({t0 + i, 25}, t0 + i, utc);
    EXPECT_EQ(day.count, 25);
    ASSERT_EQ(day.sessions.size(), 24u);
    EXPECT_EQ(day.sessions.front().end, t0 + 1);
    day.recordSession({t0 + 86400, 25}, t0 + 86400, utc);
    EXPECT_EQ(day.count, 1);
    EXPECT_EQ(day.day, "2026-01-02");
    EXPECT_EQ(day.countOn(t0 + 86400, utc), 1);
    EXPECT_EQ(day.countOn(t0, utc), 0);

    // Seconds left of an end beyond any integer are clamped.
    PomodoroRun far = PomodoroRun::defaultRun();
    far.endsAt = 1e300;
    EXPECT_EQ(far.secondsLeft(t0), INT64_MAX);
}

TEST(PomodoroRun, LenientReading) {
    using nlohmann::json;
    struct Case {
        json stored;
        PomodoroRun expected;
    };
    auto with = [](auto change) {
        PomodoroRun r = PomodoroRun::defaultRun();
        change(r);
        return r;
    };
    const std::vector<Case> cases = {
        {json::object(), PomodoroRun::defaultRun()},
        {{{"finished", 9}}, with([](PomodoroRun& r) { r.finished = 4; })},
        {{{"duration", 0}}, with([](PomodoroRun& r) { r.duration = 1; })},
        {{{"phase", "nap"}, {"duration", 60}}, with([](PomodoroRun& r) { r.duration = 60; })},
        {{{"phase", "longBreak"}, {"lengths", {{"focus", 500}, {"longBreak", "x"}}}},
         with([](PomodoroRun& r) {
             r.phase = PomodoroPhase::longBreak;
             r.lengths.focus = 500;
             r.duration = 900;
         })},
        {{{"endsAt", 5.5}, {"pausedLeft", 3}}, with([](PomodoroRun& r) { r.endsAt = 5.5; })},
        {{{"pausedLeft", -3}}, with([](PomodoroRun& r) { r.pausedLeft = 0; })},
        {{{"sessions", json::array({{{"end", 1}, {"minutes", 25}}, {{"end", 2}}})}, {"count", -1}},
         PomodoroRun::defaultRun()},
        {{{"sessions", json::array({{{"end", 1}, {"minutes", 25}}})}, {"day", "2026-01-01"}},
         with([](PomodoroRun& r) {
             r.sessions = {{1, 25}};
             r.day = "2026-01-01";
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        EXPECT_EQ(PomodoroRun::decode(c.stored), c.expected);
        EXPECT_EQ(PomodoroRun::decode(c.expected.encode()), c.expected);
    }
}

class PomodoroEngineTest : public calendar_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        VirtualClock::install(t0);
    }
    void TearDown() override {
        RunLoop::main().resetForTesting();
        VirtualClock::uninstall();
        StoreTest::TearDown();
    }
    void store(const nlohmann::json& runs) {
        const auto bytes = *shared_json::encode(runs);
        platform::Defaults::standard().set(key, calendar_testing::dataValue(bytes));
    }
    std::string fileText() const {
        std::ifstream in(root() / "preferences" / "fixture.app.plist");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::shared_ptr<PomodoroEngine> makeEngine(PomodoroEngine::Clock clock = {}) {
        auto engine = PomodoroEngine::create(platform::Defaults::standard(), key, std::move(clock));
        engine->onPhaseEnd = [this](const std::string& id, PomodoroPhase phase,
                                    const PomodoroRun& run) {
            ends.push_back({id, phase, run});
        };
        return engine;
    }

    struct End {
        std::string id;
        PomodoroPhase phase;
        PomodoroRun run;
    };
    const std::string key = "pomodoro.runs";
    std::vector<End> ends;
};

TEST_F(PomodoroEngineTest, AFocusThatEndedWhileAwayIsAdvancedSilently) {
    PomodoroRun stored = PomodoroRun::defaultRun();
    stored.endsAt = t0 - 121;
    store({{uuid(1), stored.encode()}, {"not-a-uuid", stored.encode()}});
    auto engine = makeEngine();
    ASSERT_EQ(engine->runs->size(), 1u);
    const auto run = engine->run(uuid(1));
    EXPECT_EQ(run.phase, PomodoroPhase::shortBreak);
    EXPECT_FALSE(run.isActive());
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.count, 1);
    EXPECT_EQ(run.sessions, (std::vector<PomodoroSession>{{t0 - 121, 25}}));
    RunLoop::main().advance(3600);
    EXPECT_TRUE(ends.empty());
    EXPECT_FALSE(engine->hasAlarm());
}

TEST_F(PomodoroEngineTest, AnEndExactly120SecondsAgoIsOnTime) {
    double now = t0;
    auto engine = makeEngine([&] { return now; });
    engine->toggle(uuid(1));
    now = t0 + 1500 + 120;
    engine->tick();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].id, uuid(1));
    EXPECT_EQ(ends[0].phase, PomodoroPhase::focus);
    EXPECT_EQ(ends[0].run.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(ends[0].run.endsAt, now + 300);
    engine->tick();
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(PomodoroEngineTest, TheAlarmEndsThePhaseOnTime) {
    auto engine = makeEngine();
    std::vector<std::size_t> deliveries;
    engine->subscribeRuns(
        [&](const PomodoroEngine::Runs& runs) { deliveries.push_back(runs.size()); });
    engine->toggle(uuid(1));
    EXPECT_EQ(deliveries, (std::vector<std::size_t>{0, 1}));
    ASSERT_TRUE(engine->hasAlarm());
    RunLoop::main().advance(1499.9);
    EXPECT_TRUE(ends.empty());
    RunLoop::main().advance(0.2);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].run.phase, PomodoroPhase::shortBreak);
    // The break ends on time too and leaves focus ready: nothing is pending.
    RunLoop::main().advance(300.1);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].phase, PomodoroPhase::shortBreak);
    EXPECT_FALSE(engine->hasAlarm());
    EXPECT_FALSE(RunLoop::main().nextFireDate());
}

TEST_F(PomodoroEngineTest, SettingTheClockPastAnEndEndsThePhaseAtOnce) {
    auto engine = makeEngine();
    engine->toggle(uuid(1));
    VirtualClock::setWallTime(t0 + 2000);
    RunLoop::main().runUntilIdle();
    const auto run = engine->run(uuid(1));
    EXPECT_EQ(run.phase, PomodoroPhase::shortBreak);
    EXPECT_EQ(run.finished, 1);
    EXPECT_FALSE(run.isActive());  // 500 s late: the break waits
    EXPECT_TRUE(ends.empty());
}

TEST_F(PomodoroEngineTest, WakeTicks) {
    double now = t0;
    auto engine = makeEngine([&] { return now; });
    engine->toggle(uuid(1));
    now = t0 + 1500;
    platform::WorkspaceNotificationCenter::shared().postDidWake();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(PomodoroEngineTest, TheDefaultRunIsNotWritten) {
    auto engine = makeEngine();
    EXPECT_EQ(engine->run(uuid(7)), PomodoroRun::defaultRun());
    EXPECT_EQ(fileText().find(key), std::string::npos);
    engine->toggle(uuid(7));
    EXPECT_NE(fileText().find(key), std::string::npos);
    {
        auto reloaded = makeEngine();
        EXPECT_TRUE(reloaded->run(uuid(7)).isRunning());
    }
    engine->reset(uuid(7));
    EXPECT_EQ(engine->run(uuid(7)), PomodoroRun::defaultRun());
    EXPECT_EQ(fileText().find(key), std::string::npos);
    EXPECT_FALSE(engine->hasAlarm());
    EXPECT_FALSE(RunLoop::main().nextFireDate());

    engine->toggle(uuid(7));
    engine->keepOnly({uuid(8)});
    EXPECT_TRUE(engine->runs->empty());
    EXPECT_FALSE(engine->hasAlarm());
}

TEST_F(PomodoroEngineTest, UnreadableStoreStartsEmpty) {
    for (const char* bytes : {"not json", "[1]", "{\"00000000-0000-4000-8000-000000000001\": 3}"}) {
        SCOPED_TRACE(bytes);
        platform::Defaults::standard().set(key, calendar_testing::dataValue(bytes));
        auto engine = makeEngine();
        EXPECT_TRUE(engine->runs->empty());
        EXPECT_FALSE(platform::Defaults::standard().object(key));  // the first save removed it
    }
}

}  // namespace
}  // namespace orrinvel
