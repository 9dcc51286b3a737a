#include "kit/aiusage/tool_summary.h"

#include <algorithm>
#include <cmath>

#include "kit/aiusage/usage_format.h"
#include "platform/locale.h"

namespace orrinvel {

namespace {

using Row = AIUsageToolSummary::Row;
using Window = Row::Window;

constexpr const char* kDash = "\u2013";
constexpr const char* kCounting = "Counting its sessions\u2026";
constexpr const char* kStartedOver = "Started over since it last said";
constexpr const char* kOnThisMac = " \u00b7 on this Mac";
constexpr const char* kTooMany = "More tokens than can be counted";

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Row limitRow(const AIUsageLimit& limit, Window window, Time now) {
    Row row;
    row.window = window;
    row.title = limit.windowName();
    row.value = AIUsageWords::percent(limit.used);
    row.fraction = std::clamp(limit.used / 100, 0.0, 1.0);
    row.level = limit.level();
    if (limit.notStarted) {
        row.caption = "Nothing used yet";
    } else {
        row.resetsAt = limit.resetsAt;
        row.caption = AIUsageWords::resetCaption(limit.resetsAt, now, false);
    }
    return row;
}

Row placeholder(Window window, std::string title, std::string caption) {
    Row row;
    row.window = window;
    row.title = std::move(title);
    row.value = kDash;
    row.caption = std::move(caption);
    return row;
}

Row tokenRow(Window window, std::string title, const AIUsageTokenUse& use, int64_t count,
             std::string caption) {
    // A count that stopped at the largest number is no count: never shown as one.
    if (use.saturated) return placeholder(window, std::move(title), kTooMany);
    Row row;
    row.window = window;
    row.title = std::move(title);
    row.value = AIUsageWords::compactCount(count) + " tokens";
    row.caption = std::move(caption);
    return row;
}

}  // namespace

std::string AIUsageWords::percent(double used) {
    return std::to_string(static_cast<long long>(std::round(used))) + "%";
}

std::string AIUsageWords::duration(double seconds) {
    long long m = seconds > 0 ? static_cast<long long>(seconds / 60) : 0;
    if (m < 60) return std::to_string(m) + " min";
    long long h = m / 60, r = m % 60;
    if (r == 0) return std::to_string(h) + " hr";
    return std::to_string(h) + " hr " + std::to_string(r) + " min";
}

std::string AIUsageWords::resetCaption(std::optional<Time> resetsAt, Time now, bool approximate) {
    if (!resetsAt) return "No reset time given";
    double s = *resetsAt - now;
    if (!(s >= 60)) return "Starts over now";
    std::string prefix = approximate ? "Resets about " : "Resets ";
    auto calendar = platform::Calendar::current();
    if (s < 72000)
        return prefix + usage_format::shortTime(*resetsAt, calendar) + " \u00b7 in " + duration(s);
    if (s < 518400)
        return prefix + usage_format::abbreviatedWeekday(*resetsAt, calendar) + " " +
               usage_format::shortTime(*resetsAt, calendar);
    return prefix + usage_format::dayAndMonth(*resetsAt, calendar);
}

std::string AIUsageWords::resetTime(std::optional<Time> date, Time now) {
    if (!date) return kDash;
    double s = *date - now;
    auto calendar = platform::Calendar::current();
    if (s < 60) return "Now";
    if (s < 72000) return usage_format::shortTime(*date, calendar);
    if (s < 518400) return usage_format::abbreviatedWeekday(*date, calendar);
    return usage_format::dayAndMonth(*date, calendar);
}

std::string AIUsageWords::compactCount(int64_t count) {
    return usage_format::compactCount(count, platform::currentLocaleIdentifier());
}

std::string AIUsageWords::age(Time asOf, Time now) {
    double a = now - asOf;
    if (a < 90) return "Now";
    if (a < 3600) return std::to_string(static_cast<long long>(a / 60)) + " min ago";
    if (a < 86400) return std::to_string(static_cast<long long>(a / 3600)) + " hr ago";
    return "As of " + usage_format::dayAndMonth(asOf, platform::Calendar::current());
}

AIUsageToolSummary buildToolSummary(AIUsageTool tool, const AIUsageSnapshot& snapshot, Time now) {
    AIUsageToolSummary summary;
    summary.tool = tool;
    const AIUsageReport* report = snapshot.report(tool);
    static const std::vector<AIUsageLimit> kNone;
    const std::vector<AIUsageLimit>& all = report ? report->limits : kNone;
    if (report) summary.plan = report->plan;

    std::optional<AIUsageTokenUse> tokens;
    bool counting = false;
    auto calendar = platform::Calendar::current();
    if (tool == AIUsageTool::claude) {
        if (report && report->tokens) tokens = report->tokens->current(now, calendar);
        counting = !tokens && snapshot.counting.count(AIUsageTool::claude) > 0;
    }

    std::optional<Row> shortRow, longRow;
    if (auto limit = report ? report->shortLimit(now) : std::nullopt) {
        shortRow = limitRow(*limit, Window::shortWindow, now);
    } else if (tokens && tokens->windowStart) {
        shortRow = tokenRow(Window::shortWindow, "This session", *tokens, tokens->window,
                            "Since " + usage_format::shortTime(*tokens->windowStart, calendar) +
                                kOnThisMac);
    } else if (tokens) {
        Row row;
        row.window = Window::shortWindow;
        row.title = "5 hours";
        row.value = "Not started";
        row.caption = "Starts with your next message";
        shortRow = row;
    } else if (counting) {
        shortRow = placeholder(Window::shortWindow, "5 hours", kCounting);
    } else {
        auto stale = std::find_if(all.begin(), all.end(),
                                  [](const AIUsageLimit& l) { return l.isShortWindow(); });
        if (stale != all.end()) shortRow = placeholder(Window::shortWindow, stale->windowName(), kStartedOver);
    }

    if (auto limit = report ? report->longLimit(now) : std::nullopt) {
        longRow = limitRow(*limit, Window::longWindow, now);
    } else if (tokens) {
        longRow = tokenRow(Window::longWindow, "This week", *tokens, tokens->week,
                           "Since " + usage_format::fullWeekday(tokens->weekStart, calendar) +
                               kOnThisMac);
    } else if (counting) {
        longRow = placeholder(Window::longWindow, "This week", kCounting);
    } else {
        auto stale = std::find_if(all.begin(), all.end(),
                                  [](const AIUsageLimit& l) { return l.isLongWindow(); });
        if (stale != all.end()) longRow = placeholder(Window::longWindow, stale->windowName(), kStartedOver);
    }

    if (tokens && tokens->unreadableFiles > 0) {
        // Tokens of files the count could not read are missing: say so where they show.
        int n = tokens->unreadableFiles;
        std::string note = " \u00b7 " + std::to_string(n) + (n == 1 ? " file" : " files") + " unreadable";
        for (auto* row : {&shortRow, &longRow})
            if (*row && !(*row)->fraction) (*row)->caption += note;
    }

    std::vector<AIUsageLimit> current = report ? report->currentLimits(now) : kNone;
    if (shortRow) summary.rows.push_back(*shortRow);
    if (longRow) summary.rows.push_back(*longRow);
    if (summary.rows.empty()) {
        if (!current.empty()) {
            summary.rows.push_back(limitRow(current.front(), Window::other, now));
        } else {
            std::string caption = "No figures yet";
            if (tool == AIUsageTool::codex)
                caption = snapshot.codexChecked ? "Its limits come with its next turn"
                                                : "Asking Codex\u2026";
            summary.rows.push_back(placeholder(Window::other, "Limits", caption));
        }
    }

    if (report && !current.empty() && report->asOf) {
        summary.freshness = report->source == AIUsageSource::live ? std::string("Now")
                                                                  : AIUsageWords::age(*report->asOf, now);
    }
    return summary;
}

std::optional<Row> AIUsageToolSummary::topRow() const {
    std::optional<Row> best;
    for (const auto& row : rows)
        if (row.fraction && (!best || *row.fraction > *best->fraction)) best = row;
    return best;
}

bool AIUsageToolSummary::hasFigures() const {
    return std::any_of(rows.begin(), rows.end(), [](const Row& r) {
        return r.fraction.has_value() || endsWith(r.value, " tokens");
    });
}

std::optional<AIUsageToolSummary> AIUsageToolSummary::headline(
    const std::vector<AIUsageToolSummary>& all) {
    const AIUsageToolSummary* pick = nullptr;
    double best = -1;
    for (const auto& s : all) {
        auto top = s.topRow();
        if (!top || !top->level || *top->level == AIUsageLevel::plenty) continue;
        if (*top->fraction > best) {
            best = *top->fraction;
            pick = &s;
        }
    }
    if (pick) return *pick;
    for (const auto& s : all)
        if (s.hasFigures()) return s;
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::vector<AIUsageTool> AIUsageToolSummary::shownTools(const std::vector<AIUsageTool>& order,
                                                        const AIUsageSnapshot& snapshot) {
    std::vector<AIUsageTool> out;
    for (AIUsageTool t : order)
        if (std::find(snapshot.installed.begin(), snapshot.installed.end(), t) !=
            snapshot.installed.end())
            out.push_back(t);
    return out;
}

std::pair<std::string, std::string> Row::valueParts() const {
    for (const std::string suffix : {"%", " tokens"})
        if (endsWith(value, suffix) && value.size() > suffix.size())
            return {value.substr(0, value.size() - suffix.size()), suffix};
    return {value, ""};
}

}  // namespace orrinvel
