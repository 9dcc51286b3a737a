#include "kit/aiusage/ai_usage_model.h"

#include <gtest/gtest.h>

#include "kit/aiusage/test_helpers.h"

namespace orrinvel {
namespace {

using testing::at;
using testing::calendarIn;

int64_t minuteAt(const std::string& iso) {
    return static_cast<int64_t>(unixSeconds(at(iso)) / 60);
}

TEST(AIUsageModelTest, ToolsReadOnlyTheirRawNames) {
    EXPECT_EQ(AIUsageTool::fromRaw("opencode"), AIUsageTool(AIUsageTool::opencode));
    EXPECT_FALSE(AIUsageTool::fromRaw("Claude"));
    EXPECT_FALSE(AIUsageTool::fromRaw(""));
    std::vector<AIUsageTool> tokenOnly{AIUsageTool::gemini, AIUsageTool::opencode,
                                       AIUsageTool::copilot, AIUsageTool::droid};
    EXPECT_EQ(AIUsageTool::tokenOnly(), tokenOnly);
    EXPECT_EQ(AIUsageTool(AIUsageTool::copilot).title(), "Copilot CLI");
    EXPECT_EQ(aiUsageSourceFromRaw("statusLine"), AIUsageSource::statusLine);
    EXPECT_FALSE(aiUsageSourceFromRaw("status_line"));
    EXPECT_FALSE(aiUsageLevelFromRaw(3));
}

TEST(AIUsageModelTest, LevelsRoundHalvesAwayFromZero) {
    struct Case {
        double used;
        AIUsageLevel level;
    } cases[] = {{69.4, AIUsageLevel::plenty},     {69.5, AIUsageLevel::low},
                 {89.4, AIUsageLevel::low},        {89.5, AIUsageLevel::nearlyGone},
                 {120, AIUsageLevel::nearlyGone},  {-3, AIUsageLevel::plenty}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        EXPECT_EQ(aiUsageLevel(c.used), c.level);
    }
}

TEST(AIUsageModelTest, WindowNames) {
    struct Case {
        std::optional<int> minutes;
        std::optional<std::string> name;
        std::string expected;
    } cases[] = {{300, {}, "5 hours"},      {1440, {}, "24 hours"},   {10080, {}, "This week"},
                 {4320, {}, "3 days"},      {60, {}, "1 hour"},       {180, {}, "3 hours"},
                 {45, {}, "45 minutes"},    {{}, {}, "Usage"},        {300, "Opus", "Opus"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        AIUsageLimit limit{10, c.minutes, std::nullopt, c.name, false};
        EXPECT_EQ(limit.windowName(), c.expected);
    }
}

TEST(AIUsageModelTest, MinutesFormFiveHourWindowsAndWeekBuckets) {
    auto utc = calendarIn("UTC");
    Time weekStart = AIUsageTokenUse::weekStartFor(at("2024-03-06T12:00:00Z"), utc);
    EXPECT_EQ(weekStart, at("2024-03-03T00:00:00Z"));  // a Sunday for en_US
    int64_t m = minuteAt("2024-03-05T08:00:00Z");
    int64_t before = minuteAt("2024-03-02T23:00:00Z");

    auto one = AIUsageTokenUse::fromMinutes({{m, 10}, {m + 100, 20}, {m + 299, 30}}, weekStart, utc);
    EXPECT_EQ(one.windowStart, wallFromUnix(m * 60.0));
    EXPECT_EQ(one.window, 60);
    EXPECT_EQ(one.week, 60);
    EXPECT_EQ(one.days[2], 60);

    auto two = AIUsageTokenUse::fromMinutes(
        {{before, 7}, {m, 10}, {m + 100, 20}, {m + 299, 30}, {m + 300, 5}, {m + 400, 0}}, weekStart,
        utc);
    EXPECT_EQ(two.windowStart, wallFromUnix((m + 300) * 60.0));
    EXPECT_EQ(two.window, 5);
    EXPECT_EQ(two.week, 65);
    EXPECT_EQ(two.lastUsed, wallFromUnix((m + 300) * 60.0));

    auto old = AIUsageTokenUse::fromMinutes({{before, 7}}, weekStart, utc);
    EXPECT_EQ(old.week, 0);
    EXPECT_EQ(old.days, (std::array<int64_t, 7>{}));
    EXPECT_EQ(old.window, 7);
    EXPECT_EQ(old.lastUsed, wallFromUnix(before * 60.0));

    auto none = AIUsageTokenUse::fromMinutes({{m, 0}, {m + 1, -4}}, weekStart, utc);
    EXPECT_FALSE(none.windowStart);
    EXPECT_FALSE(none.lastUsed);
}

TEST(AIUsageModelTest, DayBucketsFollowTheSpringClockChange) {
    auto berlin = calendarIn("Europe/Berlin");
    Time weekStart = AIUsageTokenUse::weekStartFor(at("2024-04-02T12:00:00Z"), berlin);
    EXPECT_EQ(weekStart, at("2024-03-30T23:00:00Z"));  // Sunday 31 March, 00:00 CET
    // Sunday lasts 23 hours: 22:30 UTC is already 00:30 on Monday.
    auto use = AIUsageTokenUse::fromMinutes(
        {{minuteAt("2024-03-31T21:30:00Z"), 1}, {minuteAt("2024-03-31T22:30:00Z"), 10}}, weekStart,
        berlin);
    EXPECT_EQ(use.days[0], 1);
    EXPECT_EQ(use.days[1], 10);
    EXPECT_EQ(use.dayIndex(at("2024-03-31T22:30:00Z"), berlin), 1);
    EXPECT_EQ(use.tokens(at("2024-04-01T10:00:00Z"), berlin), 10);
    EXPECT_EQ(use.tokens(at("2024-04-10T10:00:00Z"), berlin), 0);
}

TEST(AIUsageModelTest, CurrentDropsTheWindowAtFiveHoursAndResetsANewWeek) {
    auto utc = calendarIn("UTC");
    Time start = at("2024-03-05T08:00:00Z");
    AIUsageTokenUse use(start, 40, at("2024-03-03T00:00:00Z"), 90, {1, 2, 3}, start);
    EXPECT_EQ(use.days, (std::array<int64_t, 7>{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(use.current(start + 18000 - 1, utc).window, 40);
    auto ended = use.current(start + 18000, utc);
    EXPECT_FALSE(ended.windowStart);
    EXPECT_EQ(ended.window, 0);
    EXPECT_EQ(ended.week, 90);
    auto nextWeek = use.current(at("2024-03-11T09:00:00Z"), utc);
    EXPECT_EQ(nextWeek.weekStart, at("2024-03-10T00:00:00Z"));
    EXPECT_EQ(nextWeek.week, 0);
    EXPECT_EQ(nextWeek.days, (std::array<int64_t, 7>{}));
    EXPECT_EQ(nextWeek.lastUsed, start);
    AIUsageTokenUse longer(std::nullopt, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::nullopt);
    EXPECT_EQ(longer.days[6], 7);
}

TEST(AIUsageModelTest, CountingStartIsTheEarlierOfWeekStartAndADayAgo) {
    auto utc = calendarIn("UTC");
    Time sundayNoon = at("2024-03-03T12:00:00Z");
    EXPECT_EQ(AIUsageTokenUse::countingStart(sundayNoon, utc), unixSeconds(sundayNoon - 86400));
    Time wednesday = at("2024-03-06T12:00:00Z");
    EXPECT_EQ(AIUsageTokenUse::countingStart(wednesday, utc),
              unixSeconds(at("2024-03-03T00:00:00Z")));
}

TEST(AIUsageModelTest, ReportChoosesAmongItsCurrentLimits) {
    Time now = at("2024-03-05T12:00:00Z");
    AIUsageReport report;
    report.limits = {{50, 300, now - 3600, std::nullopt, false}, {30, 60, now + 600, "Opus", false}};
    EXPECT_FALSE(report.shortLimit(now));  // the unnamed one is stale, the named one does not count
    EXPECT_EQ(report.currentLimits(now).size(), 1u);

    AIUsageReport weekly;
    weekly.limits = {{40, 10080, now + 3600, "A", false}, {55, 10080, now + 7200, "B", false}};
    EXPECT_EQ(weekly.longLimit(now)->name, "B");
    weekly.limits.push_back({20, 10080, std::nullopt, std::nullopt, false});
    EXPECT_EQ(weekly.longLimit(now)->used, 20);
    weekly.limits.push_back({99, 300, now, std::nullopt, false});  // resets now: not current
    weekly.limits.push_back({70, 300, now + 60, std::nullopt, true});
    EXPECT_EQ(weekly.tightestLimit(now)->used, 55);
    EXPECT_EQ(weekly.nextChange(now), now + 60);
    weekly.tokens = AIUsageTokenUse(now - 18000 + 30, 5, 0, 5, {}, now - 200);
    EXPECT_EQ(weekly.nextChange(now), now + 30);

    weekly.asOf = now - 200 - 90;
    EXPECT_TRUE(weekly.isUpToDate());
    weekly.asOf = now - 200 - 150;
    EXPECT_FALSE(weekly.isUpToDate());
    EXPECT_EQ(weekly.lastActivity(), now - 200);
}

TEST(AIUsageModelTest, SnapshotAnswers) {
    ::setenv("TZ", "UTC", 1);
    Time now = at("2024-03-06T12:00:00Z");
    AIUsageSnapshot snapshot;
    snapshot.installed = {AIUsageTool::claude, AIUsageTool::codex, AIUsageTool::gemini,
                          AIUsageTool::droid};
    AIUsageReport claude = testing::reportFor(AIUsageTool::claude);
    claude.limits = {{60, 300, now + 100, std::nullopt, false}};
    AIUsageReport codex = testing::reportFor(AIUsageTool::codex);
    codex.limits = {{60, 300, now + 50, std::nullopt, false}};
    AIUsageReport gemini = testing::reportFor(AIUsageTool::gemini);
    gemini.tokens = AIUsageTokenUse(std::nullopt, 0, at("2024-03-03T00:00:00Z"), 12, {}, now);
    AIUsageReport droid = testing::reportFor(AIUsageTool::droid);
    droid.tokens = AIUsageTokenUse(std::nullopt, 0, at("2024-02-25T00:00:00Z"), 99, {}, now - 9e5);
    AIUsageReport copilot = testing::reportFor(AIUsageTool::copilot);  // not installed
    copilot.tokens = gemini.tokens;
    for (const auto& r : {claude, codex, gemini, droid, copilot}) snapshot.reports[r.tool] = r;

    auto tightest = snapshot.tightest(now);
    ASSERT_TRUE(tightest);
    EXPECT_EQ(tightest->first, AIUsageTool::claude);  // equal use: the earlier tool
    EXPECT_EQ(snapshot.nextChange(now), now + 50);
    EXPECT_EQ(snapshot.activeTokenTools(now), std::vector<AIUsageTool>{AIUsageTool::gemini});
}

}  // namespace
}  // namespace orrinvel
