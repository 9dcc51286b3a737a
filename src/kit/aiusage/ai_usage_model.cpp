#include "kit/aiusage/ai_usage_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orrinvel {

namespace {

struct ToolRow {
    std::string_view raw, title, shortTitle, symbol;
};

constexpr ToolRow kTools[] = {
    {"claude", "Claude Code", "Claude", "asterisk"},
    {"codex", "Codex", "Codex", "terminal.fill"},
    {"gemini", "Gemini CLI", "Gemini", "sparkle"},
    {"opencode", "OpenCode", "OpenCode", "curlybraces"},
    {"copilot", "Copilot CLI", "Copilot", "airplane"},
    {"droid", "Droid", "Droid", "cpu"},
};

int64_t minuteOf(Time wall) { return static_cast<int64_t>(unixSeconds(wall) / 60); }

}  // namespace

std::optional<AIUsageTool> AIUsageTool::fromRaw(std::string_view raw) {
    for (int i = 0; i < 6; ++i)
        if (kTools[i].raw == raw) return AIUsageTool(static_cast<Value>(i));
    return std::nullopt;
}

const std::vector<AIUsageTool>& AIUsageTool::allCases() {
    static const std::vector<AIUsageTool> all{claude, codex, gemini, opencode, copilot, droid};
    return all;
}

const std::vector<AIUsageTool>& AIUsageTool::tokenOnly() {
    static const std::vector<AIUsageTool> list = [] {
        std::vector<AIUsageTool> out;
        for (AIUsageTool t : allCases())
            if (!t.hasLimits()) out.push_back(t);
        return out;
    }();
    return list;
}

std::string_view AIUsageTool::rawValue() const { return kTools[value_].raw; }
std::string_view AIUsageTool::title() const { return kTools[value_].title; }
std::string_view AIUsageTool::shortTitle() const { return kTools[value_].shortTitle; }
std::string_view AIUsageTool::symbolName() const { return kTools[value_].symbol; }

std::optional<AIUsageLevel> aiUsageLevelFromRaw(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<AIUsageLevel>(raw);
}

AIUsageLevel aiUsageLevel(double used) {
    double rounded = std::round(used);
    if (rounded < 70) return AIUsageLevel::plenty;
    if (rounded < 90) return AIUsageLevel::low;
    return AIUsageLevel::nearlyGone;
}

std::string AIUsageLimit::windowName() const {
    if (name) return *name;
    if (!windowMinutes) return "Usage";
    int m = *windowMinutes;
    if (m == 300) return "5 hours";
    if (m == 1440) return "24 hours";
    if (m == 10080) return "This week";
    if (m % 1440 == 0) return std::to_string(m / 1440) + " days";
    if (m == 60) return "1 hour";
    if (m % 60 == 0) return std::to_string(m / 60) + " hours";
    return std::to_string(m) + " minutes";
}

AIUsageTokenUse::AIUsageTokenUse(std::optional<Time> windowStart, int64_t window, Time weekStart,
                                 int64_t week, const std::vector<int64_t>& days,
                                 std::optional<Time> lastUsed)
    : windowStart(windowStart), window(window), weekStart(weekStart), week(week),
      lastUsed(lastUsed) {
    for (size_t i = 0; i < 7 && i < days.size(); ++i) this->days[i] = days[i];
}

Time AIUsageTokenUse::weekStartFor(Time t, const platform::Calendar& calendar) {
    int back = (calendar.weekday(t) - calendar.firstWeekday() + 7) % 7;
    auto start = calendar.startOfDay(platform::Calendar::addingDays(calendar.day(t), -back));
    return start ? *start : calendar.startOfDay(t);
}

Time AIUsageTokenUse::weekStartFor(Time t) { return weekStartFor(t, platform::Calendar::current()); }

double AIUsageTokenUse::countingStart(Time now, const platform::Calendar& calendar) {
    return unixSeconds(std::min(weekStartFor(now, calendar), now - 86400));
}

double AIUsageTokenUse::countingStart(Time now) {
    return countingStart(now, platform::Calendar::current());
}

AIUsageTokenUse AIUsageTokenUse::fromMinutes(const std::map<int64_t, int64_t>& minutes,
                                             Time weekStart, const platform::Calendar& calendar) {
    AIUsageTokenUse use;
    use.weekStart = weekStart;
    int64_t weekMinute = minuteOf(weekStart);
    std::array<int64_t, 8> bounds{};
    platform::CivilDate firstDay = calendar.day(weekStart);
    for (int i = 0; i < 8; ++i) {
        auto start = calendar.startOfDay(platform::Calendar::addingDays(firstDay, i));
        bounds[i] = start ? minuteOf(*start) : std::numeric_limits<int64_t>::max();
    }
    std::optional<int64_t> windowMinute;
    int64_t windowSum = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    auto add = [&use](int64_t a, int64_t b) {
        int64_t r;
        if (!__builtin_add_overflow(a, b, &r) && r != kMax) return r;
        use.saturated = true;
        return kMax;
    };
    for (const auto& [m, c] : minutes) {
        if (c <= 0) continue;
        if (c == kMax) use.saturated = true;
        if (m >= weekMinute) use.week = add(use.week, c);
        if (m >= bounds[0] && m < bounds[7]) {
            for (int i = 0; i < 7; ++i)
                if (bounds[i] <= m && m < bounds[i + 1]) {
                    use.days[i] = add(use.days[i], c);
                    break;
                }
        }
        if (windowMinute && m < *windowMinute + 300) {
            windowSum = add(windowSum, c);
        } else {
            windowMinute = m;
            windowSum = c;
        }
        use.lastUsed = wallFromUnix(static_cast<double>(m) * 60);
    }
    if (windowMinute) {
        use.windowStart = wallFromUnix(static_cast<double>(*windowMinute) * 60);
        use.window = windowSum;
    }
    return use;
}

AIUsageTokenUse AIUsageTokenUse::fromMinutes(const std::map<int64_t, int64_t>& minutes,
                                             Time weekStart) {
    return fromMinutes(minutes, weekStart, platform::Calendar::current());
}

AIUsageTokenUse AIUsageTokenUse::current(Time now, const platform::Calendar& calendar) const {
    AIUsageTokenUse use = *this;
    if (use.windowStart && *use.windowStart + windowSeconds <= now) {
        use.windowStart.reset();
        use.window = 0;
    }
    Time start = weekStartFor(now, calendar);
    if (isNewWeek(start, use.weekStart)) {
        use.weekStart = start;
        use.week = 0;
        use.days = {};
    }
    return use;
}

AIUsageTokenUse AIUsageTokenUse::current(Time now) const {
    return current(now, platform::Calendar::current());
}

std::optional<int> AIUsageTokenUse::dayIndex(Time t, const platform::Calendar& calendar) const {
    int64_t n = platform::Calendar::daysBetween(calendar.day(weekStart), calendar.day(t));
    if (n < 0 || n > 6) return std::nullopt;
    return static_cast<int>(n);
}

int64_t AIUsageTokenUse::tokens(Time on, const platform::Calendar& calendar) const {
    auto i = dayIndex(on, calendar);
    return i ? days[*i] : 0;
}

namespace {
constexpr std::string_view kSources[] = {"live", "statusLine", "cache", "log", "none"};
}

std::string_view rawValue(AIUsageSource source) { return kSources[static_cast<int>(source)]; }

std::optional<AIUsageSource> aiUsageSourceFromRaw(std::string_view raw) {
    for (int i = 0; i < 5; ++i)
        if (kSources[i] == raw) return static_cast<AIUsageSource>(i);
    return std::nullopt;
}

std::vector<AIUsageLimit> AIUsageReport::currentLimits(Time now) const {
    std::vector<AIUsageLimit> out;
    for (const auto& l : limits)
        if (!l.resetsAt || *l.resetsAt > now) out.push_back(l);
    return out;
}

std::optional<AIUsageLimit> AIUsageReport::shortLimit(Time now) const {
    for (const auto& l : currentLimits(now))
        if (l.isShortWindow()) return l;
    return std::nullopt;
}

std::optional<AIUsageLimit> AIUsageReport::longLimit(Time now) const {
    std::optional<AIUsageLimit> greatest;
    for (const auto& l : currentLimits(now)) {
        if (!l.isLongWindow()) continue;
        if (!l.name) return l;
        if (!greatest || l.used > greatest->used) greatest = l;
    }
    return greatest;
}

std::optional<AIUsageLimit> AIUsageReport::tightestLimit(Time now) const {
    std::optional<AIUsageLimit> greatest;
    for (const auto& l : currentLimits(now))
        if (!l.notStarted && (!greatest || l.used > greatest->used)) greatest = l;
    return greatest;
}

std::optional<Time> AIUsageReport::nextChange(Time after) const {
    std::optional<Time> best;
    auto consider = [&](std::optional<Time> t) {
        if (t && *t > after && (!best || *t < *best)) best = t;
    };
    for (const auto& l : limits) consider(l.resetsAt);
    if (tokens) consider(tokens->windowEnd());
    return best;
}

bool AIUsageReport::isUpToDate() const {
    if (!asOf) return false;
    if (!tokens || !tokens->lastUsed) return true;
    return *asOf >= *tokens->lastUsed - 120;
}

std::optional<Time> AIUsageReport::lastActivity() const {
    if (tokens && tokens->lastUsed) return tokens->lastUsed;
    return lastActive;
}

const AIUsageReport* AIUsageSnapshot::report(AIUsageTool tool) const {
    auto it = reports.find(tool);
    return it == reports.end() ? nullptr : &it->second;
}

std::optional<std::pair<AIUsageTool, AIUsageLimit>> AIUsageSnapshot::tightest(Time now) const {
    std::optional<std::pair<AIUsageTool, AIUsageLimit>> best;
    for (AIUsageTool tool : installed) {
        const AIUsageReport* r = report(tool);
        if (!r) continue;
        auto limit = r->tightestLimit(now);
        if (limit && (!best || limit->used > best->second.used)) best.emplace(tool, *limit);
    }
    return best;
}

std::optional<Time> AIUsageSnapshot::nextChange(Time after) const {
    std::optional<Time> best;
    for (AIUsageTool tool : installed) {
        const AIUsageReport* r = report(tool);
        if (!r) continue;
        auto t = r->nextChange(after);
        if (t && (!best || *t < *best)) best = t;
    }
    return best;
}

std::vector<AIUsageTool> AIUsageSnapshot::activeTokenTools(Time now) const {
    std::vector<AIUsageTool> out;
    auto calendar = platform::Calendar::current();
    for (AIUsageTool tool : installed) {
        if (tool.hasLimits()) continue;
        const AIUsageReport* r = report(tool);
        if (!r || !r->tokens) continue;
        auto use = r->tokens->current(now, calendar);
        if (use.week != 0 || use.window != 0) out.push_back(tool);
    }
    return out;
}

}  // namespace orrinvel
