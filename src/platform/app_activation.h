#pragma once
// Cooperative activation and opening applications: the application that owns the
// menu bar, handing activation to another application (yield, then activate it from
// this one, which it may refuse), and opening an application's bundle, which launches
// it or brings the running copy forward (this program's own bundle activates this
// program; it never starts a second copy).
//
// Main thread. Completions run on the main run loop, after the call has returned.
// Answered by the installed desktop (platform/desktop.h); on the simulated one, tests
// script a refusal and read back what was opened.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace platform {

struct OpenConfiguration {
    bool activates = true;
    bool addsToRecentItems = true;
};

enum class OpenApplicationError { notFound };

struct AppActivation {
    // The regular application whose menus the menu bar shows: the front one when it is
    // regular, else the regular one that was in front last. None when there is none.
    static std::optional<RunningApplication> menuBarOwningApplication();
    // This program lets the next activation of `pid` take the front from it.
    static void yieldActivation(pid_t pid);
    // Asks `pid` to activate, handed over by this program; false when it refuses or
    // does not run.
    static bool activateFrom(pid_t pid);
    // Opens the application at a bundle URL: the running copy comes forward (when the
    // configuration activates), else it is launched when installed there. `completion`
    // gets the error, none on success.
    static void openApplication(const std::string& bundleURL, OpenConfiguration configuration,
                                std::function<void(std::optional<OpenApplicationError>)> completion = {});
};

}  // namespace platform
