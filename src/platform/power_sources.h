#pragma once
// The machine's power sources: the accessory batteries, the internal battery and
// the external power, as descriptions (dictionaries of named values whose kinds the
// reader checks), and a notice of every change.
//
// Descriptions carry the platform's keys: "Type" ("InternalBattery",
// "Accessory Source"), "Name", "Is Present", "Current Capacity", "Max Capacity",
// "Is Charging", "Is Charged", "Power Source State" ("AC Power", "Battery Power"),
// "Time to Empty", "Time to Full Charge" (minutes, −1 while unknown),
// "Part Identifier", "Accessory Category", "Transport Type".
//
// The Linux back-end (SysfsPowerSources) reads sysfs class/power_supply:
// - the system battery (type "Battery", scope not "Device") is the "InternalBattery":
//   capacity of a maximum of 100; status "Charging" → Is Charging, "Full" → Is
//   Charged; Power Source State "AC Power" while a Mains or USB supply is online
//   (without any such supply: while the battery is not discharging); minutes from
//   energy (or charge) and power (or current), else −1;
// - a device battery (scope "Device") whose name holds a Bluetooth address belongs
//   to the HID registry (hid_registry.h); other device batteries are
//   "Accessory Source" entries named by their model name, with the "Transport Type"
//   ("USB", "Bluetooth" or "HID") that their sysfs device path shows;
// - the providing type is "AC Power" while external power is online or there is
//   no system battery, else "Battery Power"; adapter details are never known.
// Changes come from the kernel's uevent socket (power_supply events only), read on
// the main run loop while anything subscribes; each one calls the subscribers and
// posts the two accessory notices on SystemNotify.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/info_value.h"
#include "platform/unique_fd.h"

namespace platform {

inline constexpr std::string_view accessoryPowerSourceNotification =
    "com.apple.system.accpowersources.source";
inline constexpr std::string_view accessoryPowerAttachNotification =
    "com.apple.system.accpowersources.attach";

struct PowerSourcesSnapshot {
    std::optional<std::string> providingType;
    // The source list's descriptions; none when the snapshot has no list.
    std::optional<std::vector<InfoValue>> sources;
};

// Destroying it ends the subscription.
class PowerSourceSubscription {
  public:
    virtual ~PowerSourceSubscription() = default;
};

class PowerSources {
  public:
    virtual ~PowerSources() = default;
    // The accessory sources; none when the accessory query is missing or gives no snapshot.
    virtual std::optional<std::vector<InfoValue>> accessorySources() = 0;
    // The internal sources; none when there is no snapshot.
    virtual std::optional<PowerSourcesSnapshot> snapshot() = 0;
    // The connected adapter's details ("Watts"), if known.
    virtual std::optional<InfoValue> externalAdapterDetails() = 0;
    // Calls `changed` on the main run loop after every change; none when changes
    // cannot be watched.
    virtual std::unique_ptr<PowerSourceSubscription> subscribe(std::function<void()> changed) = 0;
};

class SysfsPowerSources final : public PowerSources,
                                public std::enable_shared_from_this<SysfsPowerSources> {
  public:
    // Opens the change source (the kernel's uevent socket by default).
    using ChangeSourceOpener = std::function<UniqueFd()>;

    static std::shared_ptr<SysfsPowerSources> make(std::filesystem::path sysRoot = "/sys",
                                                   ChangeSourceOpener opener = {});
    ~SysfsPowerSources() override;

    std::optional<std::vector<InfoValue>> accessorySources() override;
    std::optional<PowerSourcesSnapshot> snapshot() override;
    std::optional<InfoValue> externalAdapterDetails() override { return std::nullopt; }
    std::unique_ptr<PowerSourceSubscription> subscribe(std::function<void()> changed) override;

    // The HID registry's battery entries (see hid_registry.h).
    std::vector<InfoDictionary> bluetoothDeviceBatteries();

    // Whether a uevent message concerns a power supply.
    static bool isPowerSupplyEvent(std::string_view message);

  private:
    struct Watch;
    struct Subscription;
    SysfsPowerSources(std::filesystem::path sysRoot, ChangeSourceOpener opener);

    std::filesystem::path sysRoot_;
    ChangeSourceOpener opener_;
    std::shared_ptr<Watch> watch_;  // main thread
};

// The machine's power sources (sysfs on Linux).
std::shared_ptr<PowerSources> systemPowerSources();

// The kernel's uevent socket (power_supply events included); invalid when refused.
UniqueFd openKernelUeventSocket();

}  // namespace platform
