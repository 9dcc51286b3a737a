#pragma once
// The app's side of the software-update framework: when the updater runs, which feed
// address may replace the bundle's, the release channel, which appcast item is offered
// (never a newer major version, never a build that is not newer than the running one),
// how scheduled updates are announced, and the version line of the About page.
//
// KestaUpdater publishes canCheck, lastChecked, checksAutomatically and pendingVersion
// for the settings and the panel. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/software_update.h"

namespace kesta {

// The licence notice of what the updater stands on (its signature checks), which the
// notices sheet shows second.
inline constexpr std::string_view kestaUpdaterNoticeName = "libssl-dev";

class KestaUpdater final : public platform::ObservableObject,
                           public platform::UpdaterDelegate,
                           public platform::UserDriverDelegate {
  public:
    // The maker's own domain: https feeds on it or any of its subdomains may replace
    // the bundle's feed address.
    static constexpr std::string_view makerDomain = "quennorbask.app";
    static constexpr std::string_view feedURLKey = "updates.feedURL";

    static KestaUpdater& shared();
    // An updater of another bundle (tests).
    explicit KestaUpdater(const platform::Bundle& bundle);
    ~KestaUpdater();

    platform::Published<bool> canCheck{*this, false};
    platform::Published<std::optional<double>> lastChecked{*this, std::nullopt};
    platform::Published<std::optional<std::string>> pendingVersion{*this, std::nullopt};
    const platform::Published<bool>& checksAutomatically() const { return checksAutomatically_; }

    // An application bundle whose information holds both the feed and the public key.
    bool updaterConfigured() const;
    void startUpdater();
    void checkNow();
    // "Version 2.3", then " · an update is ready" or " · checked <relative time>".
    std::string versionStatus() const;

    void setChecksAutomatically(bool on);
    void setCanCheck(bool on) { canCheck.set(on); }
    void setLastChecked(std::optional<double> date) { lastChecked.set(date); }
    void setPendingVersion(std::optional<std::string> v) { pendingVersion.set(std::move(v)); }
    void notePendingVersion(const std::string& version);
    void clearPendingVersion();

    platform::StandardUpdaterController* controller() { return controller_.get(); }

    // The rules, stateless.
    static std::optional<std::string> overrideFeedURL(const platform::Defaults& defaults);
    static std::optional<platform::AppcastItem> bestUpdate(const platform::Appcast& appcast,
                                                           const std::string& displayVersion,
                                                           const std::string& buildVersion);

    // UpdaterDelegate
    std::set<std::string> allowedChannels() override;
    std::optional<std::string> feedURLString() override;
    bool mayPerformUpdateCheck() override { return true; }
    std::optional<platform::AppcastItem> bestValidUpdate(const platform::Appcast& appcast) override;
    void updaterWillRelaunchApplication() override;
    // UserDriverDelegate
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool shouldHandleShowingScheduledUpdate(const platform::AppcastItem&, bool immediateFocus) override {
        return immediateFocus;
    }
    void willHandleShowingUpdate(bool handleShowing, const platform::AppcastItem& item) override;
    void didReceiveUserAttention(const platform::AppcastItem&) override;
    void willFinishUpdateSession() override;

  private:
    struct Alive {
        KestaUpdater* self;
    };
    platform::Bundle bundle_;
    platform::Published<bool> checksAutomatically_{*this, false};
    std::unique_ptr<platform::StandardUpdaterController> controller_;
    std::shared_ptr<Alive> alive_;
    int observation_ = 0;
};

// "2 hours ago", "yesterday", "in 3 days": `date` relative to `now` (seconds since the
// reference date), in the user's language, named where the language has a name.
std::string relativeDateText(double date, double now);

}  // namespace kesta
