#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Media time of the virtual clock starts here so that 0 never means "now".
constexpr double kVirtualMediaStart = 1000.0;

std::atomic<bool> gInstalled{false};
std::atomic<double> gMedia{kVirtualMediaStart};
std::atomic<double> gWallStart{VirtualClock::kDefaultWallStart};

std::mutex& observerLock() {
    static std::mutex m;
    return m;
}
std::vector<ClockObserver*>& observers() {
    static std::vector<ClockObserver*> list;
    return list;
}

void notifyObservers() {
    std::lock_guard<std::mutex> guard(observerLock());
    for (ClockObserver* o : observers()) o->clockDidChange();
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double wallTime() {
    if (gInstalled.load()) return gWallStart.load() + (gMedia.load() - kVirtualMediaStart);
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() -
           kReferenceDateUnixOffset;
}

double mediaTime() {
    if (gInstalled.load()) return gMedia.load();
    return steadySeconds();
}

double uptime() {
    if (gInstalled.load()) return gMedia.load();
    using namespace std::chrono;
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void VirtualClock::install(double wallStart) {
    gWallStart.store(wallStart);
    gMedia.store(kVirtualMediaStart);
    gInstalled.store(true);
    notifyObservers();
}

void VirtualClock::uninstall() {
    gInstalled.store(false);
    notifyObservers();
}

bool VirtualClock::isInstalled() { return gInstalled.load(); }

double VirtualClock::elapsed() { return gMedia.load() - kVirtualMediaStart; }

void VirtualClock::setMediaTime(double media) {
    if (media <= gMedia.load()) return;
    gMedia.store(media);
    notifyObservers();
}

void VirtualClock::advanceBy(double seconds) { setMediaTime(gMedia.load() + seconds); }

void VirtualClock::setWallTime(double wall) {
    gWallStart.store(wall - elapsed());
    notifyObservers();
}

void VirtualClock::addObserver(ClockObserver* observer) {
    std::lock_guard<std::mutex> guard(observerLock());
    observers().push_back(observer);
}

void VirtualClock::removeObserver(ClockObserver* observer) {
    std::lock_guard<std::mutex> guard(observerLock());
    auto& list = observers();
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

}  // namespace platform
