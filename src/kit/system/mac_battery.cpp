#include "kit/system/mac_battery.h"

#include <algorithm>
#include <cmath>

#include "platform/duration_format.h"
#include "platform/process_info.h"
#include "platform/thread.h"

namespace orrinvel {

using platform::InfoValue;

namespace {

std::optional<std::int64_t> exactInteger(const platform::InfoDictionary& d, std::string_view key) {
    const InfoValue* v = platform::infoLookup(d, key);
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<std::int64_t>(&v->value)) return *i;
    return std::nullopt;
}
const std::string* text(const platform::InfoDictionary& d, std::string_view key) {
    const InfoValue* v = platform::infoLookup(d, key);
    return v ? v->stringValue() : nullptr;
}
std::optional<bool> boolean(const platform::InfoDictionary& d, std::string_view key) {
    const InfoValue* v = platform::infoLookup(d, key);
    return v ? v->boolValue() : std::nullopt;
}
int clampInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

bool MacBatteryStatus::isInternalBattery(const InfoValue& description) {
    const auto* d = description.dictionaryValue();
    if (!d) return false;
    const std::string* type = text(*d, "Type");
    return type && *type == "InternalBattery" && boolean(*d, "Is Present") != false;
}

MacBatteryStatus MacBatteryStatus::read(platform::PowerSources& sources, bool lowPowerMode) {
    MacBatteryStatus s = unknown();
    s.isLowPowerMode = lowPowerMode;
    auto snapshot = sources.snapshot();
    if (!snapshot) {
        s.isPluggedIn = true;
        return s;
    }
    const platform::InfoDictionary* battery = nullptr;
    if (snapshot->sources)
        for (const auto& description : *snapshot->sources)
            if (isInternalBattery(description)) {
                battery = description.dictionaryValue();
                break;
            }
    const auto& providing = snapshot->providingType;
    if (!battery) {
        s.isPluggedIn = !providing || *providing == "AC Power";
        return s;
    }
    const auto& d = *battery;
    auto capacity = exactInteger(d, "Current Capacity");
    s.chargeKnown = capacity.has_value();
    std::int64_t current = capacity.value_or(0);
    std::int64_t maximum = exactInteger(d, "Max Capacity").value_or(100);
    if (maximum >= 1)
        s.percent = static_cast<int>(
            std::clamp(std::round(double(current) * 100.0 / double(maximum)), 0.0, 100.0));
    if (const std::string* state = text(d, "Power Source State"))
        s.isPluggedIn = *state == "AC Power";
    else
        s.isPluggedIn = providing && *providing == "AC Power";
    s.isCharging = boolean(d, "Is Charging").value_or(false);
    s.hasBattery = true;

    auto charged = boolean(d, "Is Charged");
    if (!s.isPluggedIn) {
        std::int64_t t = exactInteger(d, "Time to Empty").value_or(-1);
        if (t >= 1) s.minutesToEmpty = clampInt(t);
        s.isEstimating = t < 0;
        s.isFullyCharged = false;
        return s;
    }
    if (charged == true) {
        s.isFullyCharged = true;
    } else if (!s.isCharging) {
        s.isFullyCharged = s.percent == 100;
    } else if (s.percent < 100) {
        std::int64_t t = exactInteger(d, "Time to Full Charge").value_or(-1);
        if (t >= 1) s.minutesToFull = clampInt(t);
        s.isEstimating = t < 0;
        s.isFullyCharged = false;
    } else {
        s.isFullyCharged = true;
    }
    if (auto adapter = sources.externalAdapterDetails(); adapter && adapter->dictionaryValue()) {
        auto watts = exactInteger(*adapter->dictionaryValue(), "Watts");
        if (watts && *watts > 0) s.adapterWatts = clampInt(*watts);
    }
    return s;
}

MacBatteryStatus MacBatteryStatus::read() {
    return read(*platform::systemPowerSources(), platform::ProcessInfo::isLowPowerModeEnabled());
}

MacBatteryStatus::Tone MacBatteryStatus::tone() const {
    if (isLowPowerMode) return Tone::lowPower;
    if (hasBattery && chargeKnown && percent <= lowPercent && !isPluggedIn) return Tone::low;
    if (isPluggedIn) return Tone::power;
    return Tone::battery;
}

std::string MacBatteryStatus::symbolName() const {
    if (hasBattery && isCharging) return "battery.100percent.bolt";
    if (hasBattery && !isPluggedIn) {
        if (percent > 87) return "battery.100percent";
        if (percent > 62) return "battery.75percent";
        if (percent > 37) return "battery.50percent";
        if (percent < 13) return "battery.0percent";
        return "battery.25percent";
    }
    return "powerplug.fill";
}

std::string MacBatteryStatus::label() const {
    if (!hasBattery) return "Power adapter";
    if (isCharging && !isFullyCharged) return "Charging";
    if (isPluggedIn) return isFullyCharged ? "Charged" : "Not charging";
    if (isLowPowerMode) return "Low Power Mode";
    return chargeKnown && percent <= lowPercent ? "Low battery" : "On battery";
}

bool MacBatteryStatus::isNotCharging() const {
    return hasBattery && isPluggedIn && !isCharging && !isFullyCharged;
}

std::optional<int> MacBatteryStatus::activeMinutes() const {
    if (!hasBattery) return std::nullopt;
    if (!isPluggedIn) return minutesToEmpty;
    if (isCharging && !isFullyCharged) return minutesToFull;
    return std::nullopt;
}

std::string MacBatteryStatus::clockText(int minutes, const std::string& locale) {
    return platform::formatDurationPositional(double(std::max(0, minutes)) * 60, locale);
}

std::string MacBatteryStatus::timeText(const std::string& locale) const {
    if (!hasBattery) return "";
    std::optional<int> minutes;
    if (isPluggedIn) {
        if (isFullyCharged) return "Charged";
        if (!isCharging) return "Not charging";
        minutes = minutesToFull;
    } else {
        minutes = minutesToEmpty;
    }
    if (!minutes) return "Calculating…";
    std::string clock = clockText(*minutes, locale);
    return isCharging ? "Full in " + clock : clock + " left";
}

std::optional<std::string> MacBatteryStatus::detailText(const std::string& locale) const {
    if (!hasBattery) return std::nullopt;
    std::optional<int> minutes;
    if (isPluggedIn) {
        if (isFullyCharged) return std::nullopt;
        if (!isCharging) {
            if (!chargeKnown) return std::nullopt;
            return "Holding at " + std::to_string(percent) + "%";
        }
        minutes = minutesToFull;
    } else {
        minutes = minutesToEmpty;
    }
    if (!minutes) return isCharging ? "Working out time to full…" : "Working out time left…";
    std::string duration = platform::formatDurationAbbreviated(double(*minutes) * 60, locale);
    return isCharging ? "Full in " + duration : duration + " left";
}

std::string MacBatteryStatus::accessibilityText() const {
    if (!hasBattery) return "On power adapter";
    if (!chargeKnown) return "Battery charge unknown, " + label();
    return "Battery " + std::to_string(percent) + "%, " + label();
}

std::ostream& operator<<(std::ostream& os, const MacBatteryStatus& s) {
    auto opt = [&](const std::optional<int>& v) {
        return v ? std::to_string(*v) : std::string("none");
    };
    return os << "{battery=" << s.hasBattery << " " << s.percent << "% charging=" << s.isCharging
              << " plugged=" << s.isPluggedIn << " full=" << s.isFullyCharged
              << " toFull=" << opt(s.minutesToFull) << " toEmpty=" << opt(s.minutesToEmpty)
              << " estimating=" << s.isEstimating << " lowPower=" << s.isLowPowerMode
              << " watts=" << opt(s.adapterWatts) << " chargeKnown=" << s.chargeKnown << '}';
}

// Monitor

MacBatteryMonitor::MacBatteryMonitor(Options options)
    : options_(std::move(options)),
      core_({.demoWatches = DemoWatches::keep,
             .startWatches = [this] { startWatches(); },
             .stopWatches = [this] { stopWatches(); }}) {
    if (!options_.sources) options_.sources = platform::systemPowerSources();
    if (!options_.center) options_.center = &platform::NotificationCenter::defaultCenter();
    if (!options_.isLowPowerMode) {
        options_.isLowPowerMode = [] {
            return platform::ProcessInfo::isLowPowerModeEnabled() || LowPowerMode::read();
        };
        if (!options_.watchLowPowerMode)
            options_.watchLowPowerMode = [](std::function<void()> onChange) {
                return LowPowerModeWatch::start({}, std::move(onChange));
            };
    }
    status.set(readNow());
}

std::shared_ptr<MacBatteryMonitor> MacBatteryMonitor::make(Options options) {
    return std::shared_ptr<MacBatteryMonitor>(new MacBatteryMonitor(std::move(options)));
}

MacBatteryMonitor& MacBatteryMonitor::shared() {
    static const auto* instance = new std::shared_ptr<MacBatteryMonitor>(make({}));
    return **instance;
}

MacBatteryMonitor::~MacBatteryMonitor() {
    runLoopSource_.reset();
    if (powerStateObserver_) options_.center->removeObserver(*powerStateObserver_);
}

MacBatteryStatus MacBatteryMonitor::readNow() {
    return MacBatteryStatus::read(*options_.sources, options_.isLowPowerMode());
}

void MacBatteryMonitor::setDemand(const std::string& key, bool on) {
    core_.setDemand(key, on);
}

void MacBatteryMonitor::start() {
    core_.start();
}

void MacBatteryMonitor::stop() {
    core_.stop();
}

void MacBatteryMonitor::startWatches() {
    isRunning.set(true);
    std::weak_ptr<MacBatteryMonitor> weak = weak_from_this();
    runLoopSource_ = options_.sources->subscribe([weak] {
        if (auto self = weak.lock()) self->refresh();
    });
    powerStateObserver_ = options_.center->addObserver(
        platform::ProcessInfo::powerStateDidChangeNotification, std::nullopt, platform::mainQueue(),
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->refresh();
        });
    if (options_.watchLowPowerMode)
        lowPowerWatch_ = options_.watchLowPowerMode([weak] {
            platform::mainQueue().async([weak] {
                if (auto self = weak.lock()) self->refresh();
            });
        });
    refresh();
}

void MacBatteryMonitor::stopWatches() {
    isRunning.set(false);
    runLoopSource_.reset();
    if (powerStateObserver_) options_.center->removeObserver(*powerStateObserver_);
    powerStateObserver_.reset();
    lowPowerWatch_.reset();
}

void MacBatteryMonitor::refresh() {
    platform::assertMainThread();
    const auto& demo = core_.demo();
    status.setIfChanged(demo ? *demo : readNow());
}

void MacBatteryMonitor::setDemo(std::optional<MacBatteryStatus> demo) {
    core_.setDemo(std::move(demo));
    refresh();
}

}  // namespace orrinvel
