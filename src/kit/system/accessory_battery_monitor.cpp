#include "kit/system/accessory_battery_monitor.h"

#include "kit/services/kit_values.h"
#include "kit/system/demand_keys.h"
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
      queue_(kit::makeOwnedQueue(kit::ownedQueueLabel("AccessoryBatteryMonitor"))) {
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
    platform::assertMainThread();
    if (updateDemandKeys(demands_, key, on))
        start();
    else
        stop();
}

void AccessoryBatteryMonitor::start() {
    platform::assertMainThread();
    if (*isRunning) return;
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

void AccessoryBatteryMonitor::stop() {
    platform::assertMainThread();
    if (!*isRunning) return;
    isRunning.set(false);
    ++generation_;
    for (int token : notifyTokens_) options_.notify->cancel(token);
    notifyTokens_.clear();
    changeWatch_.reset();
    timer_.invalidate();
    reading_ = readAgain_ = false;
}

void AccessoryBatteryMonitor::requestRead() {
    platform::assertMainThread();
    if (!*isRunning || demo_) return;
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    int generation = generation_;
    std::weak_ptr<AccessoryBatteryMonitor> weak = weak_from_this();
    queue_->async([weak, generation, read = options_.read] {
        auto batteries = read();
        platform::mainQueue().async([weak, generation, batteries = std::move(batteries)]() mutable {
            if (auto self = weak.lock()) self->finishRead(generation, std::move(batteries));
        });
    });
}

void AccessoryBatteryMonitor::finishRead(int generation, std::vector<AccessoryBattery> batteries) {
    if (generation != generation_) return;
    reading_ = false;
    devices.setIfChanged(std::move(batteries));
    if (!*hasRead) hasRead.set(true);
    if (readAgain_) {
        readAgain_ = false;
        requestRead();
    }
}

void AccessoryBatteryMonitor::setDemo(std::optional<std::vector<AccessoryBattery>> demo) {
    platform::assertMainThread();
    demo_ = std::move(demo);
    applyDemo();
}

void AccessoryBatteryMonitor::applyDemo() {
    ++generation_;
    reading_ = false;
    if (demo_) {
        devices.set(*demo_);
        hasRead.set(true);
        return;
    }
    devices.set({});
    hasRead.set(false);
    if (*isRunning) requestRead();
}

}  // namespace orrinvel
