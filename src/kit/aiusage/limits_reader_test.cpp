#include "kit/aiusage/limits_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "kit/aiusage/test_helpers.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::writeFile;

// Counts how often one file is opened.
class OpenCounter : public AIUsageFiles {
  public:
    std::string watched;
    mutable std::atomic<int> opens{0};
    platform::UniqueFd open(const std::string& path) const override {
        if (path == watched) ++opens;
        return AIUsageFiles::open(path);
    }
};

class LimitsReaderTest : public ::testing::Test {
  protected:
    platform::testing_support::TemporaryFolder home;
    AIUsageRoots roots = AIUsageRoots::under(home.path().string());
    fs::path account = home.path() / ".claude.json";
    OpenCounter files;
    std::unique_ptr<AIUsageReader> reader;
    const std::vector<AIUsageTool> all = AIUsageTool::allCases();

    void SetUp() override {
        roots.codexCandidates = {(home.path() / "none/codex").string()};
        files.watched = account.string();
        reader = std::make_unique<AIUsageReader>(roots, files);
    }
    void connectBridge() {
        std::string script = AIUsageStatusLine::bridgeScriptURL(roots);
        writeFile(script, "#!/bin/sh\n");
        ::chmod(script.c_str(), 0755);
        writeFile(home.path() / ".claude/settings.json",
                  R"({"statusLine": {"command": ")" + script + R"("}})");
    }
};

TEST_F(LimitsReaderTest, TheAccountFileIsParsedOnlyWhenItChanges) {
    EXPECT_EQ(reader->queue().label(), "app.quennorbask.ai-usage.limits");
    writeFile(account, R"({"oauthAccount": {"userRateLimitTier": "claude_pro"}})");
    auto first = reader->readLimits(all, std::nullopt);
    EXPECT_EQ(first.installed, std::vector<AIUsageTool>{AIUsageTool::claude});
    ASSERT_TRUE(first.claude);
    EXPECT_EQ(first.claude->plan, "Pro");
    EXPECT_EQ(first.claude->source, AIUsageSource::none);
    reader->readLimits(all, std::nullopt);
    EXPECT_EQ(files.opens.load(), 1);

    writeFile(account, "");
    testing::setModified(account, at("2024-01-01T00:00:00Z"));
    EXPECT_EQ(reader->readLimits(all, std::nullopt).claude->plan, "Pro");  // emptied: kept
    writeFile(account, "{ not json");
    testing::setModified(account, at("2024-01-02T00:00:00Z"));
    EXPECT_FALSE(reader->readLimits(all, std::nullopt).claude->plan);  // malformed: dropped
    writeFile(account, R"({"oauthAccount": {"userRateLimitTier": "max"}})");
    testing::setModified(account, at("2024-01-03T00:00:00Z"));
    EXPECT_EQ(reader->readLimits(all, std::nullopt).claude->plan, "Max");
    fs::create_directories(home.path() / ".claude");
    fs::remove(account);
    auto gone = reader->readLimits(all, std::nullopt);
    ASSERT_TRUE(gone.claude);
    EXPECT_FALSE(gone.claude->plan);
}

TEST_F(LimitsReaderTest, OnATieTheBridgeWinsWithTheAccountsPlan) {
    Time t = at("2024-03-05T12:00:00Z");
    writeFile(account, R"({"oauthAccount": {"organizationType": "claude_team"},
        "cachedUsageUtilization": {"fetchedAtMs": )" +
                           std::to_string(static_cast<int64_t>(unixSeconds(t) * 1000)) +
                           R"(, "utilization": {"five_hour": {"utilization": 10}}}})");
    fs::path limits = AIUsageStatusLine::bridgeLimitsURL(roots);
    writeFile(limits, R"({"five_hour": {"used_percentage": 33}})");
    testing::setModified(limits, t);

    auto unconnected = reader->readLimits(all, std::nullopt);
    EXPECT_EQ(unconnected.claude->source, AIUsageSource::cache);
    EXPECT_FALSE(unconnected.statusLine.connected);

    connectBridge();
    auto read = reader->readLimits(all, std::nullopt);
    EXPECT_TRUE(read.statusLine.isLive());
    EXPECT_EQ(read.claude->source, AIUsageSource::statusLine);
    EXPECT_EQ(read.claude->plan, "Team");
    EXPECT_EQ(read.claude->limits[0].used, 33);

    testing::setModified(limits, t - 60);
    EXPECT_EQ(reader->readLimits(all, std::nullopt).claude->source, AIUsageSource::cache);
    writeFile(limits, "[1]");
    testing::setModified(limits, t + 60);
    EXPECT_EQ(reader->readLimits(all, std::nullopt).claude->source, AIUsageSource::cache);
}

TEST_F(LimitsReaderTest, HostileAccountAndSettingsFilesGiveNoPlanAndNeverBlock) {
    const fs::path settings = home.path() / ".claude/settings.json";
    fs::create_directories(settings.parent_path());
    for (const fs::path& target : {account, settings}) {
        for (const auto& place : testing::hostilePlaces()) {
            SCOPED_TRACE(target.filename().string() + " as " + place.name);
            testing::removePlace(account);
            testing::removePlace(settings);
            if (target == settings)
                writeFile(account, R"({"oauthAccount": {"userRateLimitTier": "claude_pro"}})");
            place.make(target);
            reader->forgetStamps();
            auto read = reader->readLimits(all, std::nullopt);
            ASSERT_TRUE(read.claude);
            EXPECT_EQ(read.claude->plan, target == settings ? std::optional<std::string>("Pro")
                                                            : std::nullopt);
            EXPECT_FALSE(read.statusLine.connected);
            if (place.name == std::string("huge sparse")) {
                EXPECT_EQ(fs::file_size(target), std::uintmax_t(64) << 30);
            }
        }
    }
}

// The status-line bridge's limits file and Codex's session log, each replaced by
// what a broken or hostile home can hold: no figures, no wait, nothing changed.
TEST_F(LimitsReaderTest, HostileLimitsFilesAndSessionLogsGiveNoFiguresAndAreLeftAsTheyWere) {
    connectBridge();
    const fs::path limits = AIUsageStatusLine::bridgeLimitsURL(roots);
    const fs::path log = home.path() / ".codex/sessions/2024/03/05/rollout.jsonl";
    fs::create_directories(limits.parent_path());
    fs::create_directories(log.parent_path());
    for (const fs::path& target : {limits, log}) {
        for (const auto& place : testing::hostilePlaces()) {
            SCOPED_TRACE(target.filename().string() + " as " + place.name);
            testing::removePlace(target);
            place.make(target);
            struct stat before {};
            ASSERT_EQ(::lstat(target.c_str(), &before), 0);
            AIUsageReader fresh(roots, files);
            auto read = fresh.readLimits(all, std::nullopt);
            if (target == limits) {
                EXPECT_TRUE(read.statusLine.connected);
                ASSERT_TRUE(read.claude);
                EXPECT_TRUE(read.claude->limits.empty());
            } else {
                EXPECT_TRUE(!read.codex || read.codex->limits.empty());
            }
            struct stat after {};
            ASSERT_EQ(::lstat(target.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        // The same place holding what the tool writes gives its figures.
        testing::removePlace(target);
        writeFile(
            target,
            target == limits
                ? R"({"five_hour": {"used_percentage": 33}})"
                : R"({"timestamp":"2024-03-05T10:00:00Z","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":12}}}})"
                  "\n");
        AIUsageReader fresh(roots, files);
        auto read = fresh.readLimits(all, std::nullopt);
        const auto& report = target == limits ? read.claude : read.codex;
        ASSERT_TRUE(report);
        ASSERT_FALSE(report->limits.empty());
        EXPECT_EQ(report->limits[0].used, target == limits ? 33 : 12);
        testing::removePlace(target);
    }
}

TEST_F(LimitsReaderTest, CodexFollowsItsLogWhileInstalled) {
    fs::path log = home.path() / ".codex/sessions/2024/03/05/rollout.jsonl";
    writeFile(log, R"({"timestamp":"2024-03-05T10:00:00Z","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":12}}}})"
                   "\n");
    testing::setModified(log, at("2024-03-05T10:00:01Z"));
    auto read = reader->readLimits(all, std::nullopt);
    EXPECT_EQ(read.installed, std::vector<AIUsageTool>{AIUsageTool::codex});
    ASSERT_TRUE(read.codex);
    EXPECT_EQ(read.codex->limits[0].used, 12);
    EXPECT_EQ(read.codexLastActive, at("2024-03-05T10:00:01Z"));
    EXPECT_FALSE(read.claude);

    fs::rename(home.path() / ".codex", home.path() / ".codex-away");
    read = reader->readLimits(all, std::nullopt);
    EXPECT_TRUE(read.installed.empty());
    EXPECT_FALSE(read.codex);
    EXPECT_FALSE(read.codexLastActive);

    EXPECT_EQ(reader->readLimits({}, std::nullopt), AIUsageReader::Limits{});
}

}  // namespace
}  // namespace orrinvel
