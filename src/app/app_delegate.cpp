#include "app/app_delegate.h"

#include "app/kesta_relaunch.h"
#include "app/mac_tiling_handover.h"
#include "app/kesta_updater.h"
#include "app/shell_services.h"
#include "app/snap_engine_assembly.h"
#include "app/welcome_connection.h"
#include "app_model/displays.h"
#include "platform/accessibility.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/login_item.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_window_controller.h"

namespace kesta {
namespace {

const platform::Logger& startLog() {
    static const platform::Logger logger("app.quennorbask.kesta", "start");
    return logger;
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::make(KestaPreferences& preferences, Options options,
                                               std::shared_ptr<KestaController> controller) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(preferences, std::move(options), std::move(controller)));
}

AppDelegate::AppDelegate(KestaPreferences& preferences, Options options, std::shared_ptr<KestaController> controller)
    : preferences_(preferences),
      options_(std::move(options)),
      controller_(controller ? std::move(controller) : KestaController::make({.preferences = &preferences})) {}

std::shared_ptr<KestaSnapEngine> AppDelegate::engine() const {
    if (!controller_->isStarted()) return nullptr;
    return std::dynamic_pointer_cast<KestaSnapEngine>(controller_->enginePointer());
}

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
    note("install location: " + offerMoveToApplications());
    KestaUpdater::shared().startUpdater();
    note(KestaUpdater::shared().updaterConfigured() ? "updater: started" : "updater: not configured");
    if (options_.spawnMacTilingWatcher) options_.spawnMacTilingWatcher();
    else spawnMacTilingWatcher();
    note("tiling watcher: spawned");
    if (options_.installTerminationSignals) options_.installTerminationSignals();
    else installTerminationSignals();
    note("termination signals: installed");
    KestaRelaunch& relaunch = KestaRelaunch::shared();
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    controller_->onAccessibility = [](bool trusted) { KestaRelaunch::shared().accessibilityChanged(trusted); };
    relaunch.hooks.remakeEventTap = [weak] {
        if (auto self = weak.lock(); self && self->controller_->isStarted()) self->controller_->engine().remakeEventTap();
    };
    relaunch.hooks.engineLog = [weak](const std::string& line) {
        if (auto self = weak.lock())
            if (auto engine = self->engine()) engine->appendLog(line);
    };
    relaunch.hooks.olderCopyQuitLate = [weak] {
        // The older copy held the shortcuts and the tiling handover until now: register
        // the shortcuts again and take the tiling over again.
        auto self = weak.lock();
        if (!self || !self->controller_->isStarted()) return;
        self->controller_->engine().preferencesChanged(KestaPreferenceChange::shortcuts, self->preferences_);
        self->controller_->refreshMacTiling();
        self->controller_->refreshState();
    };
    if (!relaunch.hooks.openNewCopy) {
        // A second copy of this program, in a session of its own so it outlives this one.
        relaunch.hooks.openNewCopy = [](std::vector<std::string> arguments, bool, auto completion) {
            platform::SpawnOptions spawn;
            spawn.executable = platform::Bundle::main().executablePath().string();
            spawn.arguments = {spawn.executable};
            spawn.arguments.insert(spawn.arguments.end(), arguments.begin(), arguments.end());
            spawn.environment = platform::currentEnvironment();
            spawn.newSession = platform::NewSession::yes;
            auto child = platform::ChildProcess::spawn(spawn);
            if (!child) return completion(platform::Unexpected<std::string>{child.error().reason});
            completion(std::optional<pid_t>(child->release()));
        };
    }
    if (!relaunch.hooks.terminate) {
        relaunch.hooks.terminate = [weak] {
            if (auto self = weak.lock()) self->applicationWillTerminate();
            platform::RunLoop::main().stop();
        };
    }
    note("accessibility: reported to the relaunch");
    std::shared_ptr<KestaSnapEngine> engine = makeSnapEngine(preferences_);
    note("engine: made");
    controller_->startController(engine);
    note("controller: started");
    SettingsWindowController::shared().recheck = [weak] {
        if (auto self = weak.lock()) self->controller_->recheck();
    };
    SettingsWindowController::shared().observeAppHide();
    note("settings: observing hide");
    MenuBarController::shared().install(*controller_);
    note("menu bar: installed");
    connectWelcome(*controller_);
    note("welcome: connected");
    showFirstWindow(reason);
}

std::string AppDelegate::offerMoveToApplications() {
    constexpr std::string_view appName = "Orrinvel Kesta";
    if (options_.offerMoveToApplications)
        return std::string(orrinvel::InstallLocation::offerName(options_.offerMoveToApplications(appName)));
    // A program run from its build folder or as a test is no bundle: nothing to move.
    if (!platform::Bundle::main().isApplicationBundle()) return "no application bundle, stays where it is";
    orrinvel::ApplicationAlerts alerts;
    orrinvel::InstallContext context = orrinvel::InstallContext::current(alerts);
    return std::string(
        orrinvel::InstallLocation::offerName(orrinvel::InstallLocation::offerMoveToApplications(appName, context)));
}

void AppDelegate::showFirstWindow(orrinvel::LaunchReason reason) {
    const bool finished = preferences_.welcomeFinished();
    const orrinvel::LaunchWindow choice = orrinvel::LaunchWindow::choose(reason, finished, true);
    note("first window: " + std::string(choice.rawValue()));
    KestaWelcome::shared().openWelcomeAtLaunch(choice == orrinvel::LaunchWindow::welcome);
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
    if (*KestaWelcome::shared().isShowing) KestaWelcomeWindowController::shared().showWelcomeWindow();
    else SettingsWindowController::shared().showSettings(std::nullopt);
    return false;
}

void AppDelegate::applicationWillTerminate() {
    controller_->stop();
    note("terminate: controller stopped");
}

}  // namespace kesta
