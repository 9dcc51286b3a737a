#pragma once
// What a view shows for one AI tool: its plan, up to two rows (the short and the long
// window, or one fallback row) and a freshness note, plus every user-facing text of AI
// usage. Pure: given a snapshot and now it returns values; any thread. Texts are fixed
// English; times, dates and numbers follow the user's calendar and locale.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/aiusage/ai_usage_model.h"

namespace orrinvel {

struct AIUsageWords {
    static std::string percent(double used);
    static std::string duration(double seconds);
    static std::string resetCaption(std::optional<Time> resetsAt, Time now, bool approximate);
    static std::string resetTime(std::optional<Time> date, Time now);
    static std::string compactCount(int64_t count);
    static std::string age(Time asOf, Time now);
};

struct AIUsageToolSummary {
    struct Row {
        enum class Window { shortWindow, longWindow, other };

        Window window = Window::other;
        std::string title;
        std::string value;
        std::optional<double> fraction;
        std::optional<AIUsageLevel> level;
        std::optional<Time> resetsAt;
        std::string caption;

        // The figure and its unit ("42", "%"), ("12K", " tokens"), ("–", "").
        std::pair<std::string, std::string> valueParts() const;
        friend bool operator==(const Row&, const Row&) = default;
    };

    AIUsageTool tool = AIUsageTool::claude;
    std::optional<std::string> plan;
    std::vector<Row> rows;
    std::optional<std::string> freshness;

    // The row with the greatest fraction (the earliest of equal ones).
    std::optional<Row> topRow() const;
    bool hasFigures() const;
    static std::optional<AIUsageToolSummary> headline(const std::vector<AIUsageToolSummary>& all);
    static std::vector<AIUsageTool> shownTools(const std::vector<AIUsageTool>& order,
                                               const AIUsageSnapshot& snapshot);

    friend bool operator==(const AIUsageToolSummary&, const AIUsageToolSummary&) = default;
};

AIUsageToolSummary buildToolSummary(AIUsageTool tool, const AIUsageSnapshot& snapshot, Time now);

}  // namespace orrinvel
