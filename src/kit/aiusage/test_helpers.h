#pragma once
// Small helpers of the AI-usage tests: times from texts, files in a temporary home.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/aiusage/ai_usage_model.h"
#include "platform/internet_date.h"

namespace orrinvel::testing {

inline Time at(const std::string& iso) {
    auto t = platform::parseInternetDateTime(iso);
    EXPECT_TRUE(t.has_value()) << iso;
    return t.value_or(0);
}

inline AIUsageReport reportFor(AIUsageTool tool) {
    AIUsageReport report;
    report.tool = tool;
    return report;
}

inline platform::Calendar calendarIn(const std::string& zone, int firstWeekday = 1) {
    return platform::Calendar::create(zone, "en_US", firstWeekday).value();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline void appendFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// Sets a file's modification time to a wall time.
inline void setModified(const std::filesystem::path& path, Time wall) {
    double unix = unixSeconds(wall);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unix);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace orrinvel::testing
