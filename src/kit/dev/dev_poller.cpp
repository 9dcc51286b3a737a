#include "kit/dev/dev_poller.h"

#include "platform/clock.h"
#include "platform/thread.h"

namespace orrinvel {

DevPoller::DevPoller(std::function<void()> w, double i, std::shared_ptr<OrrinvelActivity> activity)
    : interval(i),
      work(std::move(w)),
      activity_(activity ? std::move(activity) : OrrinvelActivity::sharedPointer()) {}

std::shared_ptr<DevPoller> DevPoller::make(std::function<void()> work, double interval,
                                           std::shared_ptr<OrrinvelActivity> activity) {
    std::shared_ptr<DevPoller> poller(
        new DevPoller(std::move(work), interval, std::move(activity)));
    std::weak_ptr<DevPoller> weak = poller;
    poller->activity_->onWake([weak] {
        if (auto self = weak.lock()) self->lookIfDue();
    });
    return poller;
}

DevPoller::~DevPoller() {
    stopTimer();
}

void DevPoller::setDemand(const std::string& key, bool active) {
    platform::assertMainThread();
    bool wasEmpty = keys_.empty();
    if (active) {
        if (!keys_.insert(key).second) return;
        if (wasEmpty) {
            lookIfDue();
            schedule();
        }
    } else {
        if (keys_.erase(key) == 0) return;
        if (keys_.empty()) schedule();
    }
}

void DevPoller::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void DevPoller::schedule() {
    platform::assertMainThread();
    stopTimer();
    if (keys_.empty()) return;
    std::weak_ptr<DevPoller> weak = weak_from_this();
    timer_ = platform::RunLoop::main().addTimer(
        platform::mediaTime() + interval, interval,
        [weak](platform::Timer&) {
            auto self = weak.lock();
            if (!self) return;
            OrrinvelActivity::runUnlessPaused(*self->activity_, [&] { self->lookNow(); });
        },
        0.2 * interval, platform::RunLoopMode::commonModes);
}

void DevPoller::lookIfDue() {
    platform::assertMainThread();
    if (keys_.empty() || !activity_->isActive()) return;
    if (lastLook && platform::wallTime() - *lastLook < 0.8 * interval) return;
    lookNow();
}

void DevPoller::lookNow() {
    lastLook = platform::wallTime();
    if (work) work();
}

}  // namespace orrinvel
