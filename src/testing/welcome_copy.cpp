// One copy of the app on either side of the relaunch that follows the Accessibility
// grant during the first-run welcome, for the welcome's relaunch tests. Both copies
// use one preferences folder (one home) and a simulated desktop of their own.
//   kesta_welcome_copy old <preferences folder>
//     a first run opened by the user, untrusted: the welcome opens, goes to the access
//     step, asks for the permission, is granted it, relaunches into a new copy and
//     quits once its standard input closes;
//   kesta_welcome_copy new <preferences folder> -kestaRelaunchedFrom <pid>
//     waits for the old copy, starts trusted and tells what the welcome shows on the
//     first turn after the start.
// Each prints what it saw, one line each, on standard output.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/app_delegate.h"
#include "app/kesta_relaunch.h"
#include "app/self_copy.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/login_item.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_window_controller.h"

using namespace kesta;

namespace {

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::size_t printed = 0;
void printNewEvents() {
    const auto& events = KestaRelaunch::shared().events();
    for (; printed < events.size(); ++printed) print(events[printed].substr(events[printed].find(' ') + 1));
}

std::string welcomeState() {
    KestaWelcome& welcome = KestaWelcome::shared();
    if (!*welcome.isShowing) return "welcome: not showing";
    const bool window = KestaWelcomeWindowController::shared().window() != nullptr;
    return "welcome: showing at " + std::string(welcome.step.get().storedName()) + (window ? ", window up" : ", no window");
}

std::shared_ptr<AppDelegate> launch(KestaPreferences& preferences, const std::filesystem::path& folder) {
    AppDelegate::Options options;
    options.loginItemEnabled = true;
    options.launchContext.accountingFile = folder / "no-logins";
    options.spawnMacTilingWatcher = [] {};
    options.installTerminationSignals = [] {};
    auto delegate = AppDelegate::make(preferences, options);
    delegate->applicationDidFinishLaunching();
    return delegate;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string role = argv[1];
    const std::filesystem::path folder = argv[2];
    platform::Defaults::setStoreFolder(folder);
    platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
    platform::Defaults::setArguments(argc, argv);
    // Each copy plays on a simulated desktop of its own.
    auto desktop = platform::sim::SimDesktop::current();
    platform::installDesktop(desktop);
    desktop->addScreen({.name = "Built-in Display", .frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 875}});
    const pid_t sample = desktop->launch({.bundleIdentifier = "com.example.sample", .localizedName = "Sample"});
    desktop->addWindow({.pid = sample, .bounds = {100, 100, 900, 600}, .title = std::string("Sample")});
    desktop->activate(sample);
    // The login item's entry stays in the test's home too.
    KestaPreferences preferences(*platform::Defaults::domain("app.quennorbask.kesta"),
                                 platform::LoginItem("app.quennorbask.kesta", "/usr/bin/true", folder / "autostart"));
    KestaRelaunch& relaunch = KestaRelaunch::shared();
    relaunch.hooks.accessDescription = [] { return std::string("ax test"); };

    if (role == "old") {
        platform::VirtualClock::install();
        desktop->setTrusted(false);
        relaunch.hooks.openNewCopy = openSelfAsNewCopy(argv[0], argv[2]);
        bool quit = false;
        relaunch.hooks.terminate = [&quit] { quit = true; };
        auto delegate = launch(preferences, folder);
        platform::RunLoop::main().advance(0.7);
        print(welcomeState());
        KestaWelcome& welcome = KestaWelcome::shared();
        welcome.continueStep();
        welcome.askForAccessibility();
        desktop->setTrusted(true);
        platform::RunLoop::main().advance(0.5);
        print(std::string("relaunch ") + (*relaunch.isPending ? "pending" : "not pending"));
        print("saved step " +
              platform::Defaults::standard().stringValue(KestaRelaunch::welcomeStepKey).value_or("-"));
        platform::RunLoop::main().advance(1.0);
        platform::RunLoop::main().runUntilIdle();
        printNewEvents();
        print(quit ? "quitting" : "staying");
        // Quit only when told (standard input closes), so the new copy finds this one running.
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        delegate->applicationWillTerminate();
        return 0;
    }

    desktop->setTrusted(true);
    auto delegate = launch(preferences, folder);
    printNewEvents();
    // Once started, the next turn is the first one after the start.
    bool told = false;
    auto check = platform::RunLoop::main().addTimer(
        platform::mediaTime() + 0.05, 0.05,
        [&](platform::Timer&) {
            printNewEvents();
            if (told || !delegate->started()) return;
            told = true;
            platform::mainQueue().async([] {
                print(welcomeState());
                printNewEvents();
                const bool kept = platform::Defaults::standard().object(KestaRelaunch::welcomeStepKey).has_value();
                print(std::string(KestaRelaunch::welcomeStepKey) + (kept ? " kept" : " removed"));
                platform::RunLoop::main().stop();
            });
        },
        0);
    platform::RunLoop::main().run();
    check->invalidate();
    delegate->applicationWillTerminate();
    return 0;
}
