#pragma once
// The top of the program: the start-up sequence, the first window, the app opened
// again while it runs, and the start of the shut-down. It holds no state of its own
// beyond the controller it starts; every step is recorded in the start-up trace.
// Main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/kesta_controller.h"
#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "kit/services/install_location.h"
#include "kit/services/launch_reason.h"

namespace kesta {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    struct Options {
        // The macOS tiling watcher and the termination signal sources; unset: the
        // program's own.
        std::function<void()> spawnMacTilingWatcher;
        std::function<void()> installTerminationSignals;
        // The offer to move the app into an Applications folder, given the app's display
        // name; unset: the program's own, for the running application bundle.
        std::function<orrinvel::InstallLocation::Offer(std::string_view appName)> offerMoveToApplications;
        // The login item counts as enabled (none: ask the platform).
        std::optional<bool> loginItemEnabled;
        // Where the classification reads the login accounting (tests).
        orrinvel::LaunchContext launchContext{};
    };

    // `controller`: none makes one over `preferences`.
    static std::shared_ptr<AppDelegate> make(KestaPreferences& preferences, Options options,
                                             std::shared_ptr<KestaController> controller = nullptr);

    void applicationDidFinishLaunching();
    // Always false: the platform does nothing further of its own.
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    // The working engine once started.
    std::shared_ptr<KestaSnapEngine> engine() const;
    KestaController& controller() { return *controller_; }
    bool started() const { return started_; }
    const std::vector<std::string>& trace() const { return trace_; }

  private:
    AppDelegate(KestaPreferences& preferences, Options options, std::shared_ptr<KestaController> controller);
    void startApp(orrinvel::LaunchReason reason);
    // What the install-location offer came to, for the trace.
    std::string offerMoveToApplications();
    void showFirstWindow(orrinvel::LaunchReason reason);
    void note(std::string step);

    KestaPreferences& preferences_;
    Options options_;
    std::shared_ptr<KestaController> controller_;
    std::vector<std::string> trace_;
    bool started_ = false;
};

}  // namespace kesta
