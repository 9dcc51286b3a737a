#include "ui/welcome/kesta_welcome.h"

#include <algorithm>
#include <utility>

#include "app_model/displays.h"
#include "engine/snap_engine.h"
#include "geometry/snap_calculator.h"
#include "geometry/snap_request.h"
#include "kit/services/accessibility_access.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace kesta {

using orrinvel::AccessibilityAccess;

namespace {
std::shared_ptr<KestaWelcome>& sharedWelcome() {
    // Kept for the life of the process.
    static auto* welcome = new std::shared_ptr<KestaWelcome>();
    return *welcome;
}
}  // namespace

KestaWelcome& KestaWelcome::shared() {
    auto& welcome = sharedWelcome();
    if (!welcome) welcome = make({});
    return *welcome;
}

std::shared_ptr<KestaWelcome> KestaWelcome::makeShared(Options options) {
    sharedWelcome() = make(std::move(options));
    return sharedWelcome();
}

std::shared_ptr<KestaWelcome> KestaWelcome::make(Options options) {
    return std::shared_ptr<KestaWelcome>(new KestaWelcome(std::move(options)));
}

KestaWelcome::KestaWelcome(Options options)
    : accessibilityAllowed(*this, AccessibilityAccess::isTrusted()),
      controller_(options.controller ? *options.controller : KestaController::shared()),
      macTiling_(options.macTiling ? *options.macTiling : KestaMacTiling::shared()),
      window_(std::move(options.window)),
      guide_(std::move(options.guide)),
      relaunch_(std::move(options.relaunch)) {}

KestaWelcome::~KestaWelcome() {
    if (poll_) poll_->invalidate();
}

void KestaWelcome::setWindowHost(std::shared_ptr<KestaWelcomeWindowHost> window) {
    window_ = std::move(window);
}
void KestaWelcome::setGuide(std::shared_ptr<KestaWelcomeGuide> guide) {
    guide_ = std::move(guide);
}
void KestaWelcome::setRelaunch(std::shared_ptr<KestaWelcomeRelaunch> relaunch) {
    relaunch_ = std::move(relaunch);
}

const std::vector<KestaWelcomeStep>& KestaWelcome::visibleSteps() {
    static const std::vector<KestaWelcomeStep> steps(KestaWelcomeStep::allCases().begin(),
                                                     KestaWelcomeStep::allCases().end());
    return steps;
}

template <class T>
void KestaWelcome::setAnimated(platform::Published<T>& field, T value) {
    changeAnimation_ = house::OrrinvelMotion::standard();
    field.set(std::move(value));
    changeAnimation_.reset();
}

// Launch

void KestaWelcome::openWelcomeAtLaunch(bool wantsWelcome) {
    platform::assertMainThread();
    std::weak_ptr<KestaWelcome> weak = weak_from_this();
    if (auto saved = relaunch_ ? relaunch_->reopenWelcomeStep() : std::nullopt) {
        // Resumes whatever the finished flag says: a welcome reopened from the settings and
        // interrupted by the grant comes back too.
        platform::mainQueue().async([weak, step = *saved] {
            auto self = weak.lock();
            if (!self || self->isShowing.get()) return;
            self->startWelcome();
            self->goToStep(step, StepDirection::forward);
            if (self->window_) self->window_->showWelcomeWindow();
        });
        return;
    }
    if (wantsWelcome && !controller_.preferences().welcomeFinished()) {
        platform::mainQueue().asyncAfter(launchDelay, [weak] {
            auto self = weak.lock();
            if (!self || self->controller_.preferences().welcomeFinished() || self->isShowing.get())
                return;
            self->startWelcome();
            if (self->window_) self->window_->showWelcomeWindow();
        });
        return;
    }
    setUpLoginItemIfNeeded();
}

void KestaWelcome::setUpLoginItemIfNeeded() {
    auto& preferences = controller_.preferences();
    if (preferences.defaults().boolValue(PreferenceKey::loginItemSetUp).value_or(false)) return;
    preferences.setUpLoginItemOnce();
    announceControllerChange();
}

void KestaWelcome::announceControllerChange() {
    // The login item and the finished flag live outside the state; storing the state again
    // announces the controller's change to every observer.
    controller_.state.set(controller_.state.get());
}

// The flow

void KestaWelcome::refreshMacTilingState() {
    controller_.recheck();
}

bool KestaWelcome::savedTilingRecord() const {
    return macTiling_.saved().has_value();
}

void KestaWelcome::startWelcome() {
    platform::assertMainThread();
    refreshMacTilingState();
    accessibilityAllowed.set(AccessibilityAccess::isTrusted());
    waitingForAccessibility.set(false);
    tryPhase.set(TryPhase::waiting());
    handsOverTiling.set(controller_.preferences().macTilingHandover() || !savedTilingRecord());
    goToStep(visibleSteps().front(), StepDirection::forward);
    isShowing.set(true);
    controller_.engine().setShortcutFilter(welcomeShortcutFilter());
}

void KestaWelcome::goToStep(KestaWelcomeStep target, StepDirection direction) {
    platform::assertMainThread();
    stopPoll();
    closeGuide();
    waitingForAccessibility.set(false);
    switch (target) {
        case KestaWelcomeStep::access:
            accessibilityAllowed.set(AccessibilityAccess::isTrusted());
            break;
        case KestaWelcomeStep::macTiling:
            refreshMacTilingState();
            break;
        case KestaWelcomeStep::tryIt:
            tryPhase.set(TryPhase::waiting());
            break;
        default:
            break;
    }
    forward.set(direction == StepDirection::forward);
    setAnimated(step, target);
    if (target == KestaWelcomeStep::access) startAccessPoll();
}

void KestaWelcome::continueStep() {
    const KestaWelcomeStep current = step.get();
    chooseMacTilingHandover(current);
    for (KestaWelcomeStep s : visibleSteps()) {
        if (s.rawValue() > current.rawValue()) {
            goToStep(s, StepDirection::forward);
            return;
        }
    }
    finishWelcome();
}

void KestaWelcome::backStep() {
    const KestaWelcomeStep current = step.get();
    const auto& steps = visibleSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->rawValue() < current.rawValue()) {
            goToStep(*it, StepDirection::backward);
            return;
        }
    }
}

void KestaWelcome::chooseMacTilingHandover(KestaWelcomeStep current) {
    if (current != KestaWelcomeStep::macTiling) return;
    auto& preferences = controller_.preferences();
    const bool somethingToDecide = controller_.state.get().macTilingOn || savedTilingRecord() ||
                                   preferences.macTilingHandover();
    if (!somethingToDecide) return;
    preferences.setMacTilingHandover(handsOverTiling.get());
    controller_.refreshMacTiling();
    controller_.refreshState();
}

void KestaWelcome::finishWelcome() {
    platform::assertMainThread();
    stopPoll();
    closeGuide();
    controller_.engine().setShortcutFilter(nullptr);
    auto& preferences = controller_.preferences();
    if (!preferences.welcomeFinished()) preferences.setWelcomeFinished(true);
    announceControllerChange();
    setUpLoginItemIfNeeded();
    isShowing.set(false);
    if (window_) window_->closeWindow();
}

// Accessibility

void KestaWelcome::askForAccessibility() {
    waitingForAccessibility.set(true);
    AccessibilityAccess::requestTrust();
    AccessibilityAccess::openSettings();
    if (guide_) {
        guide_->showGuidePanel({.appName = "Orrinvel Kesta",
                                .title = "Turn on Orrinvel Kesta",
                                .detail = "Switch it on in the list above. Not there? Drag this "
                                          "icon in.",
                                .grantedTitle = "Orrinvel Kesta is on",
                                .grantedDetail = guide_->takingYouBack()});
    }
}

void KestaWelcome::startAccessPoll() {
    stopPoll();
    std::weak_ptr<KestaWelcome> weak = weak_from_this();
    poll_ = platform::RunLoop::main().addTimer(
        platform::mediaTime() + pollInterval, pollInterval,
        [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->checkAccess();
        },
        pollTolerance);
}

void KestaWelcome::stopPoll() {
    if (!poll_) return;
    poll_->invalidate();
    poll_.reset();
}

void KestaWelcome::closeGuide() {
    if (guide_) guide_->close();
}

void KestaWelcome::checkAccess() {
    if (step.get() != KestaWelcomeStep::access) {
        stopPoll();
        return;
    }
    if (!AccessibilityAccess::isTrusted() || accessibilityAllowed.get()) return;
    setAnimated(accessibilityAllowed, true);
    refreshMacTilingState();
    if (!waitingForAccessibility.get()) return;
    if (guide_) guide_->markGranted();
    std::weak_ptr<KestaWelcome> weak = weak_from_this();
    platform::mainQueue().asyncAfter(returnDelay, [weak] {
        if (auto self = weak.lock()) self->returnAfterGrant();
    });
}

void KestaWelcome::returnAfterGrant() {
    if (step.get() != KestaWelcomeStep::access) return;
    if (relaunch_ && relaunch_->isPending()) return;  // the relaunch takes over
    waitingForAccessibility.set(false);
    closeGuide();
    if (window_) window_->showWelcomeWindow();
}

// Relaunch

std::optional<KestaWelcomeStep> KestaWelcome::prepareForRelaunch() {
    if (!isShowing.get()) return std::nullopt;
    if (!accessibilityAllowed.get()) setAnimated(accessibilityAllowed, true);
    if (guide_ && guide_->isFollowing()) guide_->markGranted();
    const KestaWelcomeStep current = step.get();
    return current.rawValue() >= KestaWelcomeStep(KestaWelcomeStep::shortcuts).rawValue()
               ? current
               : KestaWelcomeStep(KestaWelcomeStep::shortcuts);
}

void KestaWelcome::resumeAfterRelaunchFailed() {
    if (!isShowing.get()) return;
    closeGuide();
    waitingForAccessibility.set(false);
    if (window_) window_->showWelcomeWindow();
}

// The try step

bool KestaWelcome::thisAppIsActive() const {
    return platform::Workspace::currentApplication().isActive;
}

KestaWindowEngine::ShortcutFilter KestaWelcome::welcomeShortcutFilter() {
    std::weak_ptr<KestaWelcome> weak = weak_from_this();
    return [weak](const ShortcutTarget& target) {
        auto self = weak.lock();
        if (!self || !self->isShowing.get() || self->step.get() != KestaWelcomeStep::tryIt)
            return false;
        const auto action = target.action();
        if (!action || !self->thisAppIsActive()) return false;
        self->tryMoveWindow(*action);
        return true;
    };
}

void KestaWelcome::tryMoveWindow(WindowAction action) {
    if (!isShowing.get() || step.get() != KestaWelcomeStep::tryIt || !window_) return;
    const auto frame = window_->windowFrame();
    if (!frame) return;

    std::vector<SnapScreen> screens;
    if (auto* engine = dynamic_cast<KestaSnapEngine*>(&controller_.engine())) {
        screens = engine->snapScreens().screens;
    } else {
        // Plain screens: nothing taken off for the Dock or a strip.
        for (const KestaDisplay& display : currentDisplays()) {
            SnapScreen screen;
            screen.id = display.uuid;
            screen.frame = display.frame;
            screen.visibleFrame = display.visibleFrame;
            screens.push_back(std::move(screen));
        }
    }
    const auto& preferences = controller_.preferences();
    SnapRequest request{.action = action,
                        .window = *frame,
                        .screens = std::move(screens),
                        .screenIndex = std::nullopt,
                        .last = std::nullopt,
                        .restoreRect = std::nullopt,
                        .limits = std::nullopt,
                        .resizable = false,
                        .settings = {.gap = preferences.gap(),
                                     .repeatMode = preferences.repeatMode(),
                                     .almostMaximizeShare = 0.9,
                                     .sizeStep = 30}};
    const auto result = SnapCalculator::calculate(request);
    if (!result) return;
    window_->sendWindow(result->rect);
    setAnimated(tryPhase, TryPhase::moved(action, std::string(result->title())));
}

std::ostream& operator<<(std::ostream& os, const KestaWelcome::TryPhase& phase) {
    if (phase.isWaiting()) return os << "waiting";
    return os << "moved " << *phase.action << " \"" << phase.title << "\"";
}

}  // namespace kesta
