#pragma once
// The I/O registry's services of one class, as dictionaries of typed properties.
//
// On Linux the class "AppleDeviceManagementHIDEventService" (battery-reporting
// devices) is answered from sysfs class/power_supply: each device battery whose name
// holds a Bluetooth address gives {"BatteryPercent": capacity, "Product": model
// name, "DeviceAddress": the address}. Other classes have no services. Any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/info_value.h"

namespace platform {

class HIDRegistry {
  public:
    virtual ~HIDRegistry() = default;
    // The matching services in registry order; none when the matching call fails.
    virtual std::optional<std::vector<InfoDictionary>> services(std::string_view className) = 0;
};

std::shared_ptr<HIDRegistry> systemHIDRegistry();
// The Linux registry over another sysfs root (tests).
std::shared_ptr<HIDRegistry> makeSysfsHIDRegistry(std::filesystem::path sysRoot);

}  // namespace platform
