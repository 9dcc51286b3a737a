#pragma once
// The Accessibility permission: asking whether it is granted, asking with the system's
// prompt, opening its settings pane, and a watcher that keeps an up-to-date answer.
//
// AccessibilityWatcher listens to the system's Accessibility notice and to the app
// becoming active, reads the state again at each settle delay after that notice, and
// polls while the permission is missing. It lives on the main thread; destroying it
// removes its observers, its poll timer and its pending settle reads.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dispatch.h"
#include "platform/notifications.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/run_loop.h"

namespace orrinvel {

inline constexpr std::string_view NSApplicationDidBecomeActiveNotification =
    "NSApplicationDidBecomeActiveNotification";

struct AccessibilityAccess {
    static constexpr std::string_view settingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

    static bool isTrusted();
    // Asks with the system's prompt when not trusted; the state reported at once.
    static bool requestTrust();
    // Opens the Accessibility list of the privacy settings.
    static void openSettings();
    // Posted on the distributed centre when Accessibility settings change.
    static std::string_view changedNotification();

    // The last state seen, turning a new reading into a change.
    struct GrantWatch {
        class Change {
          public:
            enum Value { granted, revoked };
            constexpr Change(Value v) : value_(v) {}  // NOLINT: implicit on purpose
            static constexpr Change from(bool isGranted) { return isGranted ? granted : revoked; }
            static std::optional<Change> fromRaw(std::string_view raw);
            std::string_view rawValue() const { return value_ == granted ? "granted" : "revoked"; }
            constexpr operator Value() const { return value_; }  // NOLINT

          private:
            Value value_;
        };

        bool isGranted = false;
        // None when `now` equals the last state; otherwise stores it and says which way.
        std::optional<Change> update(bool now);
        friend bool operator==(const GrantWatch&, const GrantWatch&) = default;
    };
};

class AccessibilityWatcher : public platform::ObservableObject,
                             public std::enable_shared_from_this<AccessibilityWatcher> {
  public:
    struct Options {
        std::function<bool()> check;
        double pollInterval = 2.0;
        std::vector<double> settleDelays{0.5, 1.5};
        platform::NotificationCenter* systemCenter =
            nullptr;                                        // none: the default distributed centre
        platform::NotificationCenter* appCenter = nullptr;  // none: the default centre
    };

    // Reads the state once; observes and polls nothing until start().
    static std::shared_ptr<AccessibilityWatcher> make(Options options);
    // The process's watcher over the real trust check, made on first use.
    static AccessibilityWatcher& shared();
    ~AccessibilityWatcher();

    platform::Published<bool> isGranted{*this, false};
    // The new state, once per real change.
    platform::Stream<bool> changed;

    void start();
    void stop();
    std::optional<AccessibilityAccess::GrantWatch::Change> refresh();
    bool isWatching() const { return watching_; }
    bool isPolling() const { return poll_ != nullptr; }
    std::size_t observerCount() const { return observers_.size(); }
    double pollInterval() const { return options_.pollInterval; }

  private:
    explicit AccessibilityWatcher(Options options);
    void accessibilityChanged();
    void updatePolling();

    Options options_;
    bool watching_ = false;
    AccessibilityAccess::GrantWatch watch_;
    std::vector<std::pair<platform::NotificationCenter*, platform::NotificationToken>> observers_;
    std::shared_ptr<platform::Timer> poll_;
    std::vector<std::shared_ptr<platform::WorkItem>> settles_;
};

}  // namespace orrinvel
