#pragma once
// Small helpers of the AI-usage tests: times from texts, files in a temporary home.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

// What a broken or hostile home can hold where another program's file is expected.
struct HostilePlace {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

inline const std::vector<HostilePlace>& hostilePlaces() {
    namespace fs = std::filesystem;
    static const std::vector<HostilePlace> all = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"socket",
         [](const fs::path& p) {
             int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
         }},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"symlink loop",
         [](const fs::path& p) {
             fs::create_symlink(p.string() + ".b", p);
             fs::create_symlink(p, p.string() + ".b");
         }},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary); }},
        {"huge sparse",
         [](const fs::path& p) {
             int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
             ::close(fd);
         }},
    };
    return all;
}

// Clears what a hostile place left at `p`.
inline void removePlace(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::remove(p.string() + ".b", ec);
    std::filesystem::remove_all(p, ec);
}

}  // namespace orrinvel::testing
