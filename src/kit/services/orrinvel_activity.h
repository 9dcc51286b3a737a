#pragma once
// Whether the Mac is in use: the kit's monitors hold their periodic work while the
// machine sleeps, its displays sleep, the login session is switched away or the screen
// is locked.
//
// OrrinvelActivity keeps the set of pause reasons in force, fed by the workspace centre
// (sleep, displays' sleep, session) and the distributed centre (screen lock). A lock or
// unlock notice is only a hint: any local process can post one, so the lock state is
// confirmed with the session query before the set changes. Pause handlers run when the
// set stops being empty, wake handlers when it becomes empty again, each in registration
// order on the main thread.
//
// Threads: everything but shared() belongs to the main thread. shared() may be asked
// from any thread and makes the one instance exactly once. An instance removes its
// notification observers when it is destroyed (tests make their own instances).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/notifications.h"
#include "platform/run_loop.h"

namespace orrinvel {

// The stateless query of the current lock state.
struct ScreenLock {
    // The session dictionary's "CGSSessionScreenIsLocked" Boolean; false when there is no
    // dictionary, the key is missing or its value is no Boolean.
    static bool isLocked();
};

// A repeating timer handed to its caller: destroying the handle (or invalidate())
// ends the timer.
class ActivityTimer {
  public:
    ActivityTimer() = default;
    explicit ActivityTimer(std::shared_ptr<platform::Timer> timer) : timer_(std::move(timer)) {}
    ActivityTimer(ActivityTimer&&) noexcept = default;
    ActivityTimer& operator=(ActivityTimer&& other) noexcept;
    ActivityTimer(const ActivityTimer&) = delete;
    ActivityTimer& operator=(const ActivityTimer&) = delete;
    ~ActivityTimer() { invalidate(); }

    void invalidate();
    bool isValid() const { return timer_ && timer_->isValid(); }
    double interval() const { return timer_ ? timer_->interval() : 0; }
    double tolerance() const { return timer_ ? timer_->tolerance() : 0; }
    double fireDate() const { return timer_ ? timer_->fireDate() : 0; }

  private:
    std::shared_ptr<platform::Timer> timer_;
};

class OrrinvelActivity : public std::enable_shared_from_this<OrrinvelActivity> {
  public:
    enum class Pause { asleep, displaysAsleep, away, locked };

    static constexpr std::string_view screenLockedNotification = "com.apple.screenIsLocked";
    static constexpr std::string_view screenUnlockedNotification = "com.apple.screenIsUnlocked";

    // Where the notices come from and how the lock is confirmed.
    struct Sources {
        platform::NotificationCenter* workspace = nullptr;  // none: the workspace's centre
        platform::NotificationCenter* distributed =
            nullptr;                       // none: the default distributed centre
        std::function<bool()> isLocked{};  // none: ScreenLock::isLocked
    };

    // A new tracker, starting paused with `locked` when the screen is locked now.
    static std::shared_ptr<OrrinvelActivity> make(Sources sources);
    static std::shared_ptr<OrrinvelActivity> make();
    // The process's one tracker, made on first use from any thread.
    static OrrinvelActivity& shared();
    static std::shared_ptr<OrrinvelActivity> sharedPointer();

    ~OrrinvelActivity();
    OrrinvelActivity(const OrrinvelActivity&) = delete;
    OrrinvelActivity& operator=(const OrrinvelActivity&) = delete;

    bool isActive() const { return pauses_.empty(); }
    const std::set<Pause>& pauses() const { return pauses_; }

    // Handlers live as long as the tracker; capture their owners weakly.
    void onWake(std::function<void()> handler);
    void onPause(std::function<void()> handler);

    // The two transitions; the tracker's own observers call them.
    void pause(Pause reason);
    void resume(Pause reason);

    // Runs `action` now when no pause is in force, else nothing. Main thread.
    static void runUnlessPaused(const OrrinvelActivity& tracker,
                                const std::function<void()>& action);

    // A repeating timer on the calling thread's run loop in its default mode whose ticks
    // call `body` only while `tracker` (none: the shared tracker) has no pause; a tick in
    // a pause is dropped, never made up. Tolerance: the given one, else 0.2 × interval.
    static ActivityTimer repeatingTimer(double interval, std::optional<double> tolerance,
                                        std::function<void()> body,
                                        std::shared_ptr<OrrinvelActivity> tracker = nullptr);

    // The registrations this tracker holds, as (centre, token) pairs.
    std::size_t observerCount() const { return observers_.size(); }

  private:
    explicit OrrinvelActivity(Sources sources);
    void observe();
    void lockNoticeArrived(bool saysLocked);

    Sources sources_;
    std::set<Pause> pauses_;
    std::vector<std::function<void()>> wakeHandlers_;
    std::vector<std::function<void()>> pauseHandlers_;
    std::vector<std::pair<platform::NotificationCenter*, platform::NotificationToken>> observers_;
};

std::string_view pauseName(OrrinvelActivity::Pause pause);

}  // namespace orrinvel
