#include "kit/system/network_manager.h"

#include <algorithm>

namespace orrinvel::NetworkManager {

namespace {

constexpr std::uint32_t deviceTypeWiFi = 2;
constexpr std::uint32_t stateUnavailable = 20;
constexpr std::uint32_t stateActivated = 100;

DBusConnection::Target at(const std::string& path, const char* interface) {
    return {service, path, interface};
}

int bandOf(std::uint32_t mhz) {
    if (mhz == 0) return 0;
    if (mhz < 3000) return 1;
    if (mhz < 5925) return 2;
    return 3;
}

int widthOf(std::uint32_t mhz) {
    switch (mhz) {
        case 20: return 1;
        case 40: return 2;
        case 80: return 3;
        case 160: return 4;
        default: return 0;
    }
}

}  // namespace

bool isMeteredValue(std::uint32_t metered) {
    return metered == 1 || metered == 3;  // yes, guess-yes
}

std::optional<bool> isMetered(DBusConnection& bus) {
    auto metered = bus.uint32(at(rootPath, "org.freedesktop.NetworkManager"), "Metered");
    if (!metered) return std::nullopt;
    return isMeteredValue(*metered);
}

int strengthToDBm(int percent) {
    // The manager shows the level L (clamped to −90…−20 dBm) as 120 + L percent, so
    // nothing it reports lies below 30.
    return std::clamp(percent, 30, 100) - 120;
}

std::optional<WiFiInterfaceStatus> wifi(DBusConnection& bus) {
    auto root = at(rootPath, "org.freedesktop.NetworkManager");
    auto devices = bus.paths(root, "Devices");
    if (!devices) return std::nullopt;
    for (const auto& device : *devices) {
        auto base = at(device, "org.freedesktop.NetworkManager.Device");
        if (bus.uint32(base, "DeviceType") != deviceTypeWiFi) continue;
        WiFiInterfaceStatus status;
        auto state = bus.uint32(base, "State").value_or(0);
        status.powerOn = bus.boolean(root, "WirelessEnabled").value_or(true) &&
                         state != stateUnavailable && state != 0;
        if (!status.powerOn || state != stateActivated) return status;
        auto wireless = at(device, "org.freedesktop.NetworkManager.Device.Wireless");
        auto point = bus.text(wireless, "ActiveAccessPoint");
        if (!point || *point == "/") return status;
        auto ap = at(*point, "org.freedesktop.NetworkManager.AccessPoint");
        auto strength = bus.byte(ap, "Strength");
        if (!strength) return status;
        status.rssi = strengthToDBm(*strength);
        status.channel = WiFiInterfaceStatus::Channel{
            bandOf(bus.uint32(ap, "Frequency").value_or(0)),
            widthOf(bus.uint32(ap, "Bandwidth").value_or(0))};
        status.transmitRate = bus.uint32(wireless, "Bitrate").value_or(0) / 1000.0;
        return status;
    }
    return std::nullopt;
}

}  // namespace orrinvel::NetworkManager
