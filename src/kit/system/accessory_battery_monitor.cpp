#include "kit/system/accessory_battery_monitor.h"

#include "kit/services/kit_values.h"
#include "platform/thread.h"

namespace orrinvel {

const std::vector<std::string>& AccessoryBatteryMonitor::accessoryPowerSourceNotifications() {
    static const std::vector<std::string> names{
        std::string(platform::accessoryPowerSourceNotification),
        std::string(platform::accessoryPowerAttachNotification)};
    return names;
}

AccessoryBatteryMonitor::AccessoryBatteryMonitor(Options options)
    : options_(std::move(options)),
      queue_(kit::makeOwnedQueue(kit::ownedQueueLabel("AccessoryBatteryMonitor"))),
      core_({.policy = ReadPolicy::mergeRepeats,
             .demoWatches = DemoWatches::keep,
             .startWatches = [this] { startWatches(); },
             .stopWatches = [this] { stopWatches(); },
             .readOn = [this](std::function<void()> block) { queue_->async(std::move(block)); }}) {
    if (!options_.read) options_.read = [] { return AccessoryBatteryReader::read(); };
    if (!options_.activity) options_.activity = OrrinvelActivity::sharedPointer();
    if (!options_.notify) options_.notify = &platform::SystemNotify::shared();
}

std::shared_ptr<AccessoryBatteryMonitor> AccessoryBatteryMonitor::make(Options options) {
    return std::shared_ptr<AccessoryBatteryMonitor>(
        new AccessoryBatteryMonitor(std::move(options)));
}

AccessoryBatteryMonitor& AccessoryBatteryMonitor::shared() {
    static const auto* instance = new std::shared_ptr<AccessoryBatteryMonitor>(
        make({.changeSource = platform::systemPowerSources()}));
    return **instance;
}

AccessoryBatteryMonitor::~AccessoryBatteryMonitor() {
    for (int token : notifyTokens_) options_.notify->cancel(token);
}

void AccessoryBatteryMonitor::setDemand(const std::string& key, bool on) {
    core_.setDemand(key, on);
}

void AccessoryBatteryMonitor::start() {
    core_.start();
}

void AccessoryBatteryMonitor::stop() {
    core_.stop();
}

void AccessoryBatteryMonitor::startWatches() {
    isRunning.set(true);
    std::weak_ptr<AccessoryBatteryMonitor> weak = weak_from_this();
    for (const auto& name : accessoryPowerSourceNotifications()) {
        auto token = options_.notify->registerDispatch(name, platform::mainQueue(), [weak](int) {
            if (auto self = weak.lock()) self->requestRead();
        });
        if (token) notifyTokens_.push_back(*token);
    }
    if (options_.changeSource) changeWatch_ = options_.changeSource->subscribe({});
    timer_ = OrrinvelActivity::repeatingTimer(
        interval, 0.2 * interval,
        [weak] {
            if (auto self = weak.lock()) self->requestRead();
        },
        options_.activity);
    requestRead();
}

void AccessoryBatteryMonitor::stopWatches() {
    isRunning.set(false);
    for (int token : notifyTokens_) options_.notify->cancel(token);
    notifyTokens_.clear();
    changeWatch_.reset();
    timer_.invalidate();
}

void AccessoryBatteryMonitor::requestRead() {
    platform::assertMainThread();
    if (!core_.isWatching()) return;
    core_.read<std::vector<AccessoryBattery>>(
        options_.read, [this](std::vector<AccessoryBattery> b) { finishRead(std::move(b)); });
}

void AccessoryBatteryMonitor::finishRead(std::vector<AccessoryBattery> batteries) {
    devices.setIfChanged(std::move(batteries));
    if (!*hasRead) hasRead.set(true);
}

void AccessoryBatteryMonitor::setDemo(std::optional<std::vector<AccessoryBattery>> demo) {
    core_.setDemo(std::move(demo));
    applyDemo();
}

void AccessoryBatteryMonitor::applyDemo() {
    if (const auto& demo = core_.demo()) {
        devices.set(*demo);
        hasRead.set(true);
        return;
    }
    devices.set({});
    hasRead.set(false);
    if (*isRunning) requestRead();
}

}  // namespace orrinvel
