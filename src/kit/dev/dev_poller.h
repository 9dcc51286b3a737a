#pragma once
// Demand-keyed polling on the main thread.
//
// Clients add and remove demand keys; while any key is present a repeating timer runs
// `work` every `interval` seconds (tolerance 0.2 × interval), skipping ticks while the
// activity tracker has a pause in force. The first key and every wake look at once
// unless the last look is younger than 0.8 × interval. Main thread only; the poller's
// timer ends with it, and the wake handler it leaves with the tracker does nothing once
// the poller is gone.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/services/orrinvel_activity.h"
#include "platform/run_loop.h"

namespace orrinvel {

class DevPoller : public std::enable_shared_from_this<DevPoller> {
  public:
    // `activity` none: the shared tracker.
    static std::shared_ptr<DevPoller> make(std::function<void()> work, double interval,
                                           std::shared_ptr<OrrinvelActivity> activity = nullptr);
    ~DevPoller();
    DevPoller(const DevPoller&) = delete;
    DevPoller& operator=(const DevPoller&) = delete;

    // A caller that changes it calls schedule() when the value changed.
    double interval;
    // The wall time of the last look.
    std::optional<double> lastLook;
    std::function<void()> work;

    const std::set<std::string>& keys() const { return keys_; }
    void setDemand(const std::string& key, bool active);
    // Restarts the timer at `interval` while keys exist; stops it otherwise.
    void schedule();
    void lookIfDue();
    void lookNow();
    bool hasTimer() const { return timer_ != nullptr; }
    double timerInterval() const { return timer_ ? timer_->interval() : 0; }
    double timerTolerance() const { return timer_ ? timer_->tolerance() : 0; }
    double timerFireDate() const { return timer_ ? timer_->fireDate() : 0; }

  private:
    DevPoller(std::function<void()> work, double interval,
              std::shared_ptr<OrrinvelActivity> activity);
    void stopTimer();

    std::shared_ptr<OrrinvelActivity> activity_;
    std::set<std::string> keys_;
    std::shared_ptr<platform::Timer> timer_;
};

}  // namespace orrinvel
