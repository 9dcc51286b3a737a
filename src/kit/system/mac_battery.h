#pragma once
// The machine's own battery and power supply: charge, charging, plugged in, fully
// charged, time estimates, adapter wattage and Low Power Mode, the texts, symbol
// and tone views show, and one observable status kept up to date while a view asks.
//
// MacBatteryStatus::read is blocking and stateless (any thread). MacBatteryMonitor
// belongs to the main thread: while it has demands it refreshes on every power-source
// change and every Low Power Mode change; its change subscription ends when it stops
// or is destroyed, and the callbacks hold it weakly.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kit/services/monitor_core.h"
#include "kit/system/low_power_mode.h"
#include "platform/notifications.h"
#include "platform/observable.h"
#include "platform/power_sources.h"
#include "platform/published.h"

namespace orrinvel {

struct MacBatteryStatus {
    enum class Tone { lowPower, low, power, battery };
    static constexpr int lowPercent = 20;

    bool hasBattery = false;
    int percent = 0;
    bool isCharging = false;
    bool isPluggedIn = false;
    bool isFullyCharged = false;
    std::optional<int> minutesToFull{};
    std::optional<int> minutesToEmpty{};
    bool isEstimating = false;
    bool isLowPowerMode = false;
    std::optional<int> adapterWatts{};
    // The battery gave its charge. When it did not (its capacity could not be read),
    // `percent` is 0 and no text states a charge or calls it low.
    bool chargeKnown = true;

    static MacBatteryStatus unknown() { return {}; }
    static MacBatteryStatus read(platform::PowerSources& sources, bool lowPowerMode);
    // The system's sources and Low Power Mode flag.
    static MacBatteryStatus read();
    static bool isInternalBattery(const platform::InfoValue& description);

    Tone tone() const;
    std::string symbolName() const;
    std::string label() const;
    bool isNotCharging() const;
    std::optional<int> activeMinutes() const;
    std::string timeText(const std::string& locale) const;
    std::optional<std::string> detailText(const std::string& locale) const;
    std::string accessibilityText() const;
    static std::string clockText(int minutes, const std::string& locale);

    friend bool operator==(const MacBatteryStatus&, const MacBatteryStatus&) = default;
};
std::ostream& operator<<(std::ostream& os, const MacBatteryStatus& s);

class MacBatteryMonitor : public platform::ObservableObject,
                          public std::enable_shared_from_this<MacBatteryMonitor> {
  public:
    struct Options {
        std::shared_ptr<platform::PowerSources> sources{};  // none: the system's
        platform::NotificationCenter* center = nullptr;     // none: the default centre
        // None: the process information's flag where a test set it, else the
        // power-profiles daemon or the platform profile (low_power_mode.h).
        std::function<bool()> isLowPowerMode{};
        // Starts watching Low Power Mode while running, calling its argument on any
        // thread at a change; none: the daemon and the platform profile when
        // isLowPowerMode is none too, else nothing.
        std::function<std::unique_ptr<LowPowerModeWatch>(std::function<void()>)>
            watchLowPowerMode{};
    };

    static std::shared_ptr<MacBatteryMonitor> make(Options options);
    static MacBatteryMonitor& shared();
    ~MacBatteryMonitor();
    MacBatteryMonitor(const MacBatteryMonitor&) = delete;
    MacBatteryMonitor& operator=(const MacBatteryMonitor&) = delete;

    platform::Published<MacBatteryStatus> status{*this, MacBatteryStatus::unknown()};
    platform::Published<bool> isRunning{*this, false};

    void setDemand(const std::string& key, bool on);
    void start();
    void stop();
    void refresh();

    const std::optional<MacBatteryStatus>& demo() const { return core_.demo(); }
    void setDemo(std::optional<MacBatteryStatus> demo);
    bool watchesPowerSources() const { return runLoopSource_ != nullptr; }

  private:
    explicit MacBatteryMonitor(Options options);
    MacBatteryStatus readNow();
    void startWatches();
    void stopWatches();

    Options options_;
    MonitorCore<MacBatteryStatus> core_;
    std::unique_ptr<platform::PowerSourceSubscription> runLoopSource_;
    std::optional<platform::NotificationToken> powerStateObserver_;
    std::unique_ptr<LowPowerModeWatch> lowPowerWatch_;
};

}  // namespace orrinvel
