#include "ui/settings/window/settings_window_controller.h"

#include <algorithm>

#include "platform/app_activation.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/screens.h"
#include "ui/settings/window/about_pages.h"
#include "ui/settings/window/settings_root_view.h"
#include "ui/settings/window/window_sheet.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;
using platform::ActivationPolicy;
using platform::RunningApplication;
using platform::Workspace;

namespace {
constexpr std::uint32_t kSettingsStyle = 0x800F;
constexpr std::uint32_t kSettingsCollection = 514;  // move to the active space, no full screen
}  // namespace

KestaSettingsWindow::KestaSettingsWindow()
    : Window({.frame = {0, 0, 820, 700}, .styleMask = kSettingsStyle, .title = kSettingsWindowTitle}) {
    // The content set after this draws the buttons with zoom dimmed.
    attributes.zoomButtonEnabled = false;
}

std::shared_ptr<LiveSettingsWindow> LiveSettingsWindow::make(SettingsContext context) {
    return std::shared_ptr<LiveSettingsWindow>(new LiveSettingsWindow(context));
}

std::shared_ptr<LiveSettingsWindow> LiveSettingsWindow::install(SettingsContext context) {
    auto live = make(context);
    SettingsWindowController::shared().presenter = live;
    std::weak_ptr<LiveSettingsWindow> weak = live;
    setAboutSheetParent([weak] {
        if (auto self = weak.lock(); self && self->window_) showNoticesSheet(*self->window_);
    });
    return live;
}

void LiveSettingsWindow::mirror() {
    auto& shared = SettingsWindowController::shared();
    if (window_) shared.window = SettingsWindow{window_->isVisible(), false};
    else shared.window.reset();
}

void LiveSettingsWindow::showSettings(std::optional<KestaSettingsSection> section) {
    if (section) context_.router->setSection(*section);
    if (closePanel) closePanel();
    else if (const auto& close = SettingsWindowController::shared().closePanel) close();
    context_.controller->recheck();

    const pid_t own = Workspace::currentProcessIdentifier();
    auto qualifies = [own](const std::optional<RunningApplication>& a) {
        return a && a->processIdentifier != own && a->activationPolicy == ActivationPolicy::regular;
    };
    if (auto front = Workspace::frontmostApplication(); qualifies(front)) lastOtherApp_ = front;
    else if (auto owner = platform::AppActivation::menuBarOwningApplication(); qualifies(owner)) lastOtherApp_ = owner;

    if (!window_) makeSettingsWindow();
    installMainMenu();

    Application& app = Application::shared();
    if (app.isHidden()) app.unhide();
    if (window_->isMiniaturized()) window_->deminiaturize();
    window_->makeKeyAndOrderFront();
    app.activate();
    mirror();

    if (platform::wallTime() - reopenedAt_ > reopenInterval) {
        std::weak_ptr<LiveSettingsWindow> weak = weak_from_this();
        KestaSettingsWindow* shown = window_.get();
        platform::mainQueue().asyncAfter(activationCheckDelay, [weak, shown] {
            if (auto self = weak.lock()) self->checkActivation(shown);
        });
    }
}

void LiveSettingsWindow::makeSettingsWindow() {
    window_ = std::make_unique<KestaSettingsWindow>();
    window_->setContent(KestaSettingsView(context_));
    window_->setMinSize({760, 520});
    window_->setCollectionBehavior(kSettingsCollection);
    window_->setAppearance(std::nullopt);
    std::weak_ptr<LiveSettingsWindow> weak = weak_from_this();
    window_->onClose = [weak] {
        if (auto self = weak.lock()) self->windowWillClose();
    };
    if (!windowFrameAutosaves().count(kSettingsFrameAutosaveName)) {
        auto screen = platform::mainScreen();
        if (!screen) {
            const auto all = platform::screens();
            if (!all.empty()) screen = all.front();
        }
        const Rect visible = screen ? screen->visibleFrame : Rect{0, 0, 1440, 900};
        const double width = std::min(visible.width() - 48, 820.0);
        const double height = std::min(visible.height() - 40, 700.0);
        window_->setFrame({visible.midX() - width / 2, visible.midY() - height / 2, width, height});
    }
    window_->setFrameAutosaveName(kSettingsFrameAutosaveName);
}

void LiveSettingsWindow::checkActivation(KestaSettingsWindow* shown) {
    if (!window_ || window_.get() != shown || !window_->isVisible()) return;
    if (Application::shared().isActive()) return;
    if (platform::wallTime() - reopenedAt_ <= reopenInterval) return;
    reopenSelf();
}

void LiveSettingsWindow::reopenSelf() {
    reopenedAt_ = platform::wallTime();
    const auto own = Workspace::currentApplication();
    const std::string url = own.bundleURL.value_or("file://" + platform::Bundle::main().bundlePath().string());
    std::weak_ptr<LiveSettingsWindow> weak = weak_from_this();
    platform::AppActivation::openApplication(
        url, {.activates = true, .addsToRecentItems = false}, [weak](std::optional<platform::OpenApplicationError> error) {
            platform::mainQueue().async([weak, error] {
                auto self = weak.lock();
                if (!self || !self->window_ || !self->window_->isVisible()) return;
                self->window_->makeKeyAndOrderFront();
                if (error) Application::shared().activate();
            });
        });
}

void LiveSettingsWindow::windowWillClose() {
    std::weak_ptr<LiveSettingsWindow> weak = weak_from_this();
    platform::mainQueue().async([weak] {
        if (auto self = weak.lock()) self->settingsWindowClosed();
    });
}

std::optional<RunningApplication> LiveSettingsWindow::previousApp() const {
    if (lastOtherApp_) {
        auto now = Workspace::runningApplication(lastOtherApp_->processIdentifier);
        if (now && !now->isHidden) return now;
    }
    auto finders = Workspace::runningApplications("com.apple.finder");
    if (!finders.empty()) return finders.front();
    return std::nullopt;
}

void LiveSettingsWindow::settingsWindowClosed() {
    if (!window_) return;
    if (window_->isVisible()) return;
    // The window goes after this turn: its own close call may still be on the stack.
    std::shared_ptr<KestaSettingsWindow> closed(std::move(window_));
    platform::mainQueue().async([closed] {});
    mirror();
    Application& app = Application::shared();
    if (app.activationPolicy() != ActivationPolicy::regular) return;
    if (KestaWelcomeLink::shared().showing()) return;
    if (app.isActive()) {
        if (auto previous = previousApp()) {
            platform::AppActivation::yieldActivation(previous->processIdentifier);
            if (!platform::AppActivation::activateFrom(previous->processIdentifier))
                Workspace::activate(previous->processIdentifier);
        }
    }
    app.setActivationPolicy(ActivationPolicy::accessory);
    app.mainMenu = {};
}

void LiveSettingsWindow::installMainMenu() {
    Application& app = Application::shared();
    if (app.activationPolicy() == ActivationPolicy::regular) return;
    app.mainMenu = mainMenu();
    app.setActivationPolicy(ActivationPolicy::regular);
}

void LiveSettingsWindow::observeAppHide() {
    if (hideObserver_) return;
    hideObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        kApplicationWillHideNotification, std::nullopt, platform::DeliveryTarget::postingThread(),
        [](const platform::Notification&) {
            for (Window* w : Application::shared().windows())
                if (w->styleMask() & StyleMask::nonactivatingPanel) w->setCanHide(false);
        });
}

namespace {

namespace Mod = platform::EventModifierFlags;

MenuItem item(std::string title, std::string key, std::uint64_t modifiers, std::function<void()> action) {
    return {.title = std::move(title), .keyEquivalent = std::move(key), .keyModifiers = modifiers,
            .action = std::move(action)};
}

MenuItem submenu(std::string title, std::vector<MenuItem> items) {
    return {.title = title, .submenu = std::move(items)};
}

// Other applications hide and show on the desktop itself.
void setHidden(pid_t pid, bool hidden) {
    platform::currentDesktop()->setApplicationHidden(pid, hidden);
}

// Edit-menu actions go to the key window's focused view and up its ancestors.
std::function<void()> send(std::string action) {
    return [action] { Application::shared().sendAction(action); };
}

}  // namespace

const Menu& LiveSettingsWindow::mainMenu() {
    if (menu_) return *menu_;
    std::weak_ptr<LiveSettingsWindow> weak = weak_from_this();
    auto show = [weak](std::optional<KestaSettingsSection> s) {
        return [weak, s] {
            if (weak.lock()) SettingsWindowController::shared().showSettings(s);
        };
    };
    KestaUpdater* updater = context_.updater;
    std::vector<MenuItem> appMenu{item("About Orrinvel Kesta", "", 0, show(KestaSettingsSection::about))};
    if (updater->updaterConfigured())
        appMenu.push_back(item("Check for Updates…", "", 0, [updater] {
            if (auto* controller = updater->controller()) {
                Application::shared().activate();
                controller->checkForUpdates();
            }
        }));
    appMenu.push_back(MenuItem::divider());
    appMenu.push_back(item("Settings…", ",", Mod::command, show(std::nullopt)));
    appMenu.push_back(MenuItem::divider());
    appMenu.push_back(item("Hide Orrinvel Kesta", "h", Mod::command, [] { Application::shared().hide(); }));
    appMenu.push_back(item("Hide Others", "h", Mod::command | Mod::option, [] {
        const pid_t own = Workspace::currentProcessIdentifier();
        for (const auto& a : Workspace::runningApplications())
            if (a.processIdentifier != own) setHidden(a.processIdentifier, true);
    }));
    appMenu.push_back(item("Show All", "", 0, [] {
        for (const auto& a : Workspace::runningApplications()) setHidden(a.processIdentifier, false);
        Application::shared().unhide();
    }));
    appMenu.push_back(MenuItem::divider());
    appMenu.push_back(item("Quit Orrinvel Kesta", "q", Mod::command, [] { Application::shared().terminate(); }));

    std::vector<MenuItem> edit{item("Undo", "z", Mod::command, send("undo")),
                               item("Redo", "z", Mod::command | Mod::shift, send("redo")),
                               MenuItem::divider(),
                               item("Cut", "x", Mod::command, send("cut")),
                               item("Copy", "c", Mod::command, send("copy")),
                               item("Paste", "v", Mod::command, send("paste")),
                               item("Select All", "a", Mod::command, send("selectAll"))};
    std::vector<MenuItem> windowMenu{item("Close", "w", Mod::command,
                                          [] {
                                              if (Window* key = Application::shared().keyWindow()) key->performClose();
                                          }),
                                     item("Minimise", "m", Mod::command,
                                          [] {
                                              if (Window* key = Application::shared().keyWindow())
                                                  key->performMiniaturize();
                                          }),
                                     item("Zoom", "", 0,
                                          [] {
                                              if (Window* key = Application::shared().keyWindow()) key->performZoom();
                                          }),
                                     MenuItem::divider(),
                                     item("Bring All to Front", "", 0, [] {
                                         for (Window* w : Application::shared().windows())
                                             if (w->isVisible()) w->orderFront();
                                     })};
    menu_ = Menu{.title = "Main Menu",
                 .items = {submenu("Orrinvel Kesta", std::move(appMenu)), submenu("Edit", std::move(edit)),
                           submenu("Window", std::move(windowMenu))},
                 .keyEquivalentGate = [] {
                     Application& app = Application::shared();
                     return app.isActive() && app.activationPolicy() == ActivationPolicy::regular;
                 }};
    return *menu_;
}

}  // namespace kesta
