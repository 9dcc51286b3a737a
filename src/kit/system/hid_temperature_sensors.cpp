#include "kit/system/hid_temperature_sensors.h"

#include <cmath>

namespace orrinvel {

std::shared_ptr<HIDTemperatureSensors> HIDTemperatureSensors::create(
    const std::optional<platform::HIDEventSystemLibrary>& library) {
    if (!library) return nullptr;
    const auto& lib = *library;
    if (!lib.clientCreate || !lib.copyServices || !lib.copyProperty || !lib.conformsTo ||
        !lib.copyEvent || !lib.getFloatValue)
        return nullptr;
    platform::HIDHandle client = lib.clientCreate();
    if (client == 0) return nullptr;
    std::shared_ptr<HIDTemperatureSensors> sensors(new HIDTemperatureSensors(lib, client));
    if (lib.setMatching)
        lib.setMatching(client, platform::InfoDictionary{{"PrimaryUsagePage", usagePage},
                                                         {"PrimaryUsage", usage}});
    auto services = lib.copyServices(client);
    if (!services) return sensors;
    for (platform::HIDHandle service : *services) {
        if (!lib.conformsTo(service, usagePage, usage)) continue;
        auto product = lib.copyProperty(service, "Product");
        if (!product || !product->stringValue()) continue;
        sensors->sensors_.emplace_back(*product->stringValue(), service);
    }
    return sensors;
}

HIDTemperatureSensors::~HIDTemperatureSensors() {
    if (!library_.release) return;
    for (const auto& [name, service] : sensors_) library_.release(service);
    library_.release(client_);
}

std::vector<HIDTemperature> HIDTemperatureSensors::read(const std::vector<std::string>& prefixes) {
    std::lock_guard guard(lock_);
    std::vector<HIDTemperature> values;
    for (const auto& [name, service] : sensors_) {
        bool wanted = prefixes.empty();
        for (const auto& p : prefixes) wanted = wanted || name.starts_with(p);
        if (!wanted) continue;
        platform::HIDHandle event = library_.copyEvent(service, temperatureEvent, 0, 0);
        if (event == 0) continue;
        double value = library_.getFloatValue(event, temperatureField);
        if (library_.release) library_.release(event);
        if (std::isfinite(value)) values.push_back({name, value});
    }
    return values;
}

}  // namespace orrinvel
