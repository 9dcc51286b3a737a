#include "app/system_watch.h"

#include <string_view>

#include "desktop/other_domain.h"
#include "kit/services/accessibility_access.h"
#include "kit/services/orrinvel_activity.h"
#include "platform/dispatch.h"
#include "platform/window_server.h"

namespace kesta {

namespace {

constexpr std::string_view kWindowManagerDomain = "com.apple.WindowManager";
constexpr std::string_view kStageManagerKey = "GloballyEnabled";

}  // namespace

std::shared_ptr<KestaSystemWatch> KestaSystemWatch::make() {
    return make(Centers{});
}

std::shared_ptr<KestaSystemWatch> KestaSystemWatch::make(Centers centers) {
    return std::shared_ptr<KestaSystemWatch>(new KestaSystemWatch(centers));
}

KestaSystemWatch::KestaSystemWatch(Centers centers) : centers_(centers) {
    if (!centers_.distributed)
        centers_.distributed = &platform::DistributedNotificationCenter::defaultCenter();
    if (!centers_.workspace) centers_.workspace = &platform::WorkspaceNotificationCenter::shared();
    hasAccessibility_ = orrinvel::AccessibilityAccess::isTrusted();
    stageManagerOn_ = stageManagerFlag();
    screenLocked_ = sessionScreenLocked();
}

KestaSystemWatch::~KestaSystemWatch() {
    stop();
}

void KestaSystemWatch::startSystemWatch() {
    if (isObserving()) return;
    std::weak_ptr<KestaSystemWatch> weak = weak_from_this();
    auto observe = [&](platform::NotificationCenter* center, std::string_view name,
                       std::function<void(KestaSystemWatch&)> effect) {
        auto token =
            center->addObserver(name, std::nullopt, platform::mainQueue(),
                                [weak, effect = std::move(effect)](const platform::Notification&) {
                                    if (auto self = weak.lock()) self->apply(effect);
                                });
        if (token.isValid()) observers_.emplace_back(center, token);
    };
    auto set = [](bool KestaSystemWatch::*flag, bool value) {
        return [flag, value](KestaSystemWatch& w) { w.*flag = value; };
    };
    auto recheckNow = [](KestaSystemWatch& w) { w.recheck(); };

    auto* distributed = centers_.distributed;
    observe(distributed, orrinvel::OrrinvelActivity::screenLockedNotification,
            set(&KestaSystemWatch::screenLocked_, true));
    observe(distributed, orrinvel::OrrinvelActivity::screenUnlockedNotification,
            set(&KestaSystemWatch::screenLocked_, false));
    observe(distributed, orrinvel::AccessibilityAccess::changedNotification(),
            [weak](KestaSystemWatch&) {
                platform::mainQueue().asyncAfter(accessibilityRecheckDelay, [weak] {
                    if (auto self = weak.lock()) self->recheck();
                });
            });
    auto* workspace = centers_.workspace;
    observe(workspace, platform::NSWorkspaceScreensDidSleepNotification,
            set(&KestaSystemWatch::screensAsleep_, true));
    observe(workspace, platform::NSWorkspaceScreensDidWakeNotification,
            set(&KestaSystemWatch::screensAsleep_, false));
    observe(workspace, platform::NSWorkspaceSessionDidResignActiveNotification,
            set(&KestaSystemWatch::sessionInactive_, true));
    observe(workspace, platform::NSWorkspaceSessionDidBecomeActiveNotification,
            set(&KestaSystemWatch::sessionInactive_, false));
    observe(workspace, platform::NSWorkspaceDidActivateApplicationNotification, recheckNow);
    observe(workspace, platform::NSWorkspaceActiveSpaceDidChangeNotification, recheckNow);
}

void KestaSystemWatch::stop() {
    for (auto& [center, token] : observers_) center->removeObserver(token);
    observers_.clear();
}

void KestaSystemWatch::apply(const std::function<void(KestaSystemWatch&)>& effect) {
    const bool locked = screenLocked_, asleep = screensAsleep_, inactive = sessionInactive_;
    effect(*this);
    const bool changed =
        locked != screenLocked_ || asleep != screensAsleep_ || inactive != sessionInactive_;
    if (changed && onChange) onChange();
}

void KestaSystemWatch::recheck() {
    const bool trusted = orrinvel::AccessibilityAccess::isTrusted();
    const bool stageManager = stageManagerFlag();
    if (trusted == hasAccessibility_ && stageManager == stageManagerOn_) return;
    hasAccessibility_ = trusted;
    stageManagerOn_ = stageManager;
    if (onChange) onChange();
}

bool KestaSystemWatch::stageManagerFlag() {
    auto domain = currentOtherDomain(kWindowManagerDomain);
    if (!domain) return false;
    return domain->boolValue(kStageManagerKey).value_or(false);
}

bool KestaSystemWatch::sessionScreenLocked() {
    return screenLockedIn(platform::sessionCopyCurrentDictionary());
}

bool KestaSystemWatch::screenLockedIn(const std::optional<platform::InfoDictionary>& session) {
    if (!session) return false;
    const platform::InfoValue* value =
        platform::infoLookup(*session, platform::kSessionScreenIsLockedKey);
    if (!value) return false;
    if (auto b = value->boolValue()) return *b;
    if (std::holds_alternative<std::int64_t>(value->value))
        return std::get<std::int64_t>(value->value) != 0;
    return false;
}

}  // namespace kesta
