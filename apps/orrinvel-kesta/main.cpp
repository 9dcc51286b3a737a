// Program entry of Orrinvel Kesta.
//
//   orrinvel-kesta                    plays the demo tour shipped with the program
//   orrinvel-kesta --scenario FILE    plays a scenario file
//     --out DIR                       where the pictures and index.html go
//     --real-time                     at the speed of the clock on the wall
//   orrinvel-kesta --desktop x11      runs on the X11 desktop named by $DISPLAY
//   orrinvel-kesta --help | --version
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_delegate.h"
#include "app_model/kesta_preferences.h"
#include "engine/ax_app_connection.h"
#include "engine/snap_engine.h"
#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/signals.h"
#include "platform/sim/sim_desktop.h"
#include "platform/thread.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_session.h"
#include "desktop_menu_bar_item.h"
#include "scenario/scenario.h"
#include "view/windows/application.h"
#include "ui/settings/window/settings_window_controller.h"

namespace {

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: orrinvel-kesta [--scenario FILE] [--out DIR] [--real-time]\n"
                 "       orrinvel-kesta --desktop x11\n"
                 "       orrinvel-kesta --help | --version\n\n"
                 "With --desktop x11 it tiles the windows of the X11 desktop named by $DISPLAY\n"
                 "(shortcuts: control is ⌃, alt is ⌥, shift is ⇧, super is ⌘).\n"
                 "With no scenario it plays the demo tour shipped with the program. A scenario\n"
                 "has one step a line ('#' starts a comment, coordinates are points from the top\n"
                 "left of the first screen):\n\n%s",
                 kesta::scenarioStepsHelp().c_str());
}

std::filesystem::path defaultOutput() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = state && *state ? std::filesystem::path(state)
                                 : home && *home ? std::filesystem::path(home) / ".local" / "state"
                                                 : std::filesystem::temp_directory_path();
    return base / "orrinvel" / "demo";
}

// The program itself on the real X11 desktop, until it is told to end or the X
// server goes.
int runOnX11() {
    const auto session = platform::x11::detectSession();
    if (session != platform::x11::SessionKind::x11) {
        std::fprintf(stderr, "orrinvel-kesta: %s\n", platform::x11::sessionRefusal(session).c_str());
        return 1;
    }
    auto desktop = platform::x11::X11Desktop::open();
    if (!desktop) {
        std::fprintf(stderr, "orrinvel-kesta: %s\n", desktop.error().c_str());
        return 1;
    }
    platform::installDesktop(*desktop);
    kesta::AppDelegate::Options options;
    // Alerts draw no window on X11 yet, and one nobody sees would answer its first
    // button for the user: the program is not offered a move until it can ask.
    options.offerMoveToApplications = [](std::string_view) { return orrinvel::InstallLocation::Offer::cannotAsk; };
    auto delegate = kesta::AppDelegate::make(kesta::KestaPreferences::shared(), std::move(options));
    // In the desktop's panel where it hosts status items; made before the launch, so that
    // the item's own window never shows there.
    auto menuBarItem = kesta::DesktopMenuBarItem::install(**desktop);
    // The settings window shows on the X display as the program's own window.
    kesta::SettingsContext settingsContext = kesta::SettingsContext::shared();
    settingsContext.controller = &delegate->controller();
    auto settingsWindow = kesta::LiveSettingsWindow::install(settingsContext);
    int status = 0;
    bool ended = false;
    // Every connection's thread is joined while the main loop still runs, as each
    // hands its last hold back to it.
    auto shutDown = [&] {
        if (ended) return;
        ended = true;
        auto engine = delegate->engine();
        delegate->applicationWillTerminate();
        if (engine)
            for (const auto& [pid, connection] : engine->connections()) connection->joinConnectionThread();
        platform::RunLoop::main().runUntilIdle();
    };
    // Quitting (the panel's ⌘Q, the item's menu) ends the run.
    view::Application::shared().delegate.willTerminate = [&] {
        shutDown();
        platform::RunLoop::main().stop();
    };
    (*desktop)->setServerLostHandler([&](const std::string& why) {
        std::fprintf(stderr, "orrinvel-kesta: %s; quitting\n", why.c_str());
        status = 1;
        shutDown();
        platform::RunLoop::main().stop();
    });
    delegate->applicationDidFinishLaunching();
    menuBarItem->followButton();
    std::printf("Orrinvel Kesta runs on %s\n", std::getenv("DISPLAY"));
    std::fflush(stdout);
    platform::RunLoop::main().run();
    shutDown();
    kesta::SettingsWindowController::shared().presenter.reset();
    settingsWindow.reset();
    menuBarItem.reset();
    view::Application::shared().delegate.willTerminate = nullptr;
    delegate.reset();
    platform::installDesktop(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    platform::assertMainThread();
    const bool onX11 = argc >= 3 && std::strcmp(argv[1], "--desktop") == 0 && std::strcmp(argv[2], "x11") == 0;
    // The program plays its scenarios on the simulated desktop.
    if (!onX11) platform::installDesktop(platform::sim::SimDesktop::current());
    // Before any thread starts, so that every thread inherits the mask and the
    // signal sources can read the termination signals.
    platform::blockTerminationSignals();
    platform::Defaults::setArguments(argc, argv);
    std::optional<std::filesystem::path> scenario, out;
    bool realTime = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::printf("Orrinvel Kesta %s\n", KESTA_VERSION);
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--scenario" && i + 1 < argc) {
            scenario = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--real-time") {
            realTime = true;
        } else if (a == "--desktop" && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name != "x11" && name != "sim") {
                std::fprintf(stderr, "orrinvel-kesta: unknown desktop %s (x11 or sim)\n", name.c_str());
                return 64;
            }
        } else if (a == "-kestaRelaunchedFrom" && i + 1 < argc) {
            ++i;  // read by the relaunch from the argument domain
        } else {
            std::fprintf(stderr, "orrinvel-kesta: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 64;
        }
    }
    if (onX11) return runOnX11();
    if (!scenario) {
        const auto resources = platform::Bundle::main().resourcesPath();
        scenario = (resources ? *resources : platform::Bundle::main().executablePath().parent_path()) /
                   "demo-tour.txt";
    }
    std::ifstream file(*scenario);
    if (!file) {
        std::fprintf(stderr, "orrinvel-kesta: cannot read %s\n", scenario->c_str());
        return 66;
    }
    std::stringstream text;
    text << file.rdbuf();
    const auto steps = kesta::parseScenario(text.str());
    if (!steps) {
        std::fprintf(stderr, "%s:%d: %s\n", scenario->c_str(), steps.error().line, steps.error().message.c_str());
        return 65;
    }
    kesta::ScenarioOptions options;
    options.outputFolder = out.value_or(defaultOutput());
    options.realTime = realTime;
    options.processServices = true;
    options.resourcesFolder = scenario->parent_path();
    std::error_code error;
    std::filesystem::create_directories(options.outputFolder, error);
    if (error) {
        std::fprintf(stderr, "orrinvel-kesta: cannot make %s: %s\n", options.outputFolder.c_str(),
                     error.message().c_str());
        return 73;
    }
    // The program's preferences while it plays live beside its pictures, so the tour
    // never changes the user's own.
    options.preferencesFolder = options.outputFolder / "preferences";
    std::filesystem::remove_all(options.preferencesFolder, error);
    std::filesystem::create_directories(options.preferencesFolder, error);
    const kesta::ScenarioOutcome outcome = kesta::playScenario(*steps, options);
    if (outcome.failure) {
        std::fprintf(stderr, "%s:%d: %s\n", scenario->c_str(), outcome.failure->line,
                     outcome.failure->message.c_str());
        return 1;
    }
    std::printf("\n%d steps played; pictures and index.html in %s\n", outcome.stepsPlayed,
                options.outputFolder.c_str());
    return 0;
}
