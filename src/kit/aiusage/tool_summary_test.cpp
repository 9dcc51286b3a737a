#include "kit/aiusage/tool_summary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "kit/aiusage/test_helpers.h"

namespace orrinvel {
namespace {

using testing::at;
using Row = AIUsageToolSummary::Row;
using Window = Row::Window;

class ToolSummaryTest : public ::testing::Test {
  protected:
    void SetUp() override { ::setenv("TZ", "UTC", 1); }
    // Tuesday 5 March 2024, noon.
    const Time now = at("2024-03-05T12:00:00Z");

    AIUsageSnapshot with(AIUsageReport report) {
        AIUsageSnapshot snapshot;
        snapshot.installed = {report.tool};
        snapshot.reports[report.tool] = report;
        return snapshot;
    }
    AIUsageReport claude(std::vector<AIUsageLimit> limits, AIUsageSource source = AIUsageSource::cache) {
        AIUsageReport report = testing::reportFor(AIUsageTool::claude);
        report.limits = std::move(limits);
        report.source = source;
        report.asOf = now - 120;
        return report;
    }
};

TEST_F(ToolSummaryTest, Words) {
    struct Duration {
        double seconds;
        std::string text;
    } durations[] = {{-5, "0 min"}, {2700, "45 min"}, {7200, "2 hr"}, {8100, "2 hr 15 min"}, {3599, "59 min"}};
    for (const auto& d : durations) EXPECT_EQ(AIUsageWords::duration(d.seconds), d.text);
    EXPECT_EQ(AIUsageWords::percent(41.5), "42%");
    EXPECT_EQ(AIUsageWords::percent(112.3), "112%");
    struct Count {
        int64_t count;
        std::string text;
    } counts[] = {{950, "950"}, {12345, "12.3K"}, {1200000, "1.2M"}, {0, "0"}};
    for (const auto& c : counts) EXPECT_EQ(AIUsageWords::compactCount(c.count), c.text);
    struct Age {
        double ago;
        std::string text;
    } ages[] = {{-30, "Now"}, {89, "Now"}, {90, "1 min ago"}, {3599, "59 min ago"},
                {3600, "1 hr ago"}, {26 * 3600, "As of Mar 4"}};
    for (const auto& a : ages) EXPECT_EQ(AIUsageWords::age(now - a.ago, now), a.text);
}

TEST_F(ToolSummaryTest, ResetCaptionsAndTimes) {
    struct Case {
        std::optional<double> in;
        bool approximate;
        std::string caption, time;
    } cases[] = {
        {std::nullopt, false, "No reset time given", "\u2013"},
        {30, false, "Starts over now", "Now"},
        {-600, false, "Starts over now", "Now"},
        {8100, false, "Resets 2:15\u202fPM \u00b7 in 2 hr 15 min", "2:15\u202fPM"},
        {8100, true, "Resets about 2:15\u202fPM \u00b7 in 2 hr 15 min", "2:15\u202fPM"},
        {72000, false, "Resets Wed 8:00\u202fAM", "Wed"},
        {518400, false, "Resets Mar 11", "Mar 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        std::optional<Time> at;
        if (c.in) at = now + *c.in;
        EXPECT_EQ(AIUsageWords::resetCaption(at, now, c.approximate), c.caption);
        EXPECT_EQ(AIUsageWords::resetTime(at, now), c.time);
    }
}

TEST_F(ToolSummaryTest, LimitRows) {
    auto report = claude({{41.5, 300, now + 8100, std::nullopt, false},
                          {80, 10080, now + 3 * 86400, std::nullopt, false}});
    report.plan = "Max 20\u00d7";
    auto summary = buildToolSummary(AIUsageTool::claude, with(report), now);
    std::vector<Row> rows = {
        {Window::shortWindow, "5 hours", "42%", 0.415, AIUsageLevel::plenty, now + 8100,
         "Resets 2:15\u202fPM \u00b7 in 2 hr 15 min"},
        {Window::longWindow, "This week", "80%", 0.8, AIUsageLevel::low, now + 3 * 86400,
         "Resets Fri 12:00\u202fPM"},
    };
    EXPECT_EQ(summary.rows, rows);
    EXPECT_EQ(summary.plan, "Max 20\u00d7");
    EXPECT_EQ(summary.freshness, "2 min ago");
    EXPECT_EQ(summary.topRow(), rows[1]);

    auto quiet = buildToolSummary(
        AIUsageTool::claude,
        with(claude({{0, 300, now + 100, std::nullopt, true}, {5, 10080, std::nullopt, std::nullopt, false}})),
        now);
    ASSERT_EQ(quiet.rows.size(), 2u);
    EXPECT_EQ(quiet.rows[0].caption, "Nothing used yet");
    EXPECT_FALSE(quiet.rows[0].resetsAt);
    EXPECT_EQ(quiet.rows[0].value, "0%");
    EXPECT_EQ(quiet.rows[1].caption, "No reset time given");
}

TEST_F(ToolSummaryTest, TokenAndPlaceholderRows) {
    auto report = claude({});
    report.tokens = AIUsageTokenUse(now - 3600, 12345, at("2024-03-03T00:00:00Z"), 1200000, {}, now - 60);
    auto summary = buildToolSummary(AIUsageTool::claude, with(report), now);
    std::vector<Row> rows = {
        {Window::shortWindow, "This session", "12.3K tokens", std::nullopt, std::nullopt, std::nullopt,
         "Since 11:00\u202fAM \u00b7 on this Mac"},
        {Window::longWindow, "This week", "1.2M tokens", std::nullopt, std::nullopt, std::nullopt,
         "Since Sunday \u00b7 on this Mac"},
    };
    EXPECT_EQ(summary.rows, rows);
    EXPECT_FALSE(summary.freshness);  // no current limits
    EXPECT_TRUE(summary.hasFigures());
    EXPECT_EQ(rows[0].valueParts(), (std::pair<std::string, std::string>{"12.3K", " tokens"}));

    // Files the count could not read are named on the token rows.
    auto partial = report;
    partial.tokens->unreadableFiles = 2;
    summary = buildToolSummary(AIUsageTool::claude, with(partial), now);
    ASSERT_EQ(summary.rows.size(), 2u);
    EXPECT_EQ(summary.rows[1].caption, "Since Sunday \u00b7 on this Mac \u00b7 2 files unreadable");

    // A count that stopped at the largest number is never shown as a count.
    auto saturated = report;
    saturated.tokens->week = INT64_MAX;
    saturated.tokens->saturated = true;
    summary = buildToolSummary(AIUsageTool::claude, with(saturated), now);
    ASSERT_EQ(summary.rows.size(), 2u);
    for (const auto& row : summary.rows) {
        EXPECT_EQ(row.value, "\u2013");
        EXPECT_EQ(row.caption, "More tokens than can be counted");
    }
    EXPECT_FALSE(summary.hasFigures());

    // The window has ended; a current weekly limit takes the long row.
    report.tokens->windowStart = now - 18000;
    report.limits = {{30, 10080, now + 86400, std::nullopt, false}};
    summary = buildToolSummary(AIUsageTool::claude, with(report), now);
    ASSERT_EQ(summary.rows.size(), 2u);
    EXPECT_EQ(summary.rows[0].value, "Not started");
    EXPECT_EQ(summary.rows[0].caption, "Starts with your next message");
    EXPECT_EQ(summary.rows[1].value, "30%");

    auto counting = with(claude({}));
    counting.counting.insert(AIUsageTool::claude);
    summary = buildToolSummary(AIUsageTool::claude, counting, now);
    ASSERT_EQ(summary.rows.size(), 2u);
    for (const auto& row : summary.rows) {
        EXPECT_EQ(row.value, "\u2013");
        EXPECT_EQ(row.caption, "Counting its sessions\u2026");
    }

    // Only a five-hour limit that reset an hour ago.
    summary = buildToolSummary(AIUsageTool::claude,
                               with(claude({{70, 300, now - 3600, std::nullopt, false}})), now);
    std::vector<Row> stale = {{Window::shortWindow, "5 hours", "\u2013", std::nullopt, std::nullopt,
                               std::nullopt, "Started over since it last said"}};
    EXPECT_EQ(summary.rows, stale);
    EXPECT_FALSE(summary.freshness);
}

TEST_F(ToolSummaryTest, FallbackRowsAndFreshness) {
    AIUsageSnapshot snapshot;
    snapshot.installed = {AIUsageTool::codex, AIUsageTool::gemini};
    auto codex = buildToolSummary(AIUsageTool::codex, snapshot, now);
    ASSERT_EQ(codex.rows.size(), 1u);
    EXPECT_EQ(codex.rows[0], (Row{Window::other, "Limits", "\u2013", std::nullopt, std::nullopt,
                                  std::nullopt, "Asking Codex\u2026"}));
    snapshot.codexChecked = true;
    EXPECT_EQ(buildToolSummary(AIUsageTool::codex, snapshot, now).rows[0].caption,
              "Its limits come with its next turn");

    AIUsageReport gemini = testing::reportFor(AIUsageTool::gemini);
    gemini.tokens = AIUsageTokenUse(now - 60, 50, at("2024-03-03T00:00:00Z"), 50, {}, now);
    snapshot.reports[AIUsageTool::gemini] = gemini;
    auto summary = buildToolSummary(AIUsageTool::gemini, snapshot, now);
    ASSERT_EQ(summary.rows.size(), 1u);
    EXPECT_EQ(summary.rows[0].caption, "No figures yet");

    AIUsageReport live = testing::reportFor(AIUsageTool::codex);
    live.limits = {{10, std::nullopt, now + 600, "Credits", false}};
    live.asOf = now - 3600;
    live.source = AIUsageSource::live;
    summary = buildToolSummary(AIUsageTool::codex, with(live), now);
    ASSERT_EQ(summary.rows.size(), 1u);
    EXPECT_EQ(summary.rows[0].window, Window::other);
    EXPECT_EQ(summary.rows[0].title, "Credits");
    EXPECT_EQ(summary.freshness, "Now");
    live.source = AIUsageSource::log;
    EXPECT_EQ(buildToolSummary(AIUsageTool::codex, with(live), now).freshness, "1 hr ago");
    live.asOf = now - 26 * 3600;
    EXPECT_EQ(buildToolSummary(AIUsageTool::codex, with(live), now).freshness, "As of Mar 4");
}

TEST_F(ToolSummaryTest, HeadlineShownToolsAndValueParts) {
    auto at = [&](AIUsageTool tool, double used) {
        AIUsageReport report = testing::reportFor(tool);
        report.limits = {{used, 300, now + 600, std::nullopt, false}};
        return buildToolSummary(tool, with(report), now);
    };
    EXPECT_EQ(AIUsageToolSummary::headline({at(AIUsageTool::claude, 95), at(AIUsageTool::codex, 75)})->tool,
              AIUsageTool::claude);
    EXPECT_EQ(AIUsageToolSummary::headline({at(AIUsageTool::claude, 50), at(AIUsageTool::codex, 60)})->tool,
              AIUsageTool::claude);
    EXPECT_EQ(AIUsageToolSummary::headline({at(AIUsageTool::claude, 50), at(AIUsageTool::codex, 75)})->tool,
              AIUsageTool::codex);
    EXPECT_FALSE(AIUsageToolSummary::headline({}));

    AIUsageSnapshot snapshot;
    snapshot.installed = {AIUsageTool::gemini, AIUsageTool::claude};
    EXPECT_EQ(AIUsageToolSummary::shownTools({AIUsageTool::claude, AIUsageTool::codex, AIUsageTool::gemini},
                                             snapshot),
              (std::vector<AIUsageTool>{AIUsageTool::claude, AIUsageTool::gemini}));

    struct Case {
        std::string value, number, unit;
    } cases[] = {{"42%", "42", "%"}, {"%", "%", ""}, {"12K tokens", "12K", " tokens"},
                 {" tokens", " tokens", ""}, {"\u2013", "\u2013", ""}};
    for (const auto& c : cases) {
        Row row;
        row.value = c.value;
        EXPECT_EQ(row.valueParts(), (std::pair<std::string, std::string>{c.number, c.unit}));
    }
}

}  // namespace
}  // namespace orrinvel
