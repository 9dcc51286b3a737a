#include "kit/aiusage/claude_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "kit/aiusage/test_helpers.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using nlohmann::json;
using testing::at;
using testing::writeFile;

TEST(ClaudeConfigTest, PlanNames) {
    struct Case {
        std::optional<std::string_view> organization, tier;
        std::optional<std::string> plan;
    } cases[] = {
        {"Claude_Team", "default_claude_max_20x", "Team"},
        {"CLAUDE_ENTERPRISE", std::nullopt, "Enterprise"},
        {std::nullopt, "default_claude_max_20x", "Max 20\u00d7"},
        {"claude_personal", "claude_max_5x", "Max 5\u00d7"},
        {std::nullopt, "max_pro", "Max"},
        {std::nullopt, "claude_pro", "Pro"},
        {std::nullopt, "free", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tier.value_or("-"));
        EXPECT_EQ(AIUsageClaudeConfig::claudePlanName(c.organization, c.tier), c.plan);
    }
}

TEST(ClaudeConfigTest, AccountFileGivesPlanAndCachedLimits) {
    struct Case {
        std::string name, text;
        std::optional<std::string> plan;
        bool cache;
    } cases[] = {
        {"plan and cache",
         R"({"numStartups": 4, "oauthAccount": {"userRateLimitTier": "default_claude_max_20x", "x": [1]},
             "cachedUsageUtilization": {"fetchedAtMs": 1700000000000, "utilization": {"five_hour": {"utilization": 40}}}})",
         "Max 20\u00d7", true},
        {"tier number then a later account",
         R"({"oauthAccount": {"userRateLimitTier": 3}, "oauthAccount": {"userRateLimitTier": "pro"}})",
         "Pro", false},
        {"damage after the plan keeps it",
         R"({"oauthAccount": {"organizationType": "claude_team"}, "broken" 12, "cachedUsageUtilization": {}})",
         "Team", false},
        {"no account", R"({"other": {"userRateLimitTier": "max"}})", std::nullopt, false},
        {"not an object", R"(["oauthAccount"])", std::nullopt, false},
        {"utilization array", R"({"cachedUsageUtilization": {"utilization": []}})", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = AIUsageClaudeConfig::decodeClaudeConfig(c.text);
        EXPECT_EQ(result.plan, c.plan);
        EXPECT_EQ(result.cache.has_value(), c.cache);
    }
    auto result = AIUsageClaudeConfig::decodeClaudeConfig(cases[0].text);
    ASSERT_TRUE(result.cache);
    EXPECT_EQ(result.cache->asOf, at("2023-11-14T22:13:20Z"));
    EXPECT_EQ(result.cache->source, AIUsageSource::cache);
    ASSERT_EQ(result.cache->limits.size(), 1u);
    EXPECT_EQ(result.cache->limits[0], (AIUsageLimit{40, 300, std::nullopt, std::nullopt, false}));
}

TEST(ClaudeConfigTest, CachedLimitsList) {
    json cached = json::parse(R"({"utilization": {
        "limits": [
          {"percent": "12.5", "group": "session", "resets_at": "2024-02-29T12:00:00Z"},
          {"percent": 30, "group": "weekly", "scope": {"model": {"display_name": "Model A"}}},
          {"percent": 50, "is_active": false},
          {"percent": 60, "is_active": "no", "group": "daily"},
          {"group": "session"}
        ],
        "five_hour": {"utilization": 99}}})");
    auto report = AIUsageClaudeConfig::decodeCachedUtilization(cached);
    ASSERT_TRUE(report);
    std::vector<AIUsageLimit> expected = {
        {12.5, 300, at("2024-02-29T12:00:00Z"), std::nullopt, false},
        {30, 10080, std::nullopt, "Model A this week", false},
        {60, std::nullopt, std::nullopt, std::nullopt, false},
    };
    EXPECT_EQ(report->limits, expected);
    EXPECT_FALSE(report->asOf);

    json empty = json::parse(R"({"utilization": {"limits": [], "five_hour": {"utilization": 40}}})");
    EXPECT_EQ(AIUsageClaudeConfig::decodeCachedUtilization(empty)->limits.size(), 1u);
    json damaged = json::parse(R"({"utilization": {"limits": [{"percent": "nan"}, {"percent": "1e999"},
        {"percent": "-inf"}]}, "five_hour": {"utilization": "inf"}})");
    EXPECT_TRUE(AIUsageClaudeConfig::decodeCachedUtilization(damaged)->limits.empty());
    json mixed = json::parse(R"({"utilization": {"limits": [{"percent": 1}, 2]}})");
    EXPECT_TRUE(AIUsageClaudeConfig::decodeCachedUtilization(mixed)->limits.empty());
}

TEST(ClaudeConfigTest, StatusLineCommand) {
    struct Case {
        std::string name, text;
        std::optional<std::string> command;
    } cases[] = {
        {"plain", R"({"statusLine": {"type": "command", "command": "/bin/sh /x/y.sh"}})", "/bin/sh /x/y.sh"},
        {"escaped slashes", R"({"statusLine": {"command": "\/a\/b.sh"}})", "/a/b.sh"},
        {"bad escape keeps the rest", R"({"statusLine": {"command": "\/a\/b \q"}})", "/a/b \\q"},
        {"the last one wins", R"({"statusLine": {"command": "a", "command": "b"}, "z": 1})", "b"},
        {"cut off after a command", R"({"statusLine": {"command": "a", "command": "b)", "a"},
        {"no command", R"({"statusLine": "x", "command": "top"})", std::nullopt},
        {"empty", "{}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AIUsageStatusLine::decodeStatusLineCommand(c.text), c.command);
    }
}

TEST(ClaudeConfigTest, BridgeFilesInATemporaryHome) {
    platform::testing_support::TemporaryFolder home;
    AIUsageRoots roots;
    roots.home = home.path().string();
    roots.applicationSupport = (home.path() / "data").string();
    EXPECT_FALSE(AIUsageClaudeConfig::claudeIsInstalled(roots));
    EXPECT_FALSE(AIUsageClaudeConfig::readClaudeConfig(roots));
    EXPECT_EQ(AIUsageStatusLine::claudeStatusLineState(roots), AIUsageStatusLineState{});

    writeFile(home.path() / ".claude.json", "");
    EXPECT_TRUE(AIUsageClaudeConfig::claudeIsInstalled(roots));
    EXPECT_FALSE(AIUsageClaudeConfig::readClaudeConfig(roots));
    writeFile(home.path() / ".claude.json", R"({"oauthAccount": {"organizationType": "claude_team"}})");
    EXPECT_EQ(AIUsageClaudeConfig::readClaudeConfig(roots)->plan, "Team");

    std::string script = AIUsageStatusLine::bridgeScriptURL(roots);
    EXPECT_EQ(script, (home.path() / "data/Orrinvel Tessel/claude-statusline.sh").string());
    std::string escaped;
    for (char ch : script) escaped += ch == '/' ? std::string("\\/") : std::string(1, ch);
    writeFile(home.path() / ".claude/settings.json",
              R"({"statusLine": {"command": "/bin/bash )" + escaped + R"( --x"}})");
    auto state = AIUsageStatusLine::claudeStatusLineState(roots);
    EXPECT_TRUE(state.connected);
    EXPECT_TRUE(state.scriptMissing);
    EXPECT_FALSE(state.isLive());
    EXPECT_FALSE(state.seen);

    writeFile(script, "#!/bin/sh\n");
    ::chmod(script.c_str(), 0755);
    writeFile(AIUsageStatusLine::bridgeSeenURL(roots), "");
    testing::setModified(AIUsageStatusLine::bridgeSeenURL(roots), at("2024-02-29T12:00:00Z"));
    state = AIUsageStatusLine::claudeStatusLineState(roots);
    EXPECT_TRUE(state.isLive());
    EXPECT_EQ(state.seen, at("2024-02-29T12:00:00Z"));
}

TEST(ClaudeConfigTest, BridgeLimits) {
    json limits = json::parse(R"({
        "five_hour": {"used_percentage": "41.5", "resets_at": 1709208000},
        "seven_day": {"resets_at": 1},
        "spend_limit": {"used_percentage": 80}})");
    auto report = AIUsageStatusLine::readClaudeBridge(limits, 100);
    EXPECT_EQ(report.source, AIUsageSource::statusLine);
    EXPECT_EQ(report.asOf, 100);
    std::vector<AIUsageLimit> expected = {
        {41.5, 300, at("2024-02-29T12:00:00Z"), std::nullopt, false},
        {80, std::nullopt, std::nullopt, "Spend limit", false},
    };
    EXPECT_EQ(report.limits, expected);
}

}  // namespace
}  // namespace orrinvel
