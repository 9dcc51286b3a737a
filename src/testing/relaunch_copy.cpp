// One copy of the app in a relaunch, for the relaunch tests.
//   kesta_relaunch_copy old <preferences folder>
//     starts without the permission, has the settings window on General's Accessibility
//     topic, is granted the permission, relaunches and quits once the new copy runs;
//   kesta_relaunch_copy new <preferences folder> -kestaRelaunchedFrom <pid>
//     waits for the old copy, starts trusted and reopens the saved place.
// Each prints its relaunch log, one line each, on standard output.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/kesta_relaunch.h"
#include "app/self_copy.h"
#include "app/shell_services.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

using namespace kesta;

namespace {

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void printEvents(const KestaRelaunch& r) {
    for (const std::string& e : r.events()) print(e.substr(e.find(' ') + 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // Each copy plays on a simulated desktop of its own.
    platform::installDesktop(platform::sim::SimDesktop::current());
    const std::string role = argv[1];
    platform::Defaults::setStoreFolder(std::filesystem::path(argv[2]));
    platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
    platform::Defaults::setArguments(argc, argv);
    KestaRelaunch& relaunch = KestaRelaunch::shared();
    relaunch.hooks.accessDescription = [] { return std::string("ax test"); };
    int status = 0;
    if (role == "old") {
        platform::VirtualClock::install();
        print("pid " + std::to_string(::getpid()));
        SettingsWindowController::shared().window = SettingsWindow{true, false};
        KestaSettingsRouter::shared().setGeneralTopic(KestaGeneralTopic::access);
        relaunch.hooks.openNewCopy = openSelfAsNewCopy(argv[0], argv[2]);
        relaunch.hooks.terminate = [] { platform::RunLoop::main().stop(); };
        relaunch.accessibilityChanged(false);
        relaunch.accessibilityChanged(true);
        relaunch.accessibilityChanged(true);  // a second report while relaunching: nothing
        platform::RunLoop::main().advance(2.2);
        platform::RunLoop::main().runUntilIdle();
        printEvents(relaunch);
        print(relaunch.isPending.get() ? "pending" : "not pending");
        // Quit only when told (standard input closes), so the new copy finds this one running.
        char c;
        while (::read(0, &c, 1) > 0) {
        }
    } else {
        relaunch.waitForOlderCopy([&] {
            relaunch.accessibilityChanged(true);
            relaunch.reopenSettings();
            platform::RunLoop::main().stop();
        });
        std::size_t printed = 0;
        const auto printNew = [&] {
            for (; printed < relaunch.events().size(); ++printed) {
                const std::string& e = relaunch.events()[printed];
                print(e.substr(e.find(' ') + 1));
            }
        };
        printNew();
        if (relaunch.isWaiting()) platform::RunLoop::main().run();
        printNew();
        const platform::Defaults store = platform::Defaults::standard();
        for (auto key : {KestaRelaunch::forAccessKey, KestaRelaunch::welcomeStepKey, KestaRelaunch::settingsKey})
            print(std::string(key) + (store.object(key) ? " kept" : " removed"));
        print("settings shown " + std::to_string(SettingsWindowController::shared().shows));
    }
    return status;
}
