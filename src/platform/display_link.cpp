// Display links: a repeating timer at the screen's frame rate, on frame boundaries of
// the media clock.
#include "platform/display_link.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/desktop.h"

namespace platform {

namespace {

constexpr int kFallbackRate = 60;

// Links are made, added and ended on the main thread only.
int gTicking = 0;

// False only for a screen of the desktop whose links never tick.
bool screenTicks(const std::optional<std::int64_t>& displayID) {
    return !displayID || currentDesktop()->displayLinkTicks(*displayID);
}

}  // namespace

std::shared_ptr<DisplayLink> displayLink(const Screen& screen, DisplayLink::Handler handler) {
    return std::shared_ptr<DisplayLink>(new DisplayLink(screen, std::move(handler)));
}

DisplayLink::DisplayLink(const Screen& screen, Handler handler) : handler_(std::move(handler)) {
    const int rate =
        screen.maximumFramesPerSecond >= 1 ? screen.maximumFramesPerSecond : kFallbackRate;
    duration_ = 1.0 / rate;
    if (const InfoValue* n = infoLookup(screen.deviceDescription, kScreenNumberKey))
        displayID_ = n->integerValue();
}

DisplayLink::~DisplayLink() {
    if (timer_) {
        timer_->invalidate();
        --gTicking;
    }
}

int DisplayLink::ticking() {
    return gTicking;
}

void DisplayLink::add(RunLoop& loop, RunLoopMode mode) {
    if (!valid_ || added_) return;
    added_ = true;
    if (!screenTicks(displayID_)) return;
    const double now = mediaTime();
    double first = (std::floor(now / duration_) + 1) * duration_;
    if (first <= now) first += duration_;
    std::weak_ptr<DisplayLink> weak = weak_from_this();
    timer_ = loop.addTimer(
        first, duration_,
        [weak](Timer& timer) {
            if (auto link = weak.lock()) link->tick(timer);
        },
        0, mode);
    ++gTicking;
}

std::optional<double> DisplayLink::nextTargetTimestamp() const {
    if (!timer_ || !timer_->isValid()) return std::nullopt;
    return timer_->fireDate() + duration_;
}

void DisplayLink::invalidate() {
    valid_ = false;
    if (timer_) {
        timer_->invalidate();
        --gTicking;
    }
    timer_.reset();
}

void DisplayLink::tick(Timer& timer) {
    if (!valid_) return;
    // The timer already points at the next frame: that is the one being prepared. A tick
    // that runs late, behind other work of the loop in the same pass, can find that frame
    // gone already: it prepares the first one still ahead, and the next tick comes then
    // rather than straight after this one.
    double target = timer.fireDate();
    if (const double now = mediaTime(); target <= now) {
        target = (std::floor(now / duration_) + 1) * duration_;
        if (target <= now) target += duration_;
        timer.setFireDate(target);
    }
    targetTimestamp_ = target;
    timestamp_ = targetTimestamp_ - duration_;
    auto keep = shared_from_this();  // the handler may let the owner drop the link
    handler_(*this);
}

std::ostream& operator<<(std::ostream& os, const FrameRateRange& r) {
    return os << "FrameRateRange(" << r.minimum << " to " << r.maximum << ", preferring "
              << r.preferred << ")";
}

}  // namespace platform
