#pragma once
// The battery levels of connected accessories (earbuds and their case, headphones,
// mice, keyboards, trackpads, controllers, speakers, …), read in one blocking pass
// from three sources and merged into one list sorted by name:
// 1. the accessory power-source list (one entry per battery part);
// 2. the battery-reporting HID services of the registry (one percent per device);
// 3. the names of the Bluetooth audio devices, which only confirm that a Bluetooth
//    entry of the list is still connected.
// Plus the vocabulary views use: the kind of an accessory with its title and
// symbol, the symbols and titles of parts, and the part that stands for the whole.
//
// Value code and synchronous platform reads; any thread. Nothing fails: a failing
// source contributes nothing.

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/system/bluez_audio_devices.h"
#include "platform/audio_devices.h"
#include "platform/hid_registry.h"
#include "platform/info_value.h"
#include "platform/power_sources.h"

namespace orrinvel {

enum class AccessoryBatteryKind {
    airpods,
    airpodsPro,
    airpodsMax,
    earbuds,
    headphones,
    magicMouse,
    mouse,
    magicKeyboard,
    keyboard,
    magicTrackpad,
    gameController,
    speaker,
    other,
};
std::string_view rawValue(AccessoryBatteryKind kind);
std::optional<AccessoryBatteryKind> accessoryBatteryKind(std::string_view raw);
std::string_view title(AccessoryBatteryKind kind);
std::string_view symbolName(AccessoryBatteryKind kind);
// The kind an accessory's name (else its category) says.
AccessoryBatteryKind matchAccessoryKind(std::string_view name,
                                        const std::optional<std::string>& category, bool hasBuds);

struct AccessoryBattery {
    struct Part {
        enum class Role { left = 0, right = 1, chargingCase = 2, main = 3 };
        Role role = Role::main;
        int percent = 0;  // 0…100
        bool isCharging = false;

        // Clamps the percent to 0…100.
        static Part make(Role role, int percent, bool isCharging);
        friend bool operator==(const Part&, const Part&) = default;
    };

    std::string id;
    std::string name;
    AccessoryBatteryKind kind = AccessoryBatteryKind::other;
    std::vector<Part> parts;  // sorted by role

    // Sorts the parts by role.
    static AccessoryBattery make(std::string id, std::string name, AccessoryBatteryKind kind,
                                 std::vector<Part> parts);

    std::vector<Part> budParts() const;
    std::optional<Part> casePart() const;
    std::optional<Part> summaryPart() const;
    std::string_view symbolName() const { return orrinvel::symbolName(kind); }

    friend bool operator==(const AccessoryBattery&, const AccessoryBattery&) = default;
};
std::ostream& operator<<(std::ostream& os, const AccessoryBattery& b);

using AccessoryPartRole = AccessoryBattery::Part::Role;
std::optional<AccessoryPartRole> accessoryPartRole(int raw);
std::string_view title(AccessoryPartRole role);
std::string_view symbolName(AccessoryPartRole role, AccessoryBatteryKind kind);

namespace AccessoryBatteryReader {

struct ListReading {
    enum class Part { single, left, right, chargingCase };
    std::string name;
    Part part = Part::single;
    int percent = 0;
    bool isCharging = false;
    std::optional<std::string> category;
    bool isBluetooth = false;
    friend bool operator==(const ListReading&, const ListReading&) = default;
};

struct RegistryReading {
    std::string name;
    std::optional<std::string> address;
    int percent = 0;
    friend bool operator==(const RegistryReading&, const RegistryReading&) = default;
};

struct Sources {
    std::shared_ptr<platform::PowerSources> power = platform::systemPowerSources();
    std::shared_ptr<platform::HIDRegistry> registry = platform::systemHIDRegistry();
    std::shared_ptr<platform::AudioDevices> audio = DesktopAudioDevices::shared();
};

std::vector<AccessoryBattery> read(const Sources& sources);
std::vector<AccessoryBattery> read();
std::vector<ListReading> listReadings(platform::PowerSources& power);
std::optional<ListReading> listReading(const platform::InfoValue& description);
std::vector<RegistryReading> registryReadings(platform::HIDRegistry& registry);
std::set<std::string> bluetoothAudioNames(platform::AudioDevices& audio);
std::vector<AccessoryBattery> merge(const std::vector<ListReading>& list,
                                    const std::vector<RegistryReading>& registry,
                                    const std::set<std::string>& audioNames);

}  // namespace AccessoryBatteryReader
}  // namespace orrinvel
