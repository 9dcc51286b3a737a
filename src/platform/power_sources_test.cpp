#include "platform/power_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/hid_registry.h"
#include "platform/test_support.h"

namespace platform {
namespace {

class PowerSupplyTree : public testing::Test {
  protected:
    void supply(const std::string& name, std::map<std::string, std::string> files) {
        for (const auto& [file, value] : files) {
            auto path = temp.path() / "class" / "power_supply" / name / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << value << "\n";
        }
    }
    testing_support::TemporaryFolder temp;
    std::shared_ptr<SysfsPowerSources> sources =
        SysfsPowerSources::make(temp.path(), [] { return UniqueFd(); });
};

TEST_F(PowerSupplyTree, TheSystemBatteryIsTheInternalBattery) {
    supply("ADP1", {{"type", "Mains"}, {"online", "0"}});
    supply("BAT1", {{"type", "Battery"},
                    {"present", "1"},
                    {"capacity", "73"},
                    {"status", "Discharging"},
                    {"charge_now", "3000000"},
                    {"current_now", "1500000"}});
    auto snap = sources->snapshot();
    ASSERT_TRUE(snap && snap->sources);
    EXPECT_EQ(snap->providingType, "Battery Power");
    ASSERT_EQ(snap->sources->size(), 1u);
    // (InfoValue has no printer in this library: compare with ==.)
    EXPECT_TRUE(snap->sources->front() ==
                InfoValue(InfoDictionary{{"Type", "InternalBattery"},
                                         {"Name", "BAT1"},
                                         {"Transport Type", "Internal"},
                                         {"Is Present", true},
                                         {"Current Capacity", 73},
                                         {"Max Capacity", 100},
                                         {"Is Charging", false},
                                         {"Is Charged", false},
                                         {"Power Source State", "Battery Power"},
                                         {"Time to Empty", 120},
                                         {"Time to Full Charge", -1}}));
    supply("ADP1", {{"online", "1"}});
    supply("BAT1", {{"status", "Full"}});
    snap = sources->snapshot();
    EXPECT_EQ(snap->providingType, "AC Power");
    const auto& d = *snap->sources->front().dictionaryValue();
    EXPECT_TRUE(d.at("Is Charged") == InfoValue(true));
    EXPECT_TRUE(d.at("Power Source State") == InfoValue("AC Power"));
    EXPECT_FALSE(sources->externalAdapterDetails().has_value());
}

TEST_F(PowerSupplyTree, DeviceBatteriesAreAccessoriesOrRegistryEntries) {
    supply("hid-00:1f:20:aa:bb:cc-battery", {{"type", "Battery"},
                                             {"scope", "Device"},
                                             {"capacity", "55"},
                                             {"model_name", "Logi Mouse"}});
    supply("wacom_battery_1",
           {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "30"}, {"status", "Charging"}});
    auto accessories = sources->accessorySources();
    ASSERT_TRUE(accessories);
    EXPECT_TRUE(*accessories ==
                (std::vector<InfoValue>{InfoValue(InfoDictionary{{"Type", "Accessory Source"},
                                                                 {"Name", "wacom_battery_1"},
                                                                 {"Current Capacity", 30},
                                                                 {"Max Capacity", 100},
                                                                 {"Is Charging", true}})}));
    EXPECT_TRUE(
        makeSysfsHIDRegistry(temp.path())->services("AppleDeviceManagementHIDEventService") ==
        (std::vector<InfoDictionary>{{{"BatteryPercent", 55},
                                      {"Product", "Logi Mouse"},
                                      {"DeviceAddress", "00:1F:20:AA:BB:CC"}}}));
    EXPECT_TRUE(makeSysfsHIDRegistry(temp.path())->services("IOAccelerator") ==
                std::vector<InfoDictionary>{});
    EXPECT_EQ(sources->snapshot()->providingType, "AC Power") << "no system battery";
    EXPECT_EQ(sources->subscribe([] {}), nullptr) << "no change source";
}

// Device batteries whose `device` link leads where each driver puts them: a mouse on
// a wireless USB receiver (hidpp), a pen tablet over Bluetooth, a stylus on I2C HID.
TEST_F(PowerSupplyTree, AnAccessorysTransportComesFromItsDevicePath) {
    struct Case {
        const char* supply;
        const char* device;  // under devices/, empty: no link
        std::optional<std::string> transport;
    };
    const Case cases[] = {
        {"hidpp_battery_0",
         "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.2/0003:046D:C52B.0003/0003:046D:4051.0004", "USB"},
        {"wacom_battery_0",
         "pci0000:00/0000:00:14.0/usb1/1-14/1-14:1.0/bluetooth/hci0/hci0:256/0005:056A:0361.0007",
         "Bluetooth"},
        {"wacom_battery_1",
         "pci0000:00/0000:00:15.1/i2c_designware.1/i2c-2/i2c-WCOM50C1:00/0018:056A:50C1.0001",
         "HID"},
        {"ups_battery", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.supply);
        std::filesystem::remove_all(temp.path() / "class");
        supply(c.supply, {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "70"},
                          {"model_name", "Wireless Mouse M510"}, {"status", "Discharging"}});
        if (*c.device) {
            auto target = temp.path() / "devices" / c.device;
            std::filesystem::create_directories(target);
            std::filesystem::create_symlink(target,
                                            temp.path() / "class/power_supply" / c.supply / "device");
        }
        auto accessories = sources->accessorySources();
        ASSERT_TRUE(accessories && accessories->size() == 1);
        const InfoValue* transport =
            infoLookup(*accessories->front().dictionaryValue(), "Transport Type");
        std::optional<std::string> got;
        if (transport && transport->stringValue()) got = *transport->stringValue();
        EXPECT_EQ(got, c.transport);
    }
}

TEST(PowerSourceEventsTest, OnlyPowerSupplyMessagesCount) {
    using namespace std::string_literals;
    EXPECT_TRUE(SysfsPowerSources::isPowerSupplyEvent(
        "change@/x\0ACTION=change\0SUBSYSTEM=power_supply\0"s));
    EXPECT_TRUE(SysfsPowerSources::isPowerSupplyEvent("add@/x\0SUBSYSTEM=power_supply"s));
    EXPECT_FALSE(SysfsPowerSources::isPowerSupplyEvent("change@/x\0SUBSYSTEM=usb\0"s));
    EXPECT_FALSE(
        SysfsPowerSources::isPowerSupplyEvent("change@/x\0SUBSYSTEM=power_supply_extra\0"s));
    EXPECT_FALSE(SysfsPowerSources::isPowerSupplyEvent(""));
}

}  // namespace
}  // namespace platform
