#include "kit/services/orrinvel_activity.h"

#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/thread.h"
#include "platform/window_server.h"

namespace orrinvel {

bool ScreenLock::isLocked() {
    auto session = platform::sessionCopyCurrentDictionary();
    if (!session) return false;
    const platform::InfoValue* value =
        platform::infoLookup(*session, platform::kSessionScreenIsLockedKey);
    if (!value) return false;
    return value->boolValue().value_or(false);
}

ActivityTimer& ActivityTimer::operator=(ActivityTimer&& other) noexcept {
    if (this != &other) {
        invalidate();
        timer_ = std::move(other.timer_);
    }
    return *this;
}

void ActivityTimer::invalidate() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

std::string_view pauseName(OrrinvelActivity::Pause pause) {
    switch (pause) {
        case OrrinvelActivity::Pause::asleep:
            return "asleep";
        case OrrinvelActivity::Pause::displaysAsleep:
            return "displaysAsleep";
        case OrrinvelActivity::Pause::away:
            return "away";
        case OrrinvelActivity::Pause::locked:
            return "locked";
    }
    return "";
}

OrrinvelActivity::OrrinvelActivity(Sources sources) : sources_(std::move(sources)) {
    if (!sources_.workspace) sources_.workspace = &platform::WorkspaceNotificationCenter::shared();
    if (!sources_.distributed)
        sources_.distributed = &platform::DistributedNotificationCenter::defaultCenter();
    if (!sources_.isLocked) sources_.isLocked = [] { return ScreenLock::isLocked(); };
}

std::shared_ptr<OrrinvelActivity> OrrinvelActivity::make(Sources sources) {
    std::shared_ptr<OrrinvelActivity> activity(new OrrinvelActivity(std::move(sources)));
    if (activity->sources_.isLocked()) activity->pauses_.insert(Pause::locked);
    activity->observe();
    return activity;
}

std::shared_ptr<OrrinvelActivity> OrrinvelActivity::make() {
    return make(Sources{});
}

OrrinvelActivity& OrrinvelActivity::shared() {
    return *sharedPointer();
}

std::shared_ptr<OrrinvelActivity> OrrinvelActivity::sharedPointer() {
    // Made once (a function-local static is the one-time initialiser) and never
    // released: it must outlive the notification centres it observes.
    static const auto* instance = new std::shared_ptr<OrrinvelActivity>(make());
    return *instance;
}

OrrinvelActivity::~OrrinvelActivity() {
    for (auto& [centre, token] : observers_) centre->removeObserver(token);
}

void OrrinvelActivity::observe() {
    std::weak_ptr<OrrinvelActivity> weak = weak_from_this();
    auto add = [&](platform::NotificationCenter* centre, std::string_view name,
                   std::function<void(OrrinvelActivity&)> act) {
        auto token =
            centre->addObserver(name, std::nullopt, platform::mainQueue(),
                                [weak, act = std::move(act)](const platform::Notification&) {
                                    if (auto self = weak.lock()) act(*self);
                                });
        observers_.emplace_back(centre, token);
    };
    using platform::NSWorkspaceWillSleepNotification, platform::NSWorkspaceDidWakeNotification;
    add(sources_.workspace, NSWorkspaceWillSleepNotification,
        [](auto& a) { a.pause(Pause::asleep); });
    add(sources_.workspace, NSWorkspaceDidWakeNotification,
        [](auto& a) { a.resume(Pause::asleep); });
    add(sources_.workspace, platform::NSWorkspaceScreensDidSleepNotification,
        [](auto& a) { a.pause(Pause::displaysAsleep); });
    add(sources_.workspace, platform::NSWorkspaceScreensDidWakeNotification,
        [](auto& a) { a.resume(Pause::displaysAsleep); });
    add(sources_.workspace, platform::NSWorkspaceSessionDidResignActiveNotification,
        [](auto& a) { a.pause(Pause::away); });
    add(sources_.workspace, platform::NSWorkspaceSessionDidBecomeActiveNotification,
        [](auto& a) { a.resume(Pause::away); });
    add(sources_.distributed, screenLockedNotification, [](auto& a) { a.lockNoticeArrived(true); });
    add(sources_.distributed, screenUnlockedNotification,
        [](auto& a) { a.lockNoticeArrived(false); });
}

void OrrinvelActivity::lockNoticeArrived(bool saysLocked) {
    // Anyone may post the notice; the session says what is true.
    bool locked = sources_.isLocked();
    if (locked != saysLocked) return;
    if (locked)
        pause(Pause::locked);
    else
        resume(Pause::locked);
}

void OrrinvelActivity::onWake(std::function<void()> handler) {
    platform::assertMainThread();
    wakeHandlers_.push_back(std::move(handler));
}

void OrrinvelActivity::onPause(std::function<void()> handler) {
    platform::assertMainThread();
    pauseHandlers_.push_back(std::move(handler));
}

void OrrinvelActivity::pause(Pause reason) {
    platform::assertMainThread();
    bool wasActive = pauses_.empty();
    pauses_.insert(reason);
    if (!wasActive) return;
    // The list as it was: a handler added meanwhile first runs at the next transition.
    auto handlers = pauseHandlers_;
    for (auto& h : handlers) h();
}

void OrrinvelActivity::resume(Pause reason) {
    platform::assertMainThread();
    if (pauses_.erase(reason) == 0) return;
    if (!pauses_.empty()) return;
    auto handlers = wakeHandlers_;
    for (auto& h : handlers) h();
}

void OrrinvelActivity::runUnlessPaused(const OrrinvelActivity& tracker,
                                       const std::function<void()>& action) {
    platform::assertMainThread();
    if (tracker.isActive()) action();
}

ActivityTimer OrrinvelActivity::repeatingTimer(double interval, std::optional<double> tolerance,
                                               std::function<void()> body,
                                               std::shared_ptr<OrrinvelActivity> tracker) {
    if (!tracker) tracker = sharedPointer();
    std::weak_ptr<OrrinvelActivity> weak = tracker;
    auto tick = [weak, body = std::move(body)] {
        if (auto t = weak.lock(); t && t->isActive()) body();
    };
    auto handler = [tick](platform::Timer&) {
        if (platform::isMainThread())
            tick();
        else
            platform::mainQueue().async(tick);
    };
    auto& loop = platform::RunLoop::current();
    return ActivityTimer(loop.addTimer(platform::mediaTime() + interval, interval,
                                       std::move(handler), tolerance.value_or(0.2 * interval),
                                       platform::RunLoopMode::defaultMode));
}

}  // namespace orrinvel
