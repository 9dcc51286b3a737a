#pragma once
// Keeps the accessory batteries up to date for the kit's views while at least one
// view asks for them: it reads again when the system announces a change of the
// accessory power sources and, as a fallback, once a minute while the machine is
// not paused. Readings run on a serial background queue, at most one at a time
// (requests during a reading collapse into one follow-up reading), and are
// published on the main thread only when they belong to the current run
// (`generation`) and differ from what is shown. Demonstration data replaces live
// readings while set.
//
// Threads: everything here belongs to the main thread; the reader runs on `queue`.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/services/monitor_core.h"
#include "kit/services/orrinvel_activity.h"
#include "kit/system/accessory_battery.h"
#include "platform/dispatch.h"
#include "platform/power_sources.h"
#include "platform/published.h"
#include "platform/system_notify.h"

namespace orrinvel {

class AccessoryBatteryMonitor : public platform::ObservableObject,
                                public std::enable_shared_from_this<AccessoryBatteryMonitor> {
  public:
    static constexpr double interval = 60;
    static const std::vector<std::string>& accessoryPowerSourceNotifications();

    struct Options {
        // None: AccessoryBatteryReader::read().
        std::function<std::vector<AccessoryBattery>()> read{};
        std::shared_ptr<OrrinvelActivity> activity{};  // none: the shared tracker
        platform::SystemNotify* notify = nullptr;      // none: the shared one
        // Whose change watch runs while the monitor does (it posts the notices);
        // none: nothing to keep running.
        std::shared_ptr<platform::PowerSources> changeSource{};
    };

    static std::shared_ptr<AccessoryBatteryMonitor> make(Options options);
    // Made on first use (main thread), reading the system's sources.
    static AccessoryBatteryMonitor& shared();

    ~AccessoryBatteryMonitor();
    AccessoryBatteryMonitor(const AccessoryBatteryMonitor&) = delete;
    AccessoryBatteryMonitor& operator=(const AccessoryBatteryMonitor&) = delete;

    platform::Published<std::vector<AccessoryBattery>> devices{*this, {}};
    platform::Published<bool> hasRead{*this, false};
    platform::Published<bool> isRunning{*this, false};

    void setDemand(const std::string& key, bool on);
    void start();
    void stop();
    void requestRead();

    const std::optional<std::vector<AccessoryBattery>>& demo() const { return core_.demo(); }
    void setDemo(std::optional<std::vector<AccessoryBattery>> demo);

    int generation() const { return core_.run(); }
    std::size_t notifyTokenCount() const { return notifyTokens_.size(); }
    platform::SerialQueue& queue() { return *queue_; }

  private:
    explicit AccessoryBatteryMonitor(Options options);
    void startWatches();
    void stopWatches();
    void finishRead(std::vector<AccessoryBattery> batteries);
    void applyDemo();

    Options options_;
    std::unique_ptr<platform::SerialQueue> queue_;
    MonitorCore<std::vector<AccessoryBattery>> core_;
    ActivityTimer timer_;
    std::vector<int> notifyTokens_;
    std::unique_ptr<platform::PowerSourceSubscription> changeWatch_;
};

}  // namespace orrinvel
