#pragma once
// The accessories around the Mac (earbuds, headphones, speakers, keyboards, mice,
// trackpads, controllers, …) with their battery levels by part, read in one blocking
// pass from three sources and merged into one list sorted by name: the accessory
// power-source list, the battery-reporting HID services of the registry and the
// Bluetooth audio devices. Plus the vocabulary views use: kinds with labels and
// symbols, part labels and symbols, the tone of a level.
//
// Unlike the accessory batteries' merge, a power source without a transport counts as
// Bluetooth, names are trimmed of blanks, and addresses count only in their exact
// six-pair form (normalizedAddress); an audio device confirms nothing on its own but
// is itself a device. Value code and synchronous platform reads; any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio_devices.h"
#include "platform/hid_registry.h"
#include "platform/info_value.h"
#include "platform/power_sources.h"

namespace orrinvel {

enum class ConnectedDeviceKind {
    airpods,
    airpods3,
    airpods4,
    airpodsPro,
    airpodsMax,
    powerbeatsPro,
    studioBuds,
    fitPro,
    powerbeats,
    beatsHeadphones,
    earbuds,
    headphones,
    speaker,
    keyboard,
    magicMouse,
    mouse,
    trackpad,
    gameController,
    accessory,
};

const std::vector<ConnectedDeviceKind>& allConnectedDeviceKinds();
std::string_view rawValue(ConnectedDeviceKind kind);
std::string_view label(ConnectedDeviceKind kind);
std::string_view symbolName(ConnectedDeviceKind kind);
bool isEarbuds(ConnectedDeviceKind kind);
bool isPeripheral(ConnectedDeviceKind kind);
ConnectedDeviceKind inferredKind(const std::string& name, const std::optional<std::string>& category,
                                 std::optional<int> productID, bool hasSides);
ConnectedDeviceKind inferredPeripheralKind(const std::string& name,
                                           const std::optional<std::string>& category);

struct ConnectedDevice {
    enum class Part { left = 0, right = 1, chargingCase = 2, main = 3 };
    enum class Tone { good, warning, low };

    struct Level {
        int percent = 0;
        bool isCharging = false;
        // Percent clamped to 0…100.
        static Level make(int percent, bool isCharging);
        Tone tone() const;
        friend bool operator==(const Level&, const Level&) = default;
    };

    std::string id;
    std::string name;
    ConnectedDeviceKind kind = ConnectedDeviceKind::accessory;
    std::map<Part, Level> levels;

    bool hasLevels() const { return !levels.empty(); }
    std::optional<Level> primaryLevel() const;
    std::vector<std::pair<Part, Level>> orderedLevels() const;
    std::optional<std::string> symbolName(Part part) const;

    friend bool operator==(const ConnectedDevice&, const ConnectedDevice&) = default;
};
std::optional<std::string_view> shortLabel(ConnectedDevice::Part part);
ConnectedDevice::Tone connectedDeviceTone(int percent);

struct ConnectedDeviceSources {
    struct BatteryReading {
        std::string name;
        ConnectedDevice::Part part = ConnectedDevice::Part::main;
        ConnectedDevice::Level level;
        std::optional<std::string> category;
        std::optional<int> appleProductID;
        bool isBluetooth = true;
        friend bool operator==(const BatteryReading&, const BatteryReading&) = default;
    };
    struct Peripheral {
        std::string id;
        std::string name;
        std::optional<int> percent;
        friend bool operator==(const Peripheral&, const Peripheral&) = default;
    };
    struct AudioRoute {
        std::string name;
        std::optional<std::string> address;
        friend bool operator==(const AudioRoute&, const AudioRoute&) = default;
    };

    static std::vector<BatteryReading> batteryReadings(platform::PowerSources& power);
    static std::optional<BatteryReading> batteryReading(const platform::InfoValue& description);
    static std::vector<Peripheral> peripherals(platform::HIDRegistry& registry);
    static std::optional<Peripheral> peripheral(const platform::InfoDictionary& properties);
    static std::vector<AudioRoute> audioRoutes(platform::AudioDevices& audio);
    static std::optional<std::string> normalizedAddress(std::string_view text);
    static std::vector<ConnectedDevice> merge(const std::vector<AudioRoute>& routes,
                                              const std::vector<Peripheral>& peripherals,
                                              const std::vector<BatteryReading>& readings);
};

}  // namespace orrinvel
