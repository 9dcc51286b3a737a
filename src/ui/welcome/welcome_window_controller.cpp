#include "ui/welcome/welcome_window_controller.h"

#include <utility>

#include "kit/house/welcome_placement.h"
#include "kit/house/welcome_stage.h"
#include "platform/app_activation.h"
#include "platform/dispatch.h"
#include "platform/screens.h"
#include "platform/thread.h"
#include "ui/welcome/welcome_blocks.h"
#include "ui/welcome/welcome_root.h"
#include "view/animation.h"
#include "view/windows/application.h"

namespace kesta {

using platform::ActivationPolicy;
using platform::Rect;
using platform::RunningApplication;
using platform::Size;
using platform::Workspace;
using view::Application;

namespace {

bool isZero(Size s) { return s.width == 0 && s.height == 0; }

}  // namespace

void KestaWelcomeWindowController::installPlainMainMenu() {
    Application& app = Application::shared();
    if (app.activationPolicy() == ActivationPolicy::regular) return;
    app.mainMenu = view::Menu{.title = "Orrinvel Kesta",
                              .items = {view::MenuItem{.title = "Orrinvel Kesta"}}};
    app.setActivationPolicy(ActivationPolicy::regular);
}

KestaWelcomeWindowController& KestaWelcomeWindowController::shared() { return *sharedPointer(); }

std::shared_ptr<KestaWelcomeWindowController> KestaWelcomeWindowController::sharedPointer() {
    // Kept for the life of the process.
    static auto* controller = new std::shared_ptr<KestaWelcomeWindowController>(make({}, {}));
    return *controller;
}

std::shared_ptr<KestaWelcomeWindowController> KestaWelcomeWindowController::make(std::weak_ptr<KestaWelcome> welcome,
                                                                                 Services services) {
    return std::make_shared<KestaWelcomeWindowController>(std::move(welcome), std::move(services));
}

KestaWelcomeWindowController::KestaWelcomeWindowController(std::weak_ptr<KestaWelcome> welcome, Services services)
    : welcome_(std::move(welcome)), services_(std::move(services)) {}

std::shared_ptr<KestaWelcome> KestaWelcomeWindowController::welcome() const {
    // Never given one: the process's model.
    if (!welcome_.owner_before(std::weak_ptr<KestaWelcome>{}) && !std::weak_ptr<KestaWelcome>{}.owner_before(welcome_))
        return KestaWelcome::shared().shared_from_this();
    return welcome_.lock();
}

// Showing

void KestaWelcomeWindowController::showWelcomeWindow() {
    platform::assertMainThread();
    if (services_.closePanel) services_.closePanel();
    rememberOtherApp();
    const bool made = !window_;
    if (made) makeWindow();
    if (services_.installMainMenu) services_.installMainMenu();
    else installPlainMainMenu();
    Application& app = Application::shared();
    if (app.isHidden()) app.unhide();  // unhides without activating
    if (window_->isMiniaturized()) window_->deminiaturize();
    if (made) fadeIn();
    window_->makeKeyAndOrderFront();
    app.activate();
}

void KestaWelcomeWindowController::rememberOtherApp() {
    const pid_t own = Workspace::currentProcessIdentifier();
    auto qualifies = [own](const std::optional<RunningApplication>& a) {
        return a && a->processIdentifier != own && a->activationPolicy == ActivationPolicy::regular;
    };
    if (auto front = Workspace::frontmostApplication(); qualifies(front)) lastOtherApp_ = front;
    else if (auto owner = platform::AppActivation::menuBarOwningApplication(); qualifies(owner)) lastOtherApp_ = owner;
}

void KestaWelcomeWindowController::makeWindow() {
    auto window = std::make_shared<KestaWelcomeWindow>(std::string(windowTitle));
    std::weak_ptr<KestaWelcomeWindowController> weak = weak_from_this();
    // The close button finishes the welcome, which closes the window with its fade.
    window->shouldClose = [weak] {
        auto self = weak.lock();
        if (!self) return true;
        if (auto model = self->welcome()) model->finishWelcome();
        return false;
    };
    auto model = welcome();
    view::View content = view::EmptyView();
    if (model && services_.content) {
        content = services_.content(*model);
    } else if (model) {
        content = KestaWelcomeRoot(*model, [weak](Size size) {
            if (auto self = weak.lock()) self->contentSizeChanged(size);
        });
    }
    view::View card = services_.card ? services_.card() : KestaWelcomeCard();
    window->setStage(std::make_shared<house::HouseWelcomeStage>(std::move(content), std::move(card), std::nullopt,
                                                                std::nullopt, KestaWelcomeWindow::outlineRadius,
                                                                Size{0, 0}));
    window_ = window;
    mover_ = house::HouseWelcomeResizer::make(window, [] {});
    if (!isZero(contentSize_)) mover_->move(false, frameFor(Placement::first, contentSize_));
}

void KestaWelcomeWindowController::fadeIn() {
    window_->setAlpha(0);
    std::weak_ptr<KestaWelcomeWindow> weak = window_;
    platform::mainQueue().async([weak] {
        if (auto w = weak.lock()) w->setAlpha(1, view::Animation::easeOut(fadeInDuration));
    });
}

// Following the page

void KestaWelcomeWindowController::contentSizeChanged(Size size) {
    if (!(size.width > 1 && size.height > 1)) return;
    if (size == contentSize_) return;
    const bool first = isZero(contentSize_);
    contentSize_ = size;
    std::weak_ptr<KestaWelcomeWindowController> weak = weak_from_this();
    platform::mainQueue().async([weak, first] {
        auto self = weak.lock();
        if (!self) return;
        self->placeWindow(!first && self->window_ && self->window_->isVisible());
    });
}

void KestaWelcomeWindowController::placeWindow(bool animated) {
    if (!window_ || isZero(contentSize_) || !mover_) return;
    mover_->move(animated, frameFor(animated ? Placement::refit : Placement::first, contentSize_));
}

Rect KestaWelcomeWindowController::frameFor(Placement placement, Size size) {
    auto model = welcome();
    if (model && model->step.get() == KestaWelcomeStep::tryIt && sentTo_) {
        // The page changes size where the user's shortcut sent the window.
        return {sentTo_->midX() - size.width / 2, sentTo_->maxY() - size.height, size.width, size.height};
    }
    sentTo_.reset();
    if (!window_) return {0, 0, size.width, size.height};
    const auto screens = platform::screens();
    std::optional<platform::Screen> screen;
    if (placement == Placement::first) {
        if (!screens.empty()) screen = screens.front();
        else screen = platform::mainScreen();
        if (!screen) return {0, 0, size.width, size.height};
        return house::HouseWelcomePlacement::initialFrame(size, screen->visibleFrame);
    }
    screen = screens.empty() ? std::nullopt : window_->screen();
    if (!screen && !screens.empty()) screen = screens.front();
    if (!screen) return {0, 0, size.width, size.height};
    return house::HouseWelcomePlacement::refitFrame(size, window_->frame(), screen->visibleFrame);
}

// The try step

std::optional<Rect> KestaWelcomeWindowController::windowFrame() const {
    if (!window_) return std::nullopt;
    return window_->frame();
}

void KestaWelcomeWindowController::sendWindow(const Rect& rect) {
    sentTo_ = rect;
    if (mover_) mover_->move(true, rect);
}

// Closing

void KestaWelcomeWindowController::closeWindow() {
    platform::assertMainThread();
    if (!window_) return;
    std::shared_ptr<KestaWelcomeWindow> closing = std::move(window_);
    window_.reset();  // a show during the fade makes a new window
    if (mover_) mover_->stop();
    mover_.reset();
    contentSize_ = {0, 0};
    sentTo_.reset();
    std::weak_ptr<KestaWelcomeWindowController> weak = weak_from_this();
    // The stage's views observe the model: it is held until they are gone, even when
    // a new model takes the shared one's place during the fade.
    std::shared_ptr<KestaWelcome> model = welcome();
    closing_ = closing;
    closing->setAlpha(0, view::Animation::easeInOut(fadeOutDuration), [weak, closing, model] {
        // On a later turn: the window's own animation step is still running.
        platform::mainQueue().async([weak, closing, model]() mutable {
            closing->orderOut();
            closing->setStage(nullptr);
            model.reset();
            auto self = weak.lock();
            if (!self) return;
            if (self->closing_ == closing) self->closing_.reset();
            self->restoreFocus();
        });
    });
}

void KestaWelcomeWindowController::takeDownWindows() {
    platform::assertMainThread();
    for (const auto& w : {window_, closing_}) {
        if (!w) continue;
        w->orderOut();
        w->setStage(nullptr);
    }
    window_.reset();
    closing_.reset();
    if (mover_) mover_->stop();
    mover_.reset();
    contentSize_ = {0, 0};
    sentTo_.reset();
}

void KestaWelcomeWindowController::restoreFocus() {
    if (window_) return;  // shown again during the fade
    if (services_.settingsWindowShows && services_.settingsWindowShows()) return;
    Application& app = Application::shared();
    if (app.activationPolicy() != ActivationPolicy::regular) return;
    if (app.isActive()) {
        if (auto target = focusTarget()) {
            platform::AppActivation::yieldActivation(target->processIdentifier);
            if (!platform::AppActivation::activateFrom(target->processIdentifier))
                Workspace::activate(target->processIdentifier);
        }
    }
    app.setActivationPolicy(ActivationPolicy::accessory);
    app.mainMenu = {};
}

std::optional<RunningApplication> KestaWelcomeWindowController::focusTarget() const {
    if (lastOtherApp_) {
        // A fresh look: it may have quit or been hidden since.
        auto now = Workspace::runningApplication(lastOtherApp_->processIdentifier);
        if (now && !now->isHidden) return now;
    }
    auto fileManagers = Workspace::runningApplications(std::string(fileManagerIdentifier));
    if (!fileManagers.empty()) return fileManagers.front();
    return std::nullopt;
}

}  // namespace kesta
