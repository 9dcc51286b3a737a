#include "kit/aiusage/ai_usage_engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/aiusage/codex_fixture.h"
#include "kit/aiusage/test_helpers.h"
#include "platform/clock.h"
#include "platform/notifications.h"
#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;
using Demand = AIUsageEngine::Demand;
using Tokens = Demand::Tokens;

class EngineTest : public ::testing::Test {
  protected:
    platform::testing_support::TemporaryFolder home;
    AIUsageRoots roots = AIUsageRoots::under(home.path().string());
    std::shared_ptr<AIUsageManualActivity> activity = std::make_shared<AIUsageManualActivity>();
    std::shared_ptr<AIUsageEngine> engine;
    fs::path account = home.path() / ".claude.json";

    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        roots.codexCandidates = {(home.path() / ".local/bin/codex").string()};
        writeFile(account, R"({"oauthAccount": {"userRateLimitTier": "claude_pro"}})");
        fs::create_directories(home.path() / ".claude/projects/p");
        fs::create_directories(home.path() / ".gemini/tmp");
        fs::create_directories(home.path() / ".factory/sessions");
    }
    void TearDown() override {
        if (engine) engine->drainQueues();
        engine.reset();
    }
    void make(std::vector<AIUsageTool> tools = {AIUsageTool::droid, AIUsageTool::claude, AIUsageTool::codex,
                                                AIUsageTool::gemini}) {
        AIUsageEngine::Environment environment;
        environment.roots = roots;
        environment.activity = activity;
        environment.codexAsk.timeout = 5;
        environment.codexAsk.grace = 0.5;
        engine = AIUsageEngine::create({tools, "kesta", "Orrinvel Kesta"}, environment);
    }
    // Runs the main loop and the engine's queues until nothing is left.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            platform::RunLoop::main().runUntilIdle();
            engine->drainQueues();
            platform::GlobalQueue::utility().waitUntilIdle();
        }
        platform::RunLoop::main().runUntilIdle();
    }
    void advance(double seconds) {
        platform::RunLoop::main().advance(seconds);
        settle();
    }
    std::string line(size_t i) { return engine->debugLines().at(i); }
};

TEST_F(EngineTest, TheFirstReadIsAppliedInConfiguredOrder) {
    make();
    EXPECT_EQ(engine->snapshot(), AIUsageSnapshot{});
    engine->demand("view", Demand{Tokens::never, false});
    settle();
    const auto& snapshot = engine->snapshot();
    EXPECT_TRUE(snapshot.looked);
    EXPECT_EQ(snapshot.installed, (std::vector<AIUsageTool>{AIUsageTool::droid, AIUsageTool::claude,
                                                           AIUsageTool::gemini}));
    ASSERT_TRUE(snapshot.report(AIUsageTool::claude));
    EXPECT_EQ(snapshot.report(AIUsageTool::claude)->plan, "Pro");
    for (AIUsageTool tool : {AIUsageTool::droid, AIUsageTool::gemini}) {
        SCOPED_TRACE(tool.rawValue());
        ASSERT_TRUE(snapshot.report(tool));
        EXPECT_EQ(*snapshot.report(tool), testing::reportFor(tool));
    }
    EXPECT_FALSE(snapshot.report(AIUsageTool::codex));
    EXPECT_FALSE(snapshot.codexChecked);
    EXPECT_TRUE(snapshot.counting.empty());
    EXPECT_EQ(line(0), "engine demands 1 tokens never asksCodex false awake true running true tokensCheck false "
                       "codexReset false");
    EXPECT_EQ(line(2), "tokens claude idle watch false, droid idle watch false, gemini idle watch false");
}

TEST_F(EngineTest, ABurstOfWritesMakesOneReadASecondAfterTheLast) {
    make();
    engine->demand("view", Demand{Tokens::never, false});
    settle();
    EXPECT_EQ(line(1), "watching config true settings true bridge false codex false");
    for (int i = 0; i < 20; ++i) {
        writeFile(account, R"({"oauthAccount": {"userRateLimitTier": "claude_max"}, "n": ")" + std::string(i, 'x') +
                               "\"}");
        settle();
        advance(0.025);
    }
    advance(0.97);
    EXPECT_EQ(line(3), "reads limits 1 tokens 0 codexAsks 0 askingCodex false demo false");
    advance(0.01);
    EXPECT_EQ(line(3), "reads limits 2 tokens 0 codexAsks 0 askingCodex false demo false");
    EXPECT_EQ(engine->snapshot().report(AIUsageTool::claude)->plan, "Max");
}

TEST_F(EngineTest, APauseStopsTheWatchesAndItsEndReadsAtOnce) {
    make();
    engine->demand("view", Demand{Tokens::never, false});
    settle();
    activity->setPaused(true);
    settle();
    EXPECT_EQ(line(1), "watching config false settings false bridge false codex false");
    EXPECT_FALSE(engine->isRunning());
    writeFile(account, R"({"oauthAccount": {"userRateLimitTier": "claude_max"}})");
    advance(5);
    EXPECT_EQ(engine->snapshot().report(AIUsageTool::claude)->plan, "Pro");
    activity->setPaused(false);
    settle();
    EXPECT_EQ(line(1), "watching config true settings true bridge false codex false");
    EXPECT_EQ(engine->snapshot().report(AIUsageTool::claude)->plan, "Max");

    engine->demand("view", std::nullopt);
    EXPECT_NE(line(0).find(" running false"), std::string::npos);
    EXPECT_EQ(line(1), "watching config false settings false bridge false codex false");
}

TEST_F(EngineTest, TheKitsTrackerPausesAndWakesIt) {
    platform::NotificationCenter workspace, distributed;
    auto tracker = OrrinvelActivity::make({&workspace, &distributed, [] { return false; }});
    AIUsageEngine::Environment environment;
    environment.roots = roots;
    environment.activity = std::make_shared<AIUsageKitActivity>(tracker);
    engine = AIUsageEngine::create({{AIUsageTool::claude}, "kesta", "Orrinvel Kesta"}, environment);
    engine->demand("view", Demand{Tokens::never, false});
    settle();
    EXPECT_EQ(line(1), "watching config true settings true bridge false codex false");
    tracker->pause(OrrinvelActivity::Pause::asleep);
    settle();
    EXPECT_EQ(line(1), "watching config false settings false bridge false codex false");
    tracker->resume(OrrinvelActivity::Pause::asleep);
    settle();
    EXPECT_EQ(line(1), "watching config true settings true bridge false codex false");
    // The tracker observes the two centres: it goes before they do.
    engine->drainQueues();
    engine.reset();
}

TEST_F(EngineTest, StartOverDropsAReadInFlight) {
    make();
    engine->demand("view", Demand{Tokens::never, false});
    settle();
    platform::Semaphore release;
    engine->reader().queue().async([&] { release.wait(); });
    engine->reload();
    platform::RunLoop::main().runUntilIdle();
    engine->startOver();
    EXPECT_EQ(engine->snapshot(), AIUsageSnapshot{});
    release.signal();
    settle();
    EXPECT_EQ(engine->snapshot(), AIUsageSnapshot{});
    engine->reload();
    settle();
    EXPECT_TRUE(engine->snapshot().looked);
}

TEST_F(EngineTest, AReadAskedForDuringAReadRunsOnceAfterIt) {
    make();
    engine->demand("view", Demand{Tokens::never, false});
    settle();
    platform::Semaphore release;
    engine->reader().queue().async([&] { release.wait(); });
    for (int i = 0; i < 3; ++i) {
        engine->reload();
        platform::RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(line(3), "reads limits 2 tokens 0 codexAsks 0 askingCodex false demo false");
    release.signal();
    settle();
    EXPECT_EQ(line(3), "reads limits 3 tokens 0 codexAsks 0 askingCodex false demo false");
}

TEST_F(EngineTest, ACodexFolderMadeLaterIsWatchedAfterTheNextRead) {
    make();
    engine->demand("view", Demand{Tokens::never, false});
    settle();
    EXPECT_EQ(line(1), "watching config true settings true bridge false codex false");
    fs::create_directories(home.path() / ".codex/sessions");
    engine->reload();
    settle();
    EXPECT_EQ(line(1), "watching config true settings true bridge false codex true");
    EXPECT_TRUE(engine->snapshot().codexChecked);
}

TEST_F(EngineTest, ClaudeCountsOnlyWhileItsLimitsAreUnknown) {
    double now = unixSeconds(platform::wallTime());
    std::string reset = std::to_string(static_cast<int64_t>(now + 600));
    writeFile(account, R"({"cachedUsageUtilization": {"fetchedAtMs": )" + std::to_string(int64_t(now * 1000)) +
                           R"(, "utilization": {"five_hour": {"utilization": 10, "resets_at": )" + reset +
                           R"(}, "seven_day": {"utilization": 20, "resets_at": )" +
                           std::to_string(static_cast<int64_t>(now + 90000)) + "}}}}");
    make({AIUsageTool::claude, AIUsageTool::droid});
    engine->demand("view", Demand{Tokens::whenLimitsUnknown, false});
    settle();
    EXPECT_FALSE(engine->slots().at(AIUsageTool::claude).active);
    EXPECT_TRUE(engine->slots().at(AIUsageTool::droid).active);
    EXPECT_NE(line(0).find("tokensCheck true"), std::string::npos);
    EXPECT_TRUE(engine->snapshot().counted.count(AIUsageTool::droid));

    advance(600);
    EXPECT_FALSE(engine->slots().at(AIUsageTool::claude).active);
    advance(1);
    EXPECT_TRUE(engine->slots().at(AIUsageTool::claude).active);
    EXPECT_TRUE(engine->snapshot().counted.count(AIUsageTool::claude));
    EXPECT_EQ(line(3), "reads limits 1 tokens 2 codexAsks 0 askingCodex false demo false");
}

TEST_F(EngineTest, SlotCountsAreCoalescedAndOneMoreRunsAfterABusyCount) {
    make({AIUsageTool::claude});
    engine->demand("view", Demand{Tokens::always, false});
    settle();
    ASSERT_TRUE(engine->slots().at(AIUsageTool::claude).active);
    EXPECT_EQ(line(3), "reads limits 1 tokens 1 codexAsks 0 askingCodex false demo false");
    EXPECT_EQ(line(2), "tokens claude counting watch true");

    fs::path transcript = home.path() / ".claude/projects/p/s.jsonl";
    for (int i = 0; i < 10; ++i) {
        testing::appendFile(transcript, "{}\n");
        settle();
        advance(0.025);
    }
    writeFile(home.path() / ".claude/projects/p/notes.txt", "x");
    settle();
    // The watch delivers 4 s after the first event, the count follows 0.5 s later.
    advance(4.0 - 0.25 + 0.4);
    EXPECT_EQ(line(3), "reads limits 1 tokens 1 codexAsks 0 askingCodex false demo false");
    advance(0.2);
    EXPECT_EQ(line(3), "reads limits 1 tokens 2 codexAsks 0 askingCodex false demo false");

    platform::Semaphore release;
    engine->slots().at(AIUsageTool::claude).counter->queue().async([&] { release.wait(); });
    engine->refresh();
    platform::RunLoop::main().runUntilIdle();
    engine->refresh();
    platform::RunLoop::main().runUntilIdle();
    engine->refresh();
    platform::RunLoop::main().runUntilIdle();
    release.signal();
    settle();
    // One count ran, and one more for the two refreshes made while it was busy. (How
    // many limits reads the refreshes made depends on when the first one finished.)
    EXPECT_NE(line(3).find(" tokens 4 codexAsks "), std::string::npos) << line(3);
}

TEST_F(EngineTest, ASlotWhoseFolderAppearsLaterCountsOnceItIsWatched) {
    fs::remove_all(home.path() / ".claude/projects");
    make({AIUsageTool::claude});
    engine->demand("view", Demand{Tokens::always, false});
    settle();
    EXPECT_EQ(line(2), "tokens claude counting watch false");
    writeFile(home.path() / ".claude/projects/p/s.jsonl",
              // Stamped after the file's real creation, as a live transcript is.
              R"({"type":"assistant","timestamp":")" +
                  platform::formatInternetDateTime(wallFromUnix(static_cast<double>(::time(nullptr) + 60))) +
                  R"(","message":{"id":"m","role":"assistant","usage":{"input_tokens":42}}})" + "\n");
    engine->reload();
    settle();
    EXPECT_EQ(line(2), "tokens claude counting watch true");
    ASSERT_TRUE(engine->snapshot().report(AIUsageTool::claude)->tokens);
    EXPECT_EQ(engine->snapshot().report(AIUsageTool::claude)->tokens->week, 42);
}

TEST_F(EngineTest, CodexIsAskedAtMostOnceAMinuteAndAgainAfterItsReset) {
    fs::path codex = home.path() / ".local/bin/codex";
    writeFile(codex, testing::kFakeCodex);
    ::chmod(codex.c_str(), 0755);
    // The re-ask runs five seconds after the reset, whether time passes or the clock jumps.
    for (bool jump : {false, true}) {
        SCOPED_TRACE(jump ? "clock change" : "time passing");
        Time now = platform::wallTime();
        writeFile(codex.parent_path() / "reset", std::to_string(static_cast<int64_t>(unixSeconds(now) + 600)));
        make({AIUsageTool::codex});
        engine->demand("a", Demand{Tokens::never, true});
        settle();
        EXPECT_EQ(line(3), "reads limits 1 tokens 0 codexAsks 1 askingCodex false demo false");
        const AIUsageReport* report = engine->snapshot().report(AIUsageTool::codex);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->source, AIUsageSource::live);
        EXPECT_TRUE(engine->snapshot().codexChecked);
        EXPECT_NE(line(0).find("codexReset true"), std::string::npos);

        engine->demand("b", Demand{Tokens::never, true});
        settle();
        EXPECT_EQ(line(3), "reads limits 1 tokens 0 codexAsks 1 askingCodex false demo false");

        advance(604);
        EXPECT_EQ(line(3), "reads limits 1 tokens 0 codexAsks 1 askingCodex false demo false");
        if (jump) {
            platform::VirtualClock::setWallTime(now + 3600);
            settle();
        } else {
            advance(1);
        }
        EXPECT_EQ(line(3), "reads limits 1 tokens 0 codexAsks 2 askingCodex false demo false");
        engine->drainQueues();
        engine.reset();
    }
}

}  // namespace
}  // namespace orrinvel
