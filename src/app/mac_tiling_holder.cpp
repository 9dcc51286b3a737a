// A small program that holds the tiling handover as the app does at start-up, for the
// tests that end it from outside: it blocks the termination signals, installs their
// handlers, spawns the crash watcher (unless given --no-watcher), takes the options over,
// prints "held <watcher pid or 0>" and waits on its main loop until it is ended.
#include <cstdio>
#include <cstring>

#include "app/mac_tiling_handover.h"
#include "platform/run_loop.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    platform::blockTerminationSignals();
    const bool watcher = !(argc > 1 && std::strcmp(argv[1], "--no-watcher") == 0);
    kesta::installTerminationSignals();
    if (watcher) kesta::spawnMacTilingWatcher();
    kesta::holdMacTiling(true);
    std::printf("held %d\n", int(kesta::macTilingWatcherPid().value_or(0)));
    std::fflush(stdout);
    platform::RunLoop::main().run();
    return 0;
}
