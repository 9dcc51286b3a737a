#pragma once
// The software-update framework: an appcast feed read over HTTP, scheduled and
// user-initiated checks, release channels, signed downloads and the standard update
// interface. Nothing is installed on Linux: an update that passes every check is
// "shown" (kept in shownUpdate() and logged) or left to the host to announce.
//
// The feed is RSS 2.0; each <item> carries, by local name, <version> (the build),
// <shortVersionString> (the display version), an optional <channel>, and an
// <enclosure url=".." length=".." signature=".."/> whose signature is the Base64
// Ed25519 signature of the enclosure's bytes. An update is offered only when the
// downloaded enclosure verifies with the bundle's public key ("KestaUpdatePublicKey",
// Base64 of the 32 raw bytes); there is no way to turn that check off. A feed that
// declares a document type is refused (its entities could expand without bound). The
// enclosure is streamed to a file without a name, never into memory, and refused at
// once when the feed or the answer announces more than 512 MiB. The feed
// address is "KestaUpdateFeedURL" of the bundle unless the updater delegate names one.
//
// Settings of the framework live in the standard defaults: "KestaUpdateAutomaticChecks"
// (default true) and "KestaUpdateLastCheckTime" (seconds since the reference date).
// Checks run at most once per "KestaUpdateCheckInterval" of the bundle (default one
// day, at least one hour), on the main queue's clock.
//
// Main thread, except the downloads, which run on the utility queue and come back to
// the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bundle.h"
#include "platform/expected.h"
#include "platform/http_get.h"

namespace platform {

struct AppcastItem {
    std::string displayVersionString;
    std::string versionString;
    std::optional<std::string> channel;
    std::string fileURL;
    std::optional<std::string> signature;
    std::int64_t contentLength = 0;

    // The item that offers no update.
    static AppcastItem empty() { return {}; }
    bool isEmpty() const { return versionString.empty() && fileURL.empty(); }
    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

struct Appcast {
    std::vector<AppcastItem> items;  // in feed order
    // None with the reason when the text is no RSS feed; items without a build
    // version or an enclosure address are left out.
    static Expected<Appcast, std::string> parse(std::string_view xml);
};

enum class VersionOrder { ascending, same, descending };

// Orders version texts by their runs of digits taken as numbers ("1.10" after "1.9").
struct VersionComparator {
    static const VersionComparator& standard();
    VersionOrder compare(std::string_view a, std::string_view b) const;
};

class UpdaterDelegate {
  public:
    virtual ~UpdaterDelegate() = default;
    // Items with a channel are taken only when it is in this set; items without one always.
    virtual std::set<std::string> allowedChannels() { return {}; }
    // None: the bundle's feed entry.
    virtual std::optional<std::string> feedURLString() { return std::nullopt; }
    virtual bool mayPerformUpdateCheck() { return true; }
    // None: the framework's own choice (the newest build newer than the running one).
    virtual std::optional<AppcastItem> bestValidUpdate(const Appcast&) { return std::nullopt; }
    virtual void updaterWillRelaunchApplication() {}
};

class UserDriverDelegate {
  public:
    virtual ~UserDriverDelegate() = default;
    virtual bool supportsGentleScheduledUpdateReminders() { return false; }
    virtual bool shouldHandleShowingScheduledUpdate(const AppcastItem&, bool immediateFocus) {
        return immediateFocus;
    }
    virtual void willHandleShowingUpdate(bool handleShowing, const AppcastItem&) { (void)handleShowing; }
    virtual void didReceiveUserAttention(const AppcastItem&) {}
    virtual void willFinishUpdateSession() {}
};

// How the last check ended.
struct UpdateCheckResult {
    enum class Kind { upToDate, found, failed };
    Kind kind = Kind::upToDate;
    AppcastItem item{};      // found
    bool shown = false;      // found: the standard interface shows it
    std::string reason{};    // failed
};

class Updater {
  public:
    enum class Property { canCheckForUpdates, lastUpdateCheckDate, automaticallyChecksForUpdates };
    using Observer = std::function<void(Property)>;

    Updater(const Bundle& bundle, UpdaterDelegate* delegate, UserDriverDelegate* userDriver);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Reads the settings and schedules the next automatic check.
    void start();
    bool canCheckForUpdates() const { return canCheck_; }
    std::optional<double> lastUpdateCheckDate() const { return lastCheck_; }
    bool automaticallyChecksForUpdates() const { return automatic_; }
    void setAutomaticallyChecksForUpdates(bool on);
    double updateCheckInterval() const { return interval_; }

    // A check the user asked for: an update found is always shown.
    void checkForUpdates();
    // The scheduled check, run early (tests and the scheduler itself).
    void checkInBackground();

    // Observers run on the main thread right after the property changed.
    int addObserver(Observer observer);
    void removeObserver(int token);

    const std::optional<UpdateCheckResult>& lastResult() const { return lastResult_; }
    // The update the standard interface shows, if any.
    const std::optional<AppcastItem>& shownUpdate() const { return shown_; }
    // The user dismisses the shown update: the session ends.
    void dismissShownUpdate();

    // Whether the bundle carries a feed entry and a public key that decodes.
    static bool bundleIsConfigured(const Bundle& bundle);

  private:
    struct Shared;
    void runCheck(bool userInitiated);
    void feedArrived(bool userInitiated, Expected<HTTPResponse, std::string> answer);
    static UpdateCheckResult failure(std::string reason);
    void finishCheck(bool userInitiated, UpdateCheckResult result);
    void schedule();
    void notify(Property p);

    Bundle bundle_;
    UpdaterDelegate* delegate_;
    UserDriverDelegate* userDriver_;
    bool started_ = false;
    bool canCheck_ = false;
    bool automatic_ = true;
    std::optional<double> lastCheck_;
    double interval_ = 86400;
    std::optional<UpdateCheckResult> lastResult_;
    std::optional<AppcastItem> shown_;
    std::vector<std::pair<int, Observer>> observers_;
    int nextToken_ = 1;
    int scheduleGeneration_ = 0;
    std::shared_ptr<Shared> shared_;
};

// The framework's standard update controller: owns the updater.
class StandardUpdaterController {
  public:
    StandardUpdaterController(const Bundle& bundle, bool startingUpdater, UpdaterDelegate* delegate,
                              UserDriverDelegate* userDriver);
    Updater& updater() { return updater_; }
    void checkForUpdates() { updater_.checkForUpdates(); }

  private:
    Updater updater_;
};

}  // namespace platform
