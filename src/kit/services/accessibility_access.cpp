#include "kit/services/accessibility_access.h"

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace orrinvel {

bool AccessibilityAccess::isTrusted() {
    return platform::axIsProcessTrusted();
}

bool AccessibilityAccess::requestTrust() {
    return platform::axIsProcessTrustedWithOptions(true);
}

void AccessibilityAccess::openSettings() {
    platform::Workspace::openURL(std::string(settingsURL));
}

std::string_view AccessibilityAccess::changedNotification() {
    return platform::kAXTrustChangedNotification;
}

std::optional<AccessibilityAccess::GrantWatch::Change>
AccessibilityAccess::GrantWatch::Change::fromRaw(std::string_view raw) {
    if (raw == "granted") return granted;
    if (raw == "revoked") return revoked;
    return std::nullopt;
}

std::optional<AccessibilityAccess::GrantWatch::Change> AccessibilityAccess::GrantWatch::update(
    bool now) {
    if (now == isGranted) return std::nullopt;
    isGranted = now;
    return Change::from(now);
}

AccessibilityWatcher::AccessibilityWatcher(Options options)
    : isGranted(*this, false), options_(std::move(options)) {
    if (!options_.check) options_.check = [] { return AccessibilityAccess::isTrusted(); };
    if (!options_.systemCenter)
        options_.systemCenter = &platform::DistributedNotificationCenter::defaultCenter();
    if (!options_.appCenter) options_.appCenter = &platform::NotificationCenter::defaultCenter();
    bool now = options_.check();
    watch_.isGranted = now;
    isGranted.set(now);  // nobody observes yet
}

std::shared_ptr<AccessibilityWatcher> AccessibilityWatcher::make(Options options) {
    return std::shared_ptr<AccessibilityWatcher>(new AccessibilityWatcher(std::move(options)));
}

AccessibilityWatcher& AccessibilityWatcher::shared() {
    // Never released: it must outlive the centres it observes.
    static const auto* instance = new std::shared_ptr<AccessibilityWatcher>(make({}));
    return **instance;
}

AccessibilityWatcher::~AccessibilityWatcher() {
    for (auto& [centre, token] : observers_) centre->removeObserver(token);
    if (poll_) poll_->invalidate();
    for (auto& item : settles_) item->cancel();
}

void AccessibilityWatcher::start() {
    platform::assertMainThread();
    if (watching_) return;
    watching_ = true;
    std::weak_ptr<AccessibilityWatcher> weak = weak_from_this();
    auto onSystem = options_.systemCenter->addObserver(AccessibilityAccess::changedNotification(),
                                                       std::nullopt, platform::mainQueue(),
                                                       [weak](const platform::Notification&) {
                                                           if (auto self = weak.lock())
                                                               self->accessibilityChanged();
                                                       });
    auto onApp = options_.appCenter->addObserver(NSApplicationDidBecomeActiveNotification,
                                                 std::nullopt, platform::mainQueue(),
                                                 [weak](const platform::Notification&) {
                                                     if (auto self = weak.lock()) self->refresh();
                                                 });
    observers_.emplace_back(options_.systemCenter, onSystem);
    observers_.emplace_back(options_.appCenter, onApp);
    refresh();
    updatePolling();
}

void AccessibilityWatcher::stop() {
    platform::assertMainThread();
    if (!watching_) return;
    watching_ = false;
    for (auto& [centre, token] : observers_) centre->removeObserver(token);
    observers_.clear();
    updatePolling();
}

std::optional<AccessibilityAccess::GrantWatch::Change> AccessibilityWatcher::refresh() {
    platform::assertMainThread();
    auto change = watch_.update(options_.check());
    updatePolling();
    if (!change) return std::nullopt;
    bool now = *change == AccessibilityAccess::GrantWatch::Change::granted;
    isGranted.set(now);
    changed.send(now);
    return change;
}

void AccessibilityWatcher::accessibilityChanged() {
    refresh();
    std::erase_if(settles_, [](const auto& item) { return item->isCancelled(); });
    std::weak_ptr<AccessibilityWatcher> weak = weak_from_this();
    for (double delay : options_.settleDelays) {
        auto item = platform::WorkItem::make([weak] {
            if (auto self = weak.lock()) self->refresh();
        });
        settles_.push_back(item);
        platform::mainQueue().asyncAfter(delay, [item] {
            item->perform();
            item->cancel();  // done: the owner may forget it
        });
    }
}

void AccessibilityWatcher::updatePolling() {
    if (watching_ && !watch_.isGranted) {
        if (poll_) return;
        std::weak_ptr<AccessibilityWatcher> weak = weak_from_this();
        poll_ = platform::RunLoop::main().addTimer(
            platform::mediaTime() + options_.pollInterval, options_.pollInterval,
            [weak](platform::Timer&) {
                if (auto self = weak.lock()) self->refresh();
            },
            0.25 * options_.pollInterval, platform::RunLoopMode::commonModes);
        return;
    }
    if (poll_) {
        poll_->invalidate();
        poll_.reset();
    }
}

}  // namespace orrinvel
