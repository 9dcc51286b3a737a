#pragma once
// The top of the program: the start-up sequence, the first window, the app opened
// again while it runs, and the start of the shut-down. It holds no state of its own
// beyond what it started; every step is recorded in the start-up trace.
//
// Until the controller lands, the delegate holds the working engine itself and
// stands in for the controller's start, stop and display changes at one marked place
// (startController, stopController, displaysChanged). Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "kit/services/launch_reason.h"

namespace kesta {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    struct Options {
        // The macOS tiling watcher and the termination signal sources; unset: the
        // program's own (the watcher arrives with the tiling handover).
        std::function<void()> spawnMacTilingWatcher;
        std::function<void()> installTerminationSignals;
        // The login item counts as enabled (none: ask the platform).
        std::optional<bool> loginItemEnabled;
        // Where the classification reads the login accounting (tests).
        orrinvel::LaunchContext launchContext{};
    };

    static std::shared_ptr<AppDelegate> make(KestaPreferences& preferences, Options options);

    void applicationDidFinishLaunching();
    // Always false: the platform does nothing further of its own.
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();

    std::shared_ptr<KestaSnapEngine> engine() const { return engine_; }
    bool started() const { return started_; }
    const std::vector<std::string>& trace() const { return trace_; }

    // The displays changed (the controller's system watch calls this once it exists):
    // the engine reads them again and a layout saved to come back on a display that is
    // connected again is restored.
    void displaysChanged();

  private:
    AppDelegate(KestaPreferences& preferences, Options options);
    void startApp(orrinvel::LaunchReason reason);
    void showFirstWindow(orrinvel::LaunchReason reason);
    void startController();
    void note(std::string step);

    KestaPreferences& preferences_;
    Options options_;
    std::shared_ptr<KestaSnapEngine> engine_;
    std::vector<std::string> connectedDisplays_;
    std::vector<std::string> trace_;
    std::vector<std::shared_ptr<void>> keep_;
    bool started_ = false;
};

}  // namespace kesta
