#include "kit/aiusage/token_counter.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "kit/aiusage/test_helpers.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

// A pacing clock the test sets; sleeping moves its uptime on.
class FakePaceClock : public AIUsagePaceClock {
  public:
    double uptimeNow = 0, cpuNow = 0, slept = 0;
    double uptime() const override { return uptimeNow; }
    double threadCPU() const override { return cpuNow; }
    void sleep(double seconds) const override { const_cast<FakePaceClock*>(this)->slept += seconds; }
};

TEST(TokenCounterTest, PacingHoldsTheShareAfterAFreeStart) {
    struct Case {
        double cpuUsed, wallPassed, sleep;
    } cases[] = {
        {0.03, 0.0, 0},      // inside the free 40 ms
        {1.04, 2.0, 0.5},    // 1.0 / 0.15 - 2 is capped at half a second
        {0.07, 0.1, 0.1},    // 0.03 / 0.15 - 0.1
        {0.041, 0.0, 0},     // under 10 ms of sleep is not worth it
        {0.5, 10.0, 0},      // slow enough already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpuUsed);
        FakePaceClock clock;
        clock.uptimeNow = 100;
        clock.cpuNow = 5;
        AIUsagePace pace = AIUsagePace::start(clock);
        clock.uptimeNow += c.wallPassed;
        clock.cpuNow += c.cpuUsed;
        EXPECT_NEAR(keepPace(pace, clock), c.sleep, 1e-9);
        EXPECT_NEAR(clock.slept, c.sleep, 1e-9);
    }
}

TEST(TokenCounterTest, RepliesCountOnceWithTheirLatestFigures) {
    AIUsageReplies replies;
    replies.record(1, 100, 5);
    replies.record(1, 101, 7);
    replies.record(2, 101, 3);
    replies.record(3, 90, 1);
    replies.record(4, 102, INT64_MAX);
    replies.record(5, 102, 1);
    EXPECT_EQ(replies.minutes(100), (std::map<int64_t, int64_t>{{101, 10}, {102, INT64_MAX}}));
    EXPECT_EQ(replies.replies.size(), 4u);
    EXPECT_TRUE(replies.minutes(200).empty());
    EXPECT_TRUE(replies.replies.empty());
}

TEST(TokenCounterTest, HashesAreStableAndTellPairsApart) {
    EXPECT_EQ(aiUsageHash("msg_1"), aiUsageHash("msg_1"));
    EXPECT_NE(aiUsageHash("msg_1"), aiUsageHash("msg_2"));
    EXPECT_EQ(aiUsageHash("msg_1", "req"), aiUsageHash("msg_1req"));
    EXPECT_NE(aiUsageHash("msg_1", "req_a"), aiUsageHash("msg_1", "req_b"));
}

TEST(TokenCounterTest, DatabaseOpensReadOnlyAndNeverCreatesAFile) {
    platform::testing_support::TemporaryFolder folder;
    auto missing = folder.path() / "none.db";
    EXPECT_FALSE(AIUsageDatabase::open(missing.string()));
    EXPECT_FALSE(std::filesystem::exists(missing));

    auto odd = folder.path() / "a b?c#d%e" / "store.db";
    std::filesystem::create_directories(odd.parent_path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(odd.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE message (id INTEGER); INSERT INTO message VALUES (1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(AIUsageDatabase::uri("/t/a b?c#d%e/s.db"), "file:///t/a%20b%3Fc%23d%25e/s.db?mode=ro");
    auto db = AIUsageDatabase::open(odd.string());
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->hasTable("message"));
    EXPECT_FALSE(db->hasTable("session"));
    EXPECT_FALSE(db->hasTable("message' OR '1'='1"));
    EXPECT_NE(sqlite3_exec(db->handle(), "INSERT INTO message VALUES (2)", nullptr, nullptr, nullptr),
              SQLITE_OK);
}

TEST(TokenCounterTest, RootsComeFromTheEnvironment) {
    struct Case {
        const char* home;
        const char* data;
        std::string expectedHome, expectedData;
    } cases[] = {
        {"/home/ada", nullptr, "/home/ada", "/home/ada/.local/share"},
        {"/home/ada/", "/data/ada", "/home/ada/", "/data/ada"},
        {"/home/ada", "relative", "/home/ada", "/home/ada/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedData);
        ::setenv("HOME", c.home, 1);
        if (c.data) {
            ::setenv("XDG_DATA_HOME", c.data, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        auto roots = AIUsageRoots::current();
        EXPECT_EQ(roots.home, c.expectedHome);
        EXPECT_EQ(roots.applicationSupport, c.expectedData);
    }
    ::unsetenv("HOME");
    if (const passwd* pw = ::getpwuid(::getuid())) {
        EXPECT_EQ(AIUsageRoots::current().home, pw->pw_dir);
    }
}

TEST(TokenCounterTest, FactoryAndInstalledTest) {
    platform::testing_support::TemporaryFolder home;
    auto roots = AIUsageRoots::under(home.path().string());
    for (AIUsageTool tool : AIUsageTool::allCases()) {
        SCOPED_TRACE(tool.rawValue());
        EXPECT_FALSE(installedTools(tool, roots));
    }
    EXPECT_FALSE(makeTokenCounters(AIUsageTool::codex, roots));
    testing::writeFile(home.path() / ".claude/projects/p/a.jsonl", "");
    std::filesystem::create_directories(home.path() / ".local/share/opencode");
    EXPECT_TRUE(installedTools(AIUsageTool::claude, roots));
    EXPECT_FALSE(installedTools(AIUsageTool::opencode, roots));

    struct Made {
        AIUsageTool tool;
        std::string folder;
        std::string label;
    } made[] = {
        {AIUsageTool::gemini, ".gemini/tmp", "app.quennorbask.ai-usage.gemini"},
        {AIUsageTool::opencode, ".local/share/opencode", "app.quennorbask.ai-usage.opencode"},
        {AIUsageTool::copilot, ".copilot", "app.quennorbask.ai-usage.copilot"},
        {AIUsageTool::droid, ".factory/sessions", "app.quennorbask.ai-usage.droid"},
    };
    for (const auto& m : made) {
        SCOPED_TRACE(m.label);
        auto counter = makeTokenCounters(m.tool, roots);
        ASSERT_TRUE(counter);
        EXPECT_EQ(counter->tool(), m.tool);
        EXPECT_EQ(counter->latency(), 4.0);
        EXPECT_EQ(counter->folders(), std::vector<std::string>{(home.path() / m.folder).string()});
        EXPECT_EQ(dynamic_cast<platform::SerialQueue&>(counter->queue()).label(), m.label);
    }
    auto claude = makeTokenCounters(AIUsageTool::claude, roots);
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->tool(), AIUsageTool::claude);
    EXPECT_EQ(claude->latency(), 4.0);
    EXPECT_EQ(claude->folders(), std::vector<std::string>{(home.path() / ".claude/projects").string()});
    struct Case {
        AIUsageTool tool;
        std::string path;
        bool relevant;
    } cases[] = {{AIUsageTool::claude, "/h/p/a.jsonl", true},
                 {AIUsageTool::claude, "/h/p/tool-results/a.jsonl", false},
                 {AIUsageTool::claude, "/h/p/a.json", false},
                 {AIUsageTool::claude, "/h/p/a.jsonl.tmp", false},
                 {AIUsageTool::gemini, "/h/t/x/chats/s.json", true},
                 {AIUsageTool::gemini, "/h/t/x/s.json", false},
                 {AIUsageTool::gemini, "/h/t/chats/s.jsonl", true},
                 {AIUsageTool::opencode, "/h/o/opencode.db-wal", true},
                 {AIUsageTool::opencode, "/h/o/opencode.db-shm", false},
                 {AIUsageTool::copilot, "/h/c/session-store.db", true},
                 {AIUsageTool::copilot, "/h/c/other-session-store.db", false},
                 {AIUsageTool::droid, "/h/d/a.settings.json", true},
                 {AIUsageTool::droid, "/h/d/settings.json", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(makeTokenCounters(c.tool, roots)->isRelevant(c.path), c.relevant);
    }
}

}  // namespace
}  // namespace orrinvel
