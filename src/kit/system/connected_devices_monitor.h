#pragma once
// Keeps the connected devices up to date for the kit's views while at least one asks
// for them. While watching it reads again on a change of the audio device list, on the
// two accessory power-source notices, when a battery-reporting HID service appears or
// goes (on Linux: the power_supply uevents), when the last pause of the activity tracker
// ends and at the latest every 300 s. Triggers are debounced by 0.25 s into one read;
// reads run on the serial queue "app.quennorbask.devices", are skipped during a pause,
// and are published on the main thread only when their generation is still current. A
// device seen for the first time gets a second read about 2.25 s later. Demonstration
// data replaces readings while set.
//
// AudioPropertyWatch owns one listener of the audio device list. Its target is shared:
// the listener registry and every callback in flight hold it, so a callback that arrives
// during or after cancel() finds a live target that has been told to do nothing.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/services/monitor_core.h"
#include "kit/services/orrinvel_activity.h"
#include "kit/system/connected_devices.h"
#include "platform/dispatch.h"
#include "platform/power_sources.h"
#include "platform/published.h"
#include "platform/system_notify.h"

namespace orrinvel {

// The listeners of the system audio object's device list. Listeners are called on the
// registry's own thread.
class AudioDeviceListListeners {
  public:
    using Listener = std::function<void()>;
    virtual ~AudioDeviceListListeners() = default;
    // 0 when registered, else a non-zero status.
    virtual int add(std::shared_ptr<const Listener> listener) = 0;
    virtual void remove(const std::shared_ptr<const Listener>& listener) = 0;
};

// Tests (and a platform without device-list changes) use this one: it registers
// listeners and calls them when told.
class ManualAudioDeviceListListeners final : public AudioDeviceListListeners {
  public:
    int add(std::shared_ptr<const Listener> listener) override;
    void remove(const std::shared_ptr<const Listener>& listener) override;
    // Calls every listener registered when the call starts, outside the lock.
    void fire();
    std::size_t count() const;
    // The listeners as registered now (a test keeps one to call it late).
    std::vector<std::shared_ptr<const Listener>> listeners() const;
    // Later registrations fail with this status (0: they succeed).
    void setFailure(int status) { failure_ = status; }

  private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<const Listener>> listeners_;
    int failure_ = 0;
};

class AudioPropertyWatch {
  public:
    // None when the registration is refused.
    static std::unique_ptr<AudioPropertyWatch> make(AudioDeviceListListeners& listeners,
                                                    platform::DispatchQueue& queue,
                                                    std::function<void()> handler);
    ~AudioPropertyWatch() { cancel(); }
    // Removes the listener; later callbacks do nothing. Again: nothing.
    void cancel();
    bool isRegistered() const { return isRegistered_; }

  private:
    struct Target {
        platform::DispatchQueue* queue;
        std::function<void()> handler;
        std::atomic<bool> cancelled{false};
    };
    AudioPropertyWatch(AudioDeviceListListeners& listeners, std::shared_ptr<Target> target,
                       std::shared_ptr<const AudioDeviceListListeners::Listener> listener)
        : listeners_(listeners), target_(std::move(target)), listener_(std::move(listener)) {}

    AudioDeviceListListeners& listeners_;
    std::shared_ptr<Target> target_;
    std::shared_ptr<const AudioDeviceListListeners::Listener> listener_;
    bool isRegistered_ = true;
};

class ConnectedDevicesMonitor : public platform::ObservableObject,
                                public std::enable_shared_from_this<ConnectedDevicesMonitor> {
  public:
    static constexpr double debounce = 0.25;
    static constexpr double safetyInterval = 300;
    static constexpr double safetyTolerance = 60;
    static constexpr double newcomerDelay = 2.0;

    struct Options {
        // None: the three system sources and their merge.
        std::function<std::vector<ConnectedDevice>()> read{};
        std::shared_ptr<OrrinvelActivity> activity{};  // none: the shared tracker
        platform::SystemNotify* notify = nullptr;      // none: the shared one
        // The device-list listeners; none: no audio watch.
        std::shared_ptr<AudioDeviceListListeners> audio{};
        // Whose change notices stand for HID services appearing and going; none: no
        // HID watch.
        std::shared_ptr<platform::PowerSources> hidChanges{};
    };
    static std::shared_ptr<ConnectedDevicesMonitor> make(Options options);
    static ConnectedDevicesMonitor& shared();
    ~ConnectedDevicesMonitor();

    platform::Published<std::vector<ConnectedDevice>> devices{*this, {}};
    platform::Published<bool> hasRead{*this, false};

    void want(const std::string& key, bool on);
    bool isWatching() const { return core_.isWatching(); }
    const std::optional<std::vector<ConnectedDevice>>& demo() const { return core_.demo(); }
    void setDemo(std::optional<std::vector<ConnectedDevice>> demo);
    platform::SerialQueue& queue() { return queue_; }
    int generation() const { return core_.run(); }
    bool hasAudioWatch() const { return audioWatch_ != nullptr; }
    bool hasPeripheralWatch() const { return peripheralWatch_ != nullptr; }
    std::size_t notifyTokenCount() const { return notifyTokens_.size(); }

  private:
    explicit ConnectedDevicesMonitor(Options options);
    void start();
    void stop();
    void scheduleRead(double after);
    void performRead();
    void publish(std::vector<ConnectedDevice> list);

    Options options_;
    platform::SerialQueue queue_{"app.quennorbask.devices"};
    MonitorCore<std::vector<ConnectedDevice>> core_;
    std::unique_ptr<AudioPropertyWatch> audioWatch_;
    std::unique_ptr<platform::PowerSourceSubscription> peripheralWatch_;
    std::vector<int> notifyTokens_;
    ActivityTimer safetyTimer_;
    std::shared_ptr<platform::WorkItem> readWork_;
};

}  // namespace orrinvel
