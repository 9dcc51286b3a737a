#pragma once
// Five facts about the machine that decide whether the window engine may act: this
// process's Accessibility trust, Stage Manager, the screen lock, the screens' sleep and
// whether the login session is the active one. They are kept from the distributed and
// workspace notifications and from re-reading the trust and the window manager's setting;
// one callback hears of every change.
//
// The controller owns the one watch. Main thread only: every notification is delivered
// on the main queue, the delayed re-read is a main-queue block, and each handler holds
// the watch weakly, so a released watch turns them into no-ops.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/info_value.h"
#include "platform/notifications.h"

namespace kesta {

class KestaSystemWatch : public std::enable_shared_from_this<KestaSystemWatch> {
  public:
    // The centres the watch observes; tests may give their own.
    struct Centers {
        platform::NotificationCenter* distributed = nullptr;  // none: the default distributed one
        platform::NotificationCenter* workspace = nullptr;    // none: the workspace centre
    };
    // After an Accessibility notice the trust is read again this much later, once the
    // system has finished applying the change.
    static constexpr double accessibilityRecheckDelay = 0.4;

    // Reads the trust, Stage Manager and the session's lock once; observes nothing yet.
    static std::shared_ptr<KestaSystemWatch> make();
    static std::shared_ptr<KestaSystemWatch> make(Centers centers);
    ~KestaSystemWatch();
    KestaSystemWatch(const KestaSystemWatch&) = delete;
    KestaSystemWatch& operator=(const KestaSystemWatch&) = delete;

    std::function<void()> onChange;

    bool hasAccessibility() const { return hasAccessibility_; }
    bool stageManagerOn() const { return stageManagerOn_; }
    bool screenLocked() const { return screenLocked_; }
    bool screensAsleep() const { return screensAsleep_; }
    bool sessionInactive() const { return sessionInactive_; }

    // Starts observing; does nothing while it already observes.
    void startSystemWatch();
    // Removes every observer; a later start observes again.
    void stop();
    bool isObserving() const { return !observers_.empty(); }
    // Reads the trust and Stage Manager again; onChange runs when either changed.
    void recheck();

    // The window manager's "GloballyEnabled", read afresh; false when missing or unreadable.
    static bool stageManagerFlag();
    // The session's "CGSSessionScreenIsLocked": a Boolean as it is, an integer true when not
    // zero; anything else, a missing key or no session gives false.
    static bool sessionScreenLocked();
    static bool screenLockedIn(const std::optional<platform::InfoDictionary>& session);

  private:
    explicit KestaSystemWatch(Centers centers);
    // Applies `effect` to the three session flags; onChange runs when any of them changed.
    void apply(const std::function<void(KestaSystemWatch&)>& effect);

    Centers centers_;
    bool hasAccessibility_ = false;
    bool stageManagerOn_ = false;
    bool screenLocked_ = false;
    bool screensAsleep_ = false;
    bool sessionInactive_ = false;
    std::vector<std::pair<platform::NotificationCenter*, platform::NotificationToken>> observers_;
};

}  // namespace kesta
