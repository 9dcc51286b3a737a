#include "kit/aiusage/codex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kit/aiusage/codex_fixture.h"
#include "kit/aiusage/test_helpers.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::at;
using testing::writeFile;

class CodexTest : public ::testing::Test {
  protected:
    platform::testing_support::TemporaryFolder home;
    AIUsageRoots roots = AIUsageRoots::under(home.path().string());
    fs::path bin = home.path() / ".local/bin";
    fs::path codex = bin / "codex";

    void SetUp() override {
        roots.codexCandidates = {(home.path() / "opt/codex").string(), codex.string()};
        roots.path = "/usr/bin:/bin";
        writeFile(codex, testing::kFakeCodex);
        ::chmod(codex.c_str(), 0755);
        writeFile(bin / "reset",
                  std::to_string(static_cast<int64_t>(unixSeconds(platform::wallTime()) + 18000)));
    }
    std::optional<AIUsageReport> ask(const std::string& mode, double timeout = 20) {
        writeFile(bin / "mode", mode);
        AIUsageCodex::AskOptions options;
        options.timeout = timeout;
        options.grace = 0.5;
        return AIUsageCodex::askCodexAppServer(codex.string(), "kesta", "Orrinvel Kesta", roots, options);
    }
    std::vector<json> received() {
        std::vector<json> lines;
        std::ifstream in(bin / "received");
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line, nullptr, false));
        return lines;
    }
    pid_t childPid() {
        pid_t pid = 0;
        std::ifstream(bin / "pid") >> pid;
        return pid;
    }
};

TEST_F(CodexTest, LiveLimitsFromTheAppServer) {
    auto report = ask("normal");
    ASSERT_TRUE(report);
    Time now = platform::wallTime();
    EXPECT_EQ(report->source, AIUsageSource::live);
    EXPECT_EQ(report->asOf, now);
    EXPECT_EQ(report->plan, "Pro");
    EXPECT_EQ(report->credits, "12.50");
    std::vector<AIUsageLimit> limits = {{0, 300, now + 18000, std::nullopt, true},
                                        {12.5, 10080, std::nullopt, std::nullopt, false}};
    EXPECT_EQ(report->limits, limits);

    auto lines = received();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["method"], "initialize");
    EXPECT_EQ(lines[0]["id"], 1);
    EXPECT_EQ(lines[0]["params"]["clientInfo"]["name"], "kesta");
    EXPECT_EQ(lines[0]["params"]["clientInfo"]["title"], "Orrinvel Kesta");
    EXPECT_EQ(lines[1], (json{{"method", "initialized"}}));
    EXPECT_EQ(lines[2]["method"], "account/rateLimits/read");
    EXPECT_EQ(lines[2]["params"]["excludeResetCreditDetails"], true);

    std::ifstream seen(bin / "seen");
    std::stringstream text;
    text << seen.rdbuf();
    EXPECT_NE(text.str().find("argument app-server"), std::string::npos);
    EXPECT_NE(text.str().find("cwd " + home.path().string() + "\n"), std::string::npos);
    EXPECT_FALSE(platform::isProcessAlive(childPid()));
}

TEST_F(CodexTest, NothingGoesOutBeforeTheFirstReply) {
    ASSERT_TRUE(ask("notify"));
    auto lines = received();
    ASSERT_EQ(lines.size(), 3u);  // no line arrived early
    EXPECT_EQ(lines[1]["method"], "initialized");
    EXPECT_EQ(lines[2]["id"], 2);
}

TEST_F(CodexTest, FailedConversationsGiveNoReportAndLeaveNoChild) {
    struct Case {
        std::string mode;
        double timeout;
    } cases[] = {{"error", 20}, {"silent", 0.5}, {"exit", 20}, {"huge", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(bin / "received");
        EXPECT_FALSE(ask(c.mode, c.timeout));
        EXPECT_FALSE(platform::isProcessAlive(childPid()));
    }
}

TEST_F(CodexTest, OnlyASafeExecutableIsFoundAndRun) {
    EXPECT_EQ(AIUsageCodex::findCodexBinary(roots), codex.string());
    writeFile(home.path() / "opt/codex", testing::kFakeCodex);
    ::chmod((home.path() / "opt/codex").c_str(), 0775);  // group-writable: passed over
    EXPECT_EQ(AIUsageCodex::findCodexBinary(roots), codex.string());
    ::chmod((home.path() / "opt/codex").c_str(), 0755);
    EXPECT_EQ(AIUsageCodex::findCodexBinary(roots), (home.path() / "opt/codex").string());
    ::chmod(codex.c_str(), 0757);
    EXPECT_FALSE(ask("normal"));
    EXPECT_FALSE(fs::exists(bin / "received"));

    AIUsageRoots bare = AIUsageRoots::under((home.path() / "nobody").string());
    bare.codexCandidates = {"/nonexistent/codex"};
    EXPECT_FALSE(AIUsageCodex::codexIsInstalled(bare));
    fs::create_directories(home.path() / "nobody/.codex/sessions");
    EXPECT_TRUE(AIUsageCodex::codexIsInstalled(bare));
}

TEST_F(CodexTest, ChildPathPutsTheToolFoldersFirst) {
    fs::create_directories(home.path() / ".nvm/versions/node/v9.11.2");
    fs::create_directories(home.path() / ".nvm/versions/node/v10.1.0");
    const std::string h = home.path().string();
    std::string front = "/opt/homebrew/bin:/usr/local/bin:" + h + "/.local/bin:" + h + "/.volta/bin:" +
                        h + "/.bun/bin:" + h + "/.npm-global/bin:" + h + "/.nvm/versions/node/v10.1.0/bin";
    EXPECT_EQ(AIUsageCodex::childPath(roots, std::string("/usr/bin::/bin")), front + ":/usr/bin:/bin");
    EXPECT_EQ(AIUsageCodex::childPath(roots, std::nullopt), front + ":/usr/bin:/bin:/usr/sbin:/sbin");
    auto environment = AIUsageCodex::codexEnvironmentPath(roots);
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "PATH=" + front + ":/usr/bin:/bin"), 1);
}

TEST(CodexDecodeTest, RateLimitsAndPlans) {
    Time now = at("2024-03-05T12:00:00Z");
    json limits = json::parse(R"({"plan_type": "enterprise_plus",
        "primary": {"used_percent": 0, "window_minutes": 300, "resets_at": 1709658000},
        "secondary": {"used_percent": 40, "window_minutes": 10080.7, "resets_in_seconds": 3600},
        "credits": {"has_credits": false, "unlimited": true}})");
    auto report = AIUsageCodex::decodeCodexRateLimits(limits, now, AIUsageSource::log, false);
    std::vector<AIUsageLimit> expected = {{0, 300, now + 18000, std::nullopt, false},
                                          {40, 10080, now + 3600, std::nullopt, false}};
    EXPECT_EQ(report.limits, expected);  // from the log nothing is "not started"
    EXPECT_EQ(report.plan, "Enterprise");
    EXPECT_FALSE(report.credits);
    json unlimited = json::parse(R"({"credits": {"hasCredits": true, "unlimited": true, "balance": "3"},
                                     "primary": {"windowDurationMins": 300}})");
    auto live = AIUsageCodex::decodeCodexRateLimits(unlimited, std::nullopt, AIUsageSource::live, true);
    EXPECT_EQ(live.credits, "Unlimited");
    EXPECT_TRUE(live.limits.empty());

    struct Case {
        std::string type;
        std::optional<std::string> plan;
    } cases[] = {{"ProLite", "Pro"},        {"promax", "Pro"},     {"enterprise_plus", "Enterprise"},
                 {"my_business", "Business"}, {"unknown", std::nullopt}, {"", std::nullopt},
                 {"EDU_PRO", "Edu"},        {"gold", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(AIUsageCodex::codexPlanName(c.type), c.plan);
    }
}

// Counts the bytes read through it.
class CountingFiles : public AIUsageFiles {
  public:
    mutable std::atomic<int64_t> bytesRead{0};
    ssize_t pread(int fd, void* buffer, size_t size, int64_t offset) const override {
        ssize_t n = AIUsageFiles::pread(fd, buffer, size, offset);
        if (n > 0) bytesRead += n;
        return n;
    }
};

std::string tokenCount(const std::string& time, double used, bool withLimits = true) {
    json event = {{"timestamp", time}, {"type", "event_msg"}, {"payload", {{"type", "token_count"}}}};
    if (withLimits)
        event["payload"]["rate_limits"] = {{"primary", {{"used_percent", used}, {"window_minutes", 300}}}};
    else
        event["payload"]["info"] = {{"note", "\"rate_limits\""}};
    return event.dump() + "\n";
}

class CodexLogTest : public ::testing::Test {
  protected:
    platform::testing_support::TemporaryFolder home;
    AIUsageRoots roots = AIUsageRoots::under(home.path().string());
    fs::path day = home.path() / ".codex/sessions/2024/03/05";
    CountingFiles files;
};

TEST_F(CodexLogTest, ALargeLogIsReadFromItsTail) {
    fs::path file = day / "rollout-a.jsonl";
    std::string filler = json{{"type", "response_item"}, {"payload", {{"text", std::string(900, 'x')}}}}.dump() + "\n";
    std::string text;
    while (text.size() < (20u << 20)) text += filler;
    text += tokenCount("2024-03-05T10:00:00Z", 30);
    writeFile(file, text);
    AIUsageCodexLog log;
    AIUsageCodex::readCodexSessionLog(std::nullopt, log, roots, files);
    EXPECT_EQ(log.path, file.string());
    EXPECT_EQ(log.offset, text.size());
    ASSERT_TRUE(log.report);
    EXPECT_EQ(log.report->limits[0].used, 30);
    EXPECT_EQ(log.report->asOf, at("2024-03-05T10:00:00Z"));
    EXPECT_EQ(files.bytesRead.load(), 512 << 10);

    std::string more;
    while (more.size() < (10u << 20)) more += filler;
    testing::appendFile(file, more + tokenCount("2024-03-05T11:00:00Z", 45));
    files.bytesRead = 0;
    AIUsageCodex::readCodexSessionLog(file.string(), log, roots, files);
    EXPECT_EQ(files.bytesRead.load(), 512 << 10);
    EXPECT_EQ(log.report->limits[0].used, 45);

    // Small growth is read from the offset.
    testing::appendFile(file, tokenCount("2024-03-05T11:05:00Z", 50) + "{\"partial");
    files.bytesRead = 0;
    AIUsageCodex::readCodexSessionLog(file.string(), log, roots, files);
    EXPECT_LT(files.bytesRead.load(), 1000);
    EXPECT_EQ(log.report->limits[0].used, 50);
}

TEST_F(CodexLogTest, TheNewestEventWithLimitsWinsUnlessOlderThanTheHeldOne) {
    fs::path file = day / "rollout-a.jsonl";
    writeFile(file, tokenCount("2024-03-05T10:00:00Z", 20) + tokenCount("2024-03-05T10:01:00Z", 0, false));
    AIUsageCodexLog log;
    AIUsageCodex::readCodexSessionLog(std::nullopt, log, roots, files);
    ASSERT_TRUE(log.report);
    EXPECT_EQ(log.report->limits[0].used, 20);

    testing::appendFile(file, tokenCount("2024-03-05T09:00:00Z", 70));
    AIUsageCodex::readCodexSessionLog(file.string(), log, roots, files);
    EXPECT_EQ(log.report->limits[0].used, 20);
}

TEST_F(CodexLogTest, ChangedPathsMustLieInTheRolloutFolder) {
    fs::path a = day / "rollout-a.jsonl";
    writeFile(a, tokenCount("2024-03-05T10:00:00Z", 20));
    testing::setModified(a, at("2024-03-05T10:00:00Z"));
    AIUsageCodexLog log;
    AIUsageCodex::readCodexSessionLog(std::nullopt, log, roots, files);
    ASSERT_EQ(log.path, a.string());

    fs::path outside = home.path() / ".codex/sessions-old/x.jsonl";
    writeFile(outside, tokenCount("2024-03-05T12:00:00Z", 90));
    AIUsageCodex::readCodexSessionLog(outside.string(), log, roots, files);
    EXPECT_EQ(log.path, a.string());
    fs::path notLog = day / "notes.json";
    writeFile(notLog, tokenCount("2024-03-05T12:00:00Z", 90));
    AIUsageCodex::readCodexSessionLog(notLog.string(), log, roots, files);
    EXPECT_EQ(log.path, a.string());

    fs::path older = day / "rollout-0.jsonl";
    writeFile(older, tokenCount("2024-03-05T12:00:00Z", 91));
    testing::setModified(older, at("2024-03-05T09:00:00Z"));
    AIUsageCodex::readCodexSessionLog(older.string(), log, roots, files);
    EXPECT_EQ(log.path, a.string());

    fs::path newer = home.path() / ".codex/sessions/2024/03/06/rollout-b.jsonl";
    writeFile(newer, tokenCount("2024-03-06T08:00:00Z", 5));
    AIUsageCodex::readCodexSessionLog(newer.string(), log, roots, files);
    EXPECT_EQ(log.path, newer.string());
    EXPECT_EQ(log.report->limits[0].used, 5);
    EXPECT_EQ(AIUsageCodex::newestRolloutFile(roots, files), newer.string());
}

}  // namespace
}  // namespace orrinvel
