#include "platform/process_info.h"

#include <unistd.h>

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

}  // namespace platform
