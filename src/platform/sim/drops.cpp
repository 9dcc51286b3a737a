// The workspace's reduce-motion setting and drag-and-drop onto other programs' windows.
#include "platform/sim/sim_desktop.h"

namespace platform::sim {

void SimDesktop::setReduceMotion(bool reduce) {
    std::lock_guard<std::mutex> g(mutex_);
    reduceMotion_ = reduce;
}

bool SimDesktop::reducesMotion() const {
    std::lock_guard<std::mutex> g(mutex_);
    return reduceMotion_;
}

void SimDesktop::drop(Point location, std::vector<std::string> urls) {
    std::lock_guard<std::mutex> g(mutex_);
    double top = screens_.empty() ? 0 : screens_.front().frame.maxY();
    Point topLeft{location.x, top - location.y};
    Drop d;
    d.urls = std::move(urls);
    for (WindowID n : serverOrderLocked()) {
        const WindowState& ws = windows_.at(n);
        if (ws.window.pid == ownPid_ || !ws.window.onScreen || ws.window.desktopElement || ws.window.alpha <= 0)
            continue;
        if (!ws.window.bounds.contains(topLeft)) continue;
        d.window = n;
        d.pid = ws.window.pid;
        break;
    }
    drops_.push_back(std::move(d));
}

std::vector<SimDesktop::Drop> SimDesktop::drops() const {
    std::lock_guard<std::mutex> g(mutex_);
    return drops_;
}

}  // namespace platform::sim
