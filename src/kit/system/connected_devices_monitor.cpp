#include "kit/system/connected_devices_monitor.h"

#include <algorithm>

#include "kit/system/bluez_audio_devices.h"
#include "platform/thread.h"

namespace orrinvel {

// --- Listeners ---

int ManualAudioDeviceListListeners::add(std::shared_ptr<const Listener> listener) {
    std::lock_guard<std::mutex> guard(lock_);
    if (failure_) return failure_;
    listeners_.push_back(std::move(listener));
    return 0;
}

void ManualAudioDeviceListListeners::remove(const std::shared_ptr<const Listener>& listener) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase(listeners_, listener);
}

void ManualAudioDeviceListListeners::fire() {
    for (const auto& listener : listeners()) (*listener)();
}

std::size_t ManualAudioDeviceListListeners::count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return listeners_.size();
}

std::vector<std::shared_ptr<const AudioDeviceListListeners::Listener>>
ManualAudioDeviceListListeners::listeners() const {
    std::lock_guard<std::mutex> guard(lock_);
    return listeners_;
}

std::unique_ptr<AudioPropertyWatch> AudioPropertyWatch::make(AudioDeviceListListeners& listeners,
                                                            platform::DispatchQueue& queue,
                                                            std::function<void()> handler) {
    auto target = std::make_shared<Target>();
    target->queue = &queue;
    target->handler = std::move(handler);
    // The listener holds the target, so a call in flight keeps it alive.
    auto listener = std::make_shared<const AudioDeviceListListeners::Listener>([target] {
        if (target->cancelled.load()) return;
        target->queue->async([target] {
            if (!target->cancelled.load()) target->handler();
        });
    });
    if (listeners.add(listener) != 0) return nullptr;
    return std::unique_ptr<AudioPropertyWatch>(
        new AudioPropertyWatch(listeners, std::move(target), std::move(listener)));
}

void AudioPropertyWatch::cancel() {
    if (!isRegistered_) return;
    isRegistered_ = false;
    target_->cancelled.store(true);
    listeners_.remove(listener_);
}

// --- Monitor ---

ConnectedDevicesMonitor::ConnectedDevicesMonitor(Options options)
    : options_(std::move(options)),
      core_({.policy = ReadPolicy::latestWins,
             .demoWatches = DemoWatches::stop,
             .startWatches = [this] { start(); },
             .stopWatches = [this] { stop(); },
             .readOn = [this](std::function<void()> block) { queue_.async(std::move(block)); }}) {
    if (!options_.read) {
        options_.read = [] {
            auto routes = ConnectedDeviceSources::audioRoutes(*DesktopAudioDevices::shared());
            auto peripherals = ConnectedDeviceSources::peripherals(*platform::systemHIDRegistry());
            auto readings = ConnectedDeviceSources::batteryReadings(*platform::systemPowerSources());
            return ConnectedDeviceSources::merge(routes, peripherals, readings);
        };
    }
    if (!options_.activity) options_.activity = OrrinvelActivity::sharedPointer();
    if (!options_.notify) options_.notify = &platform::SystemNotify::shared();
}

std::shared_ptr<ConnectedDevicesMonitor> ConnectedDevicesMonitor::make(Options options) {
    std::shared_ptr<ConnectedDevicesMonitor> monitor(new ConnectedDevicesMonitor(std::move(options)));
    std::weak_ptr<ConnectedDevicesMonitor> weak = monitor;
    monitor->options_.activity->onWake([weak] {
        if (auto self = weak.lock()) self->scheduleRead(debounce);
    });
    return monitor;
}

ConnectedDevicesMonitor& ConnectedDevicesMonitor::shared() {
    static const auto* instance = new std::shared_ptr<ConnectedDevicesMonitor>(
        make({.hidChanges = platform::systemPowerSources()}));
    return **instance;
}

ConnectedDevicesMonitor::~ConnectedDevicesMonitor() {
    if (audioWatch_) audioWatch_->cancel();
    for (int token : notifyTokens_) options_.notify->cancel(token);
    if (readWork_) readWork_->cancel();
}

void ConnectedDevicesMonitor::want(const std::string& key, bool on) {
    core_.setDemand(key, on);
}

void ConnectedDevicesMonitor::start() {
    std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
    auto ticket = core_.ticket();
    auto trigger = [weak, ticket] {
        auto self = weak.lock();
        if (self && ticket.isCurrent()) self->scheduleRead(debounce);
    };
    if (options_.audio)
        audioWatch_ = AudioPropertyWatch::make(*options_.audio, platform::mainQueue(), trigger);
    if (options_.hidChanges) {
        // Each change arrives on the main loop; it is a notice on the read queue, which
        // hands the read request back to the main thread.
        peripheralWatch_ = options_.hidChanges->subscribe([weak, ticket, trigger] {
            auto self = weak.lock();
            if (!self) return;
            self->queue_.async([ticket, trigger] { ticket.post(trigger); });
        });
    }
    for (auto name : {platform::accessoryPowerSourceNotification, platform::accessoryPowerAttachNotification}) {
        auto token = options_.notify->registerDispatch(name, platform::mainQueue(),
                                                       [trigger](int) { trigger(); });
        if (token) notifyTokens_.push_back(*token);
    }
    safetyTimer_ = OrrinvelActivity::repeatingTimer(
        safetyInterval, safetyTolerance,
        [weak] {
            if (auto self = weak.lock()) self->scheduleRead(debounce);
        },
        options_.activity);
    scheduleRead(0);
}

void ConnectedDevicesMonitor::stop() {
    if (audioWatch_) audioWatch_->cancel();
    audioWatch_.reset();
    peripheralWatch_.reset();
    for (int token : notifyTokens_) options_.notify->cancel(token);
    notifyTokens_.clear();
    safetyTimer_.invalidate();
    if (readWork_) readWork_->cancel();
    readWork_.reset();
}

void ConnectedDevicesMonitor::scheduleRead(double after) {
    if (!core_.isWatching()) return;
    if (readWork_) readWork_->cancel();
    std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
    readWork_ = platform::WorkItem::make([weak] {
        if (auto self = weak.lock()) self->performRead();
    });
    platform::mainQueue().asyncAfter(after, readWork_);
}

void ConnectedDevicesMonitor::performRead() {
    readWork_.reset();
    if (!core_.isWatching()) return;
    if (!options_.activity->pauses().empty()) return;
    core_.read<std::vector<ConnectedDevice>>(
        options_.read, [this](std::vector<ConnectedDevice> list) { publish(std::move(list)); });
}

void ConnectedDevicesMonitor::publish(std::vector<ConnectedDevice> list) {
    bool newcomer = std::any_of(list.begin(), list.end(), [&](const ConnectedDevice& d) {
        return std::none_of(devices->begin(), devices->end(),
                            [&](const ConnectedDevice& old) { return old.id == d.id; });
    });
    if (!*hasRead) hasRead.set(true);
    devices.setIfChanged(std::move(list));
    if (newcomer) {
        std::weak_ptr<ConnectedDevicesMonitor> weak = weak_from_this();
        platform::mainQueue().asyncAfter(newcomerDelay, [weak] {
            if (auto self = weak.lock()) self->scheduleRead(debounce);
        });
    }
}

void ConnectedDevicesMonitor::setDemo(std::optional<std::vector<ConnectedDevice>> demo) {
    platform::assertMainThread();
    if (!demo && !core_.demo()) return;
    if (demo) {
        core_.setDemo(demo);
        devices.set(*demo);
        hasRead.set(true);
        return;
    }
    devices.set({});
    hasRead.set(false);
    core_.setDemo(std::nullopt);
}

}  // namespace orrinvel
