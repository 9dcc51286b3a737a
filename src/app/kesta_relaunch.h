#pragma once
// Restarting once after the Accessibility grant: the old copy saves where the user was
// (the welcome step, the settings place), opens a second copy with
// "-kestaRelaunchedFrom <pid>" and quits once that copy runs; the new copy waits for the
// old one to quit (at most 10 s), then reopens the same place. AccessGrantWatch is the
// rule that decides, per permission report, whether to relaunch, only make the event tap
// again, or do nothing. Main thread.

#include <sys/types.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell_services.h"
#include "platform/defaults.h"
#include "platform/expected.h"
#include "platform/observable.h"
#include "platform/published.h"

namespace kesta {

struct AccessGrantWatch {
    enum class Decision { none, relaunch, remakeTap };

    bool launchedTrusted = false;
    bool flagAtLaunch = false;
    bool trusted = false;
    bool relaunching = false;
    bool spent = false;

    AccessGrantWatch(bool launchedTrusted, bool flagAtLaunch, std::optional<bool> trusted = std::nullopt)
        : launchedTrusted(launchedTrusted),
          flagAtLaunch(flagAtLaunch),
          trusted(trusted.value_or(launchedTrusted)),
          spent(flagAtLaunch && !launchedTrusted) {}

    Decision update(bool nowTrusted);
    void markFailed() {
        relaunching = false;
        spent = true;
    }
    friend bool operator==(const AccessGrantWatch&, const AccessGrantWatch&) = default;
};
std::string_view rawValue(AccessGrantWatch::Decision d);

class KestaRelaunch : public platform::ObservableObject {
  public:
    static constexpr std::string_view forAccessKey = "kesta.relaunch.forAccess";
    static constexpr std::string_view welcomeStepKey = "kesta.relaunch.welcomeStep";
    static constexpr std::string_view settingsKey = "kesta.relaunch.settings";
    static constexpr std::string_view argumentName = "kestaRelaunchedFrom";
    static constexpr double giveUpAfter = 10;
    static constexpr double pollInterval = 0.05;
    static constexpr std::size_t maxEvents = 60;

    // What the relaunch needs of the rest of the program; start-up fills these in.
    struct Hooks {
        // Opens a new copy of the app with these arguments; the completion gets its pid
        // (none when the platform gives none) or the error's description.
        std::function<void(std::vector<std::string> arguments, bool activate,
                           std::function<void(platform::Expected<std::optional<pid_t>, std::string>)>)>
            openNewCopy;
        // The application's normal termination.
        std::function<void()> terminate;
        // The working engine's event tap and log (unset: no working engine).
        std::function<void()> remakeEventTap;
        std::function<void(const std::string&)> engineLog;
        // The older copy quit only after this copy gave up waiting and started: take
        // back what it may still have held (the shortcuts, the tiling handover).
        std::function<void()> olderCopyQuitLate;
        // The permission texts of accessDescription.
        std::function<std::string()> accessDescription;
    };

    static KestaRelaunch& shared();
    // Reads the launch argument from the standard defaults' argument domain.
    KestaRelaunch();
    ~KestaRelaunch();

    Hooks hooks;
    // Reads the launch argument again (a test program that plays several launches).
    void rereadLaunchArgument() { relaunchedFrom_ = relaunchedFromArgument(platform::Defaults::argumentDomain()); }
    // Forgets a relaunch under way, its watch, its events and its hooks, and
    // disarms its timers, as if this process had just started (a test program
    // that plays several launches).
    void reset();

    platform::Published<bool> isPending{*this, false};
    bool isWaiting() const { return isWaiting_; }
    std::optional<pid_t> relaunchedFrom() const { return relaunchedFrom_; }
    std::optional<double> waited() const { return waited_; }
    const std::deque<std::string>& events() const { return events_; }
    const std::optional<AccessGrantWatch>& watch() const { return watch_; }

    void waitForOlderCopy(std::function<void()> continuation);
    void accessibilityChanged(bool trusted);
    void reopenSettings();
    // Reads and removes the welcome step a relaunch saved, logging it; its text as
    // saved (the welcome turns it into a step), none without one.
    std::optional<std::string> reopenWelcomeStep();

    // A process id from the argument domain's value: positive, not this process's.
    static std::optional<pid_t> relaunchedFromArgument(const platform::PlistValue::Dictionary& arguments);
    void recordAccessEvent(const std::string& text, bool systemLog = false, bool error = false);

    // Parts of the relaunch, run by its timers and completions.
    void relaunchForAccess(const std::string& reason);
    void newCopyOpened(std::optional<pid_t> pid);
    void relaunchFailed(const std::string& message);

  private:
    struct Alive {
        KestaRelaunch* self;
    };
    void reportLaunchAccess(bool trusted);
    void scheduleRelaunch();
    void rebuildTapSoon();
    void pollOlderCopy(pid_t pid, double start, std::function<void()> continuation);
    void watchLateQuit(pid_t pid);
    std::optional<std::string> settingsRoute() const;
    std::string accessDescription() const;
    platform::Defaults defaults() const;

    std::optional<pid_t> relaunchedFrom_;
    std::optional<double> waited_;
    bool isWaiting_ = false;
    std::optional<AccessGrantWatch> watch_;
    std::deque<std::string> events_;
    std::shared_ptr<Alive> alive_;
};

// Whether `pid` runs the same application as this process (its bundle identifier;
// two executables outside any bundle count as the same).
bool isSameApplication(pid_t pid);

}  // namespace kesta
