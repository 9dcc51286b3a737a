// Program entry of Orrinvel Kesta.
#include <cstdio>
#include <cstring>

#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/run_loop.h"
#include "platform/signals.h"
#include "platform/thread.h"

int main(int argc, char** argv) {
    platform::assertMainThread();
    // Before any thread starts, so that every thread inherits the mask and the
    // signal sources can read the termination signals.
    platform::blockTerminationSignals();
    platform::Defaults::setArguments(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Orrinvel Kesta %s\n", KESTA_VERSION);
            return 0;
        }
    }
    // Nothing to do yet beyond proving the main loop runs: stop once it is idle.
    platform::mainQueue().async([] { platform::RunLoop::main().stop(); });
    platform::RunLoop::main().run();
    return 0;
}
