#pragma once
// The values of AI usage: the tools, their limits, token counts and reports, and the
// snapshot the engine publishes, with the calendar rules every token count shares
// (week start, day buckets, the five-hour activity window).
//
// Plain values: copied between queues freely; nothing here reads the clock or a file.
// Times are wall times (seconds since 2001-01-01 UTC, as platform/clock.h gives them).
// The calendar rules take a Calendar; the overloads without one use the user's.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel {

using Time = double;

// Seconds since 1970 of a wall time, and back.
inline double unixSeconds(Time wall) { return wall + 978307200.0; }
inline Time wallFromUnix(double unix) { return unix - 978307200.0; }

class AIUsageTool {
  public:
    enum Value { claude, codex, gemini, opencode, copilot, droid };
    constexpr AIUsageTool(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static std::optional<AIUsageTool> fromRaw(std::string_view raw);
    static const std::vector<AIUsageTool>& allCases();
    // The tools without limits, in declaration order.
    static const std::vector<AIUsageTool>& tokenOnly();

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view shortTitle() const;
    std::string_view symbolName() const;
    bool hasLimits() const { return value_ == claude || value_ == codex; }

  private:
    Value value_;
};

enum class AIUsageLevel { plenty = 0, low = 1, nearlyGone = 2 };
std::optional<AIUsageLevel> aiUsageLevelFromRaw(int raw);
// Rounded half away from zero: below 70 plenty, below 90 low, else nearly gone.
AIUsageLevel aiUsageLevel(double used);

struct AIUsageLimit {
    static constexpr int sessionMinutes = 300;
    static constexpr int weekMinutes = 10080;

    double used = 0;
    std::optional<int> windowMinutes;
    std::optional<Time> resetsAt;
    std::optional<std::string> name;
    bool notStarted = false;

    AIUsageLevel level() const { return aiUsageLevel(used); }
    bool isShortWindow() const { return !name && windowMinutes && *windowMinutes < 1440; }
    bool isLongWindow() const { return windowMinutes && *windowMinutes >= 1440; }
    std::string windowName() const;
    bool hasReset(Time now) const { return resetsAt && *resetsAt <= now; }

    friend bool operator==(const AIUsageLimit&, const AIUsageLimit&) = default;
};

struct AIUsageTokenUse {
    static constexpr double windowSeconds = 18000;

    std::optional<Time> windowStart;
    int64_t window = 0;
    Time weekStart = 0;
    int64_t week = 0;
    std::array<int64_t, 7> days{};
    std::optional<Time> lastUsed;
    // Some count reached the largest whole number and stopped there: the figures are a
    // floor, not a count, and are never shown as one.
    bool saturated = false;
    // Files the count could not read (their tokens are missing from the figures).
    int unreadableFiles = 0;

    AIUsageTokenUse() = default;
    // Keeps exactly seven days: a shorter list is padded with zeros, a longer one cut.
    AIUsageTokenUse(std::optional<Time> windowStart, int64_t window, Time weekStart, int64_t week,
                    const std::vector<int64_t>& days, std::optional<Time> lastUsed);
    // Built from tokens per minute since 1970 (see the window and bucket rules).
    static AIUsageTokenUse fromMinutes(const std::map<int64_t, int64_t>& minutes, Time weekStart,
                                       const platform::Calendar& calendar);
    static AIUsageTokenUse fromMinutes(const std::map<int64_t, int64_t>& minutes, Time weekStart);

    // The start of the calendar week holding `t` (the start of its day without one).
    static Time weekStartFor(Time t, const platform::Calendar& calendar);
    static Time weekStartFor(Time t);
    // Seconds since 1970 of the earlier of the week start and a day before now.
    static double countingStart(Time now, const platform::Calendar& calendar);
    static double countingStart(Time now);
    // `start` lies more than two days after `since`.
    static bool isNewWeek(Time start, Time since) { return start - since > 172800; }

    std::optional<Time> windowEnd() const {
        if (!windowStart) return std::nullopt;
        return *windowStart + windowSeconds;
    }
    bool isEmpty() const { return week == 0 && window == 0; }
    AIUsageTokenUse current(Time now, const platform::Calendar& calendar) const;
    AIUsageTokenUse current(Time now) const;
    std::optional<int> dayIndex(Time t, const platform::Calendar& calendar) const;
    int64_t tokens(Time on, const platform::Calendar& calendar) const;

    friend bool operator==(const AIUsageTokenUse&, const AIUsageTokenUse&) = default;
};

enum class AIUsageSource { live, statusLine, cache, log, none };
std::string_view rawValue(AIUsageSource source);
std::optional<AIUsageSource> aiUsageSourceFromRaw(std::string_view raw);

struct AIUsageReport {
    using Source = AIUsageSource;

    AIUsageTool tool = AIUsageTool::claude;
    std::optional<std::string> plan;
    std::vector<AIUsageLimit> limits;
    std::optional<Time> asOf;
    Source source = Source::none;
    std::optional<std::string> credits;
    std::optional<AIUsageTokenUse> tokens;
    std::optional<Time> lastActive;

    // Limits whose reset time is unknown or still ahead, in order.
    std::vector<AIUsageLimit> currentLimits(Time now) const;
    std::optional<AIUsageLimit> shortLimit(Time now) const;
    std::optional<AIUsageLimit> longLimit(Time now) const;
    std::optional<AIUsageLimit> tightestLimit(Time now) const;
    std::optional<Time> nextChange(Time after) const;
    bool isUpToDate() const;
    std::optional<Time> lastActivity() const;

    friend bool operator==(const AIUsageReport&, const AIUsageReport&) = default;
};

struct AIUsageStatusLineState {
    bool connected = false;
    bool scriptMissing = false;
    std::optional<Time> seen;

    bool isLive() const { return connected && !scriptMissing; }
    friend bool operator==(const AIUsageStatusLineState&, const AIUsageStatusLineState&) = default;
};

struct AIUsageSnapshot {
    bool looked = false;
    std::vector<AIUsageTool> installed;
    std::map<AIUsageTool::Value, AIUsageReport> reports;
    std::set<AIUsageTool::Value> counting;
    std::set<AIUsageTool::Value> counted;
    bool codexChecked = false;
    AIUsageStatusLineState claudeStatusLine;

    bool isCountingClaude() const { return counting.count(AIUsageTool::claude) > 0; }
    bool hasCountedClaude() const { return counted.count(AIUsageTool::claude) > 0; }
    const AIUsageReport* report(AIUsageTool tool) const;
    std::optional<std::pair<AIUsageTool, AIUsageLimit>> tightest(Time now) const;
    std::optional<Time> nextChange(Time after) const;
    std::vector<AIUsageTool> activeTokenTools(Time now) const;

    friend bool operator==(const AIUsageSnapshot&, const AIUsageSnapshot&) = default;
};

}  // namespace orrinvel
