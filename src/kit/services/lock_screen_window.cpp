#include "kit/services/lock_screen_window.h"

#include "kit/services/orrinvel_activity.h"
#include "platform/window_server.h"

namespace orrinvel {

std::optional<SkyLightFunctions> SkyLightFunctions::load() { return std::nullopt; }

std::shared_ptr<LockScreenSpace> LockScreenSpace::make(SkyLightFunctions functions) {
    auto s = std::make_shared<LockScreenSpace>();
    s->functions = std::move(functions);
    s->connection = s->functions.mainConnectionID();
    s->space = s->functions.spaceCreate(s->connection, 1, 0);
    s->functions.setAbsoluteLevel(s->connection, s->space, absoluteLevel);
    s->functions.showSpaces(s->connection, {s->space});
    return s;
}

LockScreenSpaces& LockScreenSpaces::shared() {
    static LockScreenSpaces spaces(SkyLightFunctions::load());
    return spaces;
}

std::shared_ptr<LockScreenSpace> LockScreenSpaces::space() {
    if (!space_ && functions_) space_ = LockScreenSpace::make(*functions_);
    return space_;
}

std::int32_t LockScreenWindow::lockScreenLevel() {
    // The platform has no separate shielding level: the login shield sits at the maximum level.
    static const std::int32_t level = platform::windowLevelForKey(platform::WindowLevelKey::maximum) + 1;
    return level;
}

PanelWindowSettings LockScreenWindow::settingsFor(platform::Rect frame) {
    return {.contentRect = frame,
            .movable = false,
            .level = lockScreenLevel(),
            .collectionBehavior = 1 + 16 + 64 + 256,
            .animationBehavior = 2,
            .ignoresMouseEvents = true,
            .acceptsMouseMovedEvents = true,
            .canBecomeVisibleWithoutLogin = true};
}

std::unique_ptr<LockScreenWindow> LockScreenWindow::make(platform::Rect frame, const PanelFactory& factory,
                                                         Options options) {
    auto panel = factory ? factory(settingsFor(frame)) : nullptr;
    if (!panel) return nullptr;
    return std::unique_ptr<LockScreenWindow>(new LockScreenWindow(std::move(panel), std::move(options)));
}

std::unique_ptr<LockScreenWindow> LockScreenWindow::make(platform::Rect frame, const PanelFactory& factory) {
    return make(frame, factory, Options{});
}

bool LockScreenWindow::show(platform::Rect frame, bool evenIfNotOnLockScreen) {
    bool locked = options_.isLocked ? options_.isLocked() : ScreenLock::isLocked();
    std::shared_ptr<LockScreenSpace> space = locked ? spaces().space() : nullptr;
    if (!space && !evenIfNotOnLockScreen) return false;
    panel_->setFrame(frame);
    panel_->orderFrontRegardless();
    if (space && !isOnLockScreen_) {
        space->functions.addWindowsAndRemoveFromSpaces(space->connection, space->space, {panel_->windowNumber()}, 7);
        isOnLockScreen_ = true;
        shownIn_ = space;
    }
    return isOnLockScreen_;
}

void LockScreenWindow::hide() {
    if (isOnLockScreen_ && shownIn_)
        shownIn_->functions.removeWindowsFromSpaces(shownIn_->connection, {panel_->windowNumber()}, {shownIn_->space});
    isOnLockScreen_ = false;
    shownIn_.reset();
    panel_->orderOut();
}

}  // namespace orrinvel
