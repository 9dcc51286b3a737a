// A small program that holds the tiling handover as the app does at start-up, for the
// tests that end it from outside: it blocks the termination signals, installs their
// handlers, spawns the crash watcher (printing "watcher <pid>", as for every watcher
// started later after one ended), takes the options over, prints "held <watcher pid or 0>"
// and waits on its main loop until it is ended.
//
//   --no-watcher          no crash watcher
//   --store FOLDER        the preference store's folder
//   --give-back           gives the options back (not for good) before printing "held"
//   --kill-at-write N     ends itself with SIGKILL just before the Nth write to either
//                         domain, counted from the take-over, or with --give-back from
//                         the give-back
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/mac_tiling_handover.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    platform::blockTerminationSignals();
    bool watcher = true, giveBack = false;
    int killAt = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-watcher") == 0) {
            watcher = false;
        } else if (std::strcmp(argv[i], "--give-back") == 0) {
            giveBack = true;
        } else if (std::strcmp(argv[i], "--store") == 0 && i + 1 < argc) {
            platform::Defaults::setStoreFolder(std::filesystem::path(argv[++i]));
        } else if (std::strcmp(argv[i], "--kill-at-write") == 0 && i + 1 < argc) {
            killAt = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 64;
        }
    }
    kesta::installTerminationSignals();
    if (watcher) {
        kesta::spawnMacTilingWatcher([](pid_t pid) {
            std::printf("watcher %d\n", int(pid));
            std::fflush(stdout);
        });
    }
    bool counting = !giveBack;
    int writes = 0;
    kesta::KestaMacTiling tiling({.beforeWrite = [&] {
        if (counting && ++writes == killAt) ::raise(SIGKILL);
    }});
    tiling.hold(true);
    if (giveBack) {
        counting = true;
        tiling.giveBack(false);
    }
    std::printf("held %d\n", int(kesta::macTilingWatcherPid().value_or(0)));
    std::fflush(stdout);
    platform::RunLoop::main().run();
    return 0;
}
