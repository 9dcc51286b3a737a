#pragma once
// The app's side of the tiling handover: the window manager's domain as a store, the record
// of the values to give back (in the app's own domain, so it survives a crash), the one lock
// that take-over and give-back run under, the termination signals that give back before
// the process exits, and the watcher process that gives back after a crash.
//
// The record, in the app's standard domain:
//   "macTiling.saved"         Boolean, true while a record exists (written last);
//   "macTiling.owner"         integer, the process id of the copy that holds it;
//   "macTiling.saved.<key>"   text, the saved value of each option ("unset", "on", "off").
//
// Threads: hold and giveBack run on the main thread (from the controller) and on the
// signal queue (from a signal handler); both take one recursive lock for their whole body,
// so a signal arriving during a take-over waits for it and then gives back.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/mac_tiling.h"
#include "platform/defaults.h"
#include "platform/expected.h"
#include "platform/unique_fd.h"

namespace kesta {

struct MacTilingRecordKey {
    static constexpr std::string_view saved = "macTiling.saved";
    static constexpr std::string_view owner = "macTiling.owner";
    // Followed by an option's raw value.
    static constexpr std::string_view savedPrefix = "macTiling.saved.";
};

inline constexpr std::string_view kWindowManagerDomain = "com.apple.WindowManager";

// A store whose writes other processes see once synchronised.
class SynchronizedMacTilingStore : public MacTilingStore {
  public:
    // Stores pending writes and adopts other processes' changes; false when a write could
    // not be stored.
    virtual bool synchronize() = 0;
};

// The options in a preference domain. A value that is no Boolean (numbers count, as the
// platform's Booleans are numbers) reads as none. Writes do not synchronise.
class PreferencesMacTilingStore final : public SynchronizedMacTilingStore {
  public:
    explicit PreferencesMacTilingStore(std::string domain) : domain_(std::move(domain)) {}
    std::optional<bool> read(MacTilingKey key) override;
    void write(MacTilingKey key, std::optional<bool> value) override;
    bool synchronize() override;
    const std::string& domain() const { return domain_; }

  private:
    std::string domain_;
};

// The window manager's domain, made on first use.
SynchronizedMacTilingStore& macTilingStore();

// The handover of one process. The app uses the shared one; tests make their own.
class KestaMacTiling {
  public:
    struct Options {
        std::shared_ptr<SynchronizedMacTilingStore> store{};  // none: macTilingStore()
        std::optional<platform::Defaults> appDefaults{};      // none: the standard domain
        pid_t ownPid = 0;                                     // 0: this process
        // Whether the process holding a record is a running copy of this app (its watcher
        // then protects the record); none: a live process running this program's executable.
        std::function<bool(pid_t)> isLiveCopy{};
        // Called before every write to either domain (tests end the process there).
        std::function<void()> beforeWrite{};
    };

    static KestaMacTiling& shared();
    explicit KestaMacTiling(Options options);

    // Takes the options over when wanted (recording them the first time), else gives them
    // back. Does nothing after the final give-back.
    void hold(bool wanted);
    // Restores the recorded values and removes the record once every option reads back as
    // recorded; the record stays (and the miss is logged) otherwise. Final: no later hold.
    void giveBack(bool final);
    std::optional<MacTilingRecord> saved() const;
    // Writes the record with this process as its owner (none removes it) and synchronises
    // the app's domain; false when the change could not be stored.
    bool storeRecord(const std::optional<MacTilingRecord>& record);
    bool isOn();
    bool isFinished() const;
    SynchronizedMacTilingStore& store() { return *store_; }
    pid_t ownPid() const { return ownPid_; }

  private:
    void adoptRecord();
    void setAppValue(std::string_view key, std::optional<platform::PlistValue> value);

    mutable std::recursive_mutex lock_;
    bool finished_ = false;  // guarded by lock_
    std::shared_ptr<SynchronizedMacTilingStore> store_;
    platform::Defaults appDefaults_;
    pid_t ownPid_;
    std::function<bool(pid_t)> isLiveCopy_;
    std::function<void()> beforeWrite_;
};

// The operations on the shared handover, as the controller and the views use them.
void holdMacTiling(bool wanted);
void giveBackMacTiling(bool final);
std::optional<MacTilingRecord> savedMacTiling();
bool storeMacTilingRecord(const std::optional<MacTilingRecord>& record);
bool isMacTilingOn();

// Interrupt, terminate and hang-up no longer end the process: each is handled on the
// serial queue "app.quennorbask.kesta.signals" by giving back for good and exiting with
// status 0. Once per process; the signals must be blocked since program entry.
void installTerminationSignals();

// The crash watcher: a /bin/sh script whose standard input is a pipe the app holds open
// and never writes. When the app has ended, the script restores the recorded values with
// the defaults tool and only then removes the record, and only when the record's owner is
// the process it watched. Nothing from outside is written into the script's text: the
// values reach it as arguments ($1 the owner's pid, $2 the app's domain, $3 the window
// manager's domain, $4 the defaults tool, $5 the preference store's folder, which the tool
// is told with --store).
struct MacTilingWatcherSetup {
    std::filesystem::path defaultsTool;
    std::string appDomain;
    std::string windowManagerDomain = std::string(kWindowManagerDomain);
    pid_t ownerPid = 0;
    // The folder of the preference store the app uses.
    std::filesystem::path storeFolder;
    std::filesystem::path home;
};
std::string macTilingWatcherScript();
std::vector<std::string> macTilingWatcherArguments(const MacTilingWatcherSetup& setup);
std::vector<std::string> macTilingWatcherEnvironment(const MacTilingWatcherSetup& setup);

// A running watcher: the pipe's write end (the watcher ends its wait when it closes) and
// the watcher's process id. The watcher runs in its own session; whoever started it reaps it.
struct MacTilingWatcher {
    platform::UniqueFd writeEnd;
    pid_t pid = -1;
};
platform::Expected<MacTilingWatcher, std::string> startMacTilingWatcher(
    const MacTilingWatcherSetup& setup);

// The process's watcher, from the bundle's identifier and its "kesta-defaults" tool, over
// the app's standard domain and the store folder in use. Once per process; without a
// bundle identifier or the tool, or when spawning fails, there is no crash protection
// (logged). The write end stays open for the rest of the process. Should the watcher end
// first, the main loop reaps it, logs it and starts another, unless the settings were
// given back for good. `onStarted` hears of each watcher started (on the main loop after
// the first).
void spawnMacTilingWatcher(std::function<void(pid_t)> onStarted = {});
// The watcher's process id once spawned.
std::optional<pid_t> macTilingWatcherPid();

}  // namespace kesta
