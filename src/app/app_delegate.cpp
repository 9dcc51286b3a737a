#include "app/app_delegate.h"

#include <csignal>
#include <cstdlib>

#include "app/kesta_relaunch.h"
#include "app/kesta_updater.h"
#include "app/shell_services.h"
#include "app/snap_engine_assembly.h"
#include "app_model/displays.h"
#include "platform/accessibility.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/login_item.h"
#include "platform/signals.h"

namespace kesta {
namespace {

const platform::Logger& startLog() {
    static const platform::Logger logger("app.quennorbask.kesta", "start");
    return logger;
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::make(KestaPreferences& preferences, Options options) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(preferences, std::move(options)));
}

AppDelegate::AppDelegate(KestaPreferences& preferences, Options options)
    : preferences_(preferences), options_(std::move(options)) {}

void AppDelegate::note(std::string step) {
    startLog().info(step);
    trace_.push_back(std::move(step));
}

void AppDelegate::applicationDidFinishLaunching() {
    const bool loginItemEnabled =
        options_.loginItemEnabled.value_or(platform::LoginItem::mainApp(
                                               platform::Bundle::main().bundleIdentifier().value_or(
                                                   "app.quennorbask.kesta"))
                                               .status() == platform::LoginItemStatus::enabled);
    platform::Defaults defaults = platform::Defaults::standard();
    orrinvel::LaunchReason reason =
        orrinvel::launchReason(loginItemEnabled, defaults, platform::wallTime(), options_.launchContext);
    KestaRelaunch& relaunch = KestaRelaunch::shared();
    if (relaunch.relaunchedFrom()) reason = orrinvel::LaunchReason::relaunch;
    note("launch: " + std::string(reason.rawValue()));
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    relaunch.waitForOlderCopy([weak, reason] {
        if (auto self = weak.lock()) self->startApp(reason);
    });
}

void AppDelegate::startApp(orrinvel::LaunchReason reason) {
    if (started_) return;
    started_ = true;
    // Linux has no Applications folder to move into: the program runs where it is.
    note("install location: stays where it is");
    KestaUpdater::shared().startUpdater();
    note(KestaUpdater::shared().updaterConfigured() ? "updater: started" : "updater: not configured");
    if (options_.spawnMacTilingWatcher) options_.spawnMacTilingWatcher();
    note("tiling watcher: spawned");
    if (options_.installTerminationSignals) {
        options_.installTerminationSignals();
    } else {
        // A termination signal stops the engine (which gives everything back) and exits.
        const std::weak_ptr<AppDelegate> weak = weak_from_this();
        auto source = platform::SignalSource::create({SIGTERM, SIGINT, SIGHUP}, platform::mainQueue(), [weak](int) {
            if (auto self = weak.lock()) self->applicationWillTerminate();
            std::exit(0);
        });
        if (source) keep_.push_back(std::shared_ptr<platform::SignalSource>(std::move(*source)));
    }
    note("termination signals: installed");
    KestaRelaunch& relaunch = KestaRelaunch::shared();
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    relaunch.hooks.remakeEventTap = [weak] {
        if (auto self = weak.lock(); self && self->engine_) self->engine_->remakeEventTap();
    };
    relaunch.hooks.engineLog = [weak](const std::string& line) {
        if (auto self = weak.lock(); self && self->engine_) self->engine_->appendLog(line);
    };
    relaunch.hooks.olderCopyQuitLate = [weak] {
        // The older copy held the shortcuts (and the tiling handover) until now.
        if (auto self = weak.lock(); self && self->engine_)
            self->engine_->preferencesChanged(KestaPreferenceChange::all, self->preferences_);
    };
    note("accessibility: reported to the relaunch");
    engine_ = makeSnapEngine(preferences_);
    note("engine: made");
    startController();
    SettingsWindowController::shared().observeAppHide();
    note("settings: observing hide");
    MenuBarController::shared().install();
    note("menu bar: installed");
    showFirstWindow(reason);
}

// The controller's start, until the controller lands: the Todo toggle, the displays,
// the engine, the first permission report.
void AppDelegate::startController() {
    const std::vector<KestaDisplay> displays = currentDisplays();
    for (const KestaDisplay& d : displays) connectedDisplays_.push_back(d.uuid);
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    engine_->setOnToggleTodo([weak] {
        auto self = weak.lock();
        if (!self || !self->engine_) return;
        self->preferences_.setTodoOn(!self->preferences_.todoOn());
        self->engine_->preferencesChanged(KestaPreferenceChange::todo, self->preferences_);
    });
    engine_->startEngine(displays, preferences_);
    engine_->setActive(true, std::nullopt);
    note("controller: started");
    KestaRelaunch::shared().accessibilityChanged(platform::axIsProcessTrusted());
}

void AppDelegate::displaysChanged() {
    if (!engine_) return;
    const std::vector<KestaDisplay> displays = currentDisplays();
    engine_->displaysChanged(displays);
    std::vector<std::string> now;
    for (const KestaDisplay& d : displays) now.push_back(d.uuid);
    for (const std::string& uuid : now) {
        if (std::find(connectedDisplays_.begin(), connectedDisplays_.end(), uuid) != connectedDisplays_.end())
            continue;
        for (const SavedLayout& layout : preferences_.layouts())
            if (layout.restoresOnConnect && layout.display.id == uuid)
                engine_->restore(layout, uuid, "display connected");
    }
    connectedDisplays_ = std::move(now);
}

void AppDelegate::showFirstWindow(orrinvel::LaunchReason reason) {
    const bool finished = preferences_.welcomeFinished();
    const orrinvel::LaunchWindow choice = orrinvel::LaunchWindow::choose(reason, finished, true);
    note("first window: " + std::string(choice.rawValue()));
    KestaWelcome& welcome = KestaWelcome::shared();
    welcome.finished = [this] { return preferences_.welcomeFinished(); };
    welcome.setUpLoginItemOnce = [this] { preferences_.setUpLoginItemOnce(); };
    welcome.openWelcomeAtLaunch(choice == orrinvel::LaunchWindow::welcome);
    KestaRelaunch::shared().reopenSettings();
    if (choice == orrinvel::LaunchWindow::settings) {
        const std::weak_ptr<AppDelegate> weak = weak_from_this();
        platform::mainQueue().asyncAfter(0.4, [weak] {
            if (weak.lock()) SettingsWindowController::shared().showSettings(std::nullopt);
        });
    }
}

bool AppDelegate::applicationShouldHandleReopen() {
    if (KestaRelaunch::shared().isWaiting()) return false;
    if (*KestaWelcome::shared().isShowing) KestaWelcome::shared().openAt(*KestaWelcome::shared().step);
    else SettingsWindowController::shared().showSettings(std::nullopt);
    return false;
}

void AppDelegate::applicationWillTerminate() {
    if (engine_) engine_->stop();
    note("terminate: engine stopped");
}

}  // namespace kesta
