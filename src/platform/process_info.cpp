#include "platform/process_info.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/clock.h"
#include "platform/notifications.h"

namespace platform {
namespace {

std::atomic<bool> lowPowerMode{false};
std::mutex versionLock;
std::string& versionText() {
    static std::string text = "Version 14.5 (Build 23F79)";
    return text;
}

}  // namespace

std::uint64_t ProcessInfo::physicalMemory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

int ProcessInfo::processorCount() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

double ProcessInfo::systemUptime() {
    return uptime();
}

bool ProcessInfo::isLowPowerModeEnabled() {
    return lowPowerMode.load();
}

void ProcessInfo::setLowPowerModeEnabledForTesting(bool enabled) {
    if (lowPowerMode.exchange(enabled) == enabled) return;
    NotificationCenter::defaultCenter().post(powerStateDidChangeNotification);
}

std::string ProcessInfo::operatingSystemVersionString() {
    std::lock_guard guard(versionLock);
    return versionText();
}

void ProcessInfo::setOperatingSystemVersionStringForTesting(std::string text) {
    std::lock_guard guard(versionLock);
    versionText() = std::move(text);
}

ProcessInfo::OperatingSystemVersion ProcessInfo::parseOperatingSystemVersion(std::string_view text) {
    // The first run of digits, then up to two more after dots.
    std::size_t i = text.find_first_of("0123456789");
    int parts[3] = {0, 0, 0};
    for (int k = 0; k < 3 && i < text.size(); ++k) {
        long value = 0;
        std::size_t start = i;
        // Held at a million: no version is that large, and no text overflows it.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            value = std::min(value * 10 + (text[i++] - '0'), 1'000'000L);
        if (i == start) break;
        parts[k] = static_cast<int>(value);
        if (i + 1 >= text.size() || text[i] != '.' || text[i + 1] < '0' || text[i + 1] > '9') break;
        ++i;
    }
    return {parts[0], parts[1], parts[2]};
}

ProcessInfo::OperatingSystemVersion ProcessInfo::operatingSystemVersion() {
    return parseOperatingSystemVersion(operatingSystemVersionString());
}

void ProcessInfo::setOperatingSystemMajorVersionForTesting(int majorVersion) {
    setOperatingSystemVersionStringForTesting("Version " + std::to_string(majorVersion) + ".0 (Build sim)");
}

}  // namespace platform
