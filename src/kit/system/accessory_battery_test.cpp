#include "kit/system/accessory_battery.h"

#include <gtest/gtest.h>

#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

using platform::InfoDictionary;
using platform::InfoValue;
using Role = AccessoryPartRole;
using K = AccessoryBatteryKind;
using LR = AccessoryBatteryReader::ListReading;
using RR = AccessoryBatteryReader::RegistryReading;
using Part = AccessoryBattery::Part;

InfoValue source(InfoDictionary extra) {
    InfoDictionary d{{"Type", "Accessory Source"}, {"Name", "Pods"}, {"Current Capacity", 40}};
    for (auto& [k, v] : extra) d[k] = v;
    return InfoValue(d);
}

TEST(AccessoryListReadingTest, OneDescription) {
    struct Case {
        const char* name;
        InfoValue description;
        std::optional<LR> expected;
    };
    const Case cases[] = {
        {"plain", source({}), LR{"Pods", LR::Part::single, 40, false, std::nullopt, false}},
        {"not a dictionary", InfoValue("Pods"), std::nullopt},
        {"another type", source({{"Type", "InternalBattery"}}), std::nullopt},
        {"not present", source({{"Is Present", false}}), std::nullopt},
        {"present not a Boolean", source({{"Is Present", 0}}),
         LR{"Pods", LR::Part::single, 40, false, std::nullopt, false}},
        {"empty name", source({{"Name", ""}}), std::nullopt},
        {"capacity is a real", source({{"Current Capacity", 40.0}}), std::nullopt},
        {"max capacity 0 counts as 1", source({{"Max Capacity", 0}}),
         LR{"Pods", LR::Part::single, 100, false, std::nullopt, false}},
        {"max capacity 200", source({{"Max Capacity", 200}, {"Current Capacity", 199}}),
         LR{"Pods", LR::Part::single, 99, false, std::nullopt, false}},
        {"max capacity a real counts as missing",
         source({{"Max Capacity", 50.0}, {"Current Capacity", 130}}),
         LR{"Pods", LR::Part::single, 100, false, std::nullopt, false}},
        {"negative capacity", source({{"Current Capacity", -5}}),
         LR{"Pods", LR::Part::single, 0, false, std::nullopt, false}},
        {"huge capacity", source({{"Current Capacity", std::int64_t{1} << 62}}),
         LR{"Pods", LR::Part::single, 100, false, std::nullopt, false}},
        {"left, charging, Bluetooth",
         source({{"Part Identifier", "LEFT"},
                 {"Is Charging", true},
                 {"Transport Type", "bluetooth"},
                 {"Accessory Category", "Headset"}}),
         LR{"Pods", LR::Part::left, 40, true, "Headset", true}},
        {"case", source({{"Part Identifier", "Case"}}),
         LR{"Pods", LR::Part::chargingCase, 40, false, std::nullopt, false}},
        {"other part", source({{"Part Identifier", "middle"}}),
         LR{"Pods", LR::Part::single, 40, false, std::nullopt, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccessoryBatteryReader::listReading(c.description), c.expected);
    }
}

class FakeRegistry final : public platform::HIDRegistry {
  public:
    std::optional<std::vector<InfoDictionary>> services(std::string_view className) override {
        if (className != "AppleDeviceManagementHIDEventService")
            return std::vector<InfoDictionary>{};
        return entries;
    }
    std::optional<std::vector<InfoDictionary>> entries;
};

TEST(AccessoryRegistryTest, BatteryReportingServices) {
    FakeRegistry registry;
    EXPECT_TRUE(AccessoryBatteryReader::registryReadings(registry).empty()) << "matching failed";
    registry.entries = std::vector<InfoDictionary>{
        {{"BatteryPercent", 80},
         {"Product", "Magic Mouse"},
         {"DeviceAddress", "aa-bb-cc-dd-ee-0f"}},
        {{"BatteryPercent", 70},
         {"Product", "Magic Mouse"},
         {"DeviceAddress", "AA:BB:CC:DD:EE:0F"}},
        {{"BatteryPercent", 60},
         {"Product", "Magic Mouse"},
         {"DeviceAddress", "11:22:33:44:55:66"}},
        {{"BatteryPercent", 90}, {"Product", "Keyboard"}, {"Built-In", true}},
        {{"BatteryPercent", 120}},
        {{"BatteryPercent", 50.5}, {"Product", "Real"}},
        {{"Product", "No percent"}},
    };
    EXPECT_EQ(AccessoryBatteryReader::registryReadings(registry),
              (std::vector<RR>{{"Magic Mouse", "AA:BB:CC:DD:EE:0F", 80},
                               {"Magic Mouse", "11:22:33:44:55:66", 60},
                               {"Bluetooth Device", std::nullopt, 100}}));
}

TEST(AccessoryAudioTest, BluetoothAudioNames) {
    platform::FakeAudioDevices audio;
    using D = platform::FakeAudioDevices::Device;
    audio.setDevices(
        {D{1, platform::audioTransportBluetooth, "AirPods Pro", {}},
         D{2, platform::audioTransportBluetoothLE, "Beats Fit", {}},
         D{3, platform::audioTransportUSB, "USB Speaker", {}},
         D{4, platform::audioTransportBluetooth, "", {}},
         D{5, platform::audioTransportBluetooth, std::nullopt, {}},
         D{6, platform::audioTransportBluetooth, "Broken", std::nullopt, true},
         D{7, platform::audioTransportBluetooth, "Nameless", std::nullopt, false, true}});
    EXPECT_EQ(AccessoryBatteryReader::bluetoothAudioNames(audio),
              (std::set<std::string>{"AirPods Pro", "Beats Fit"}));
    audio.setListFailure(-1);
    EXPECT_TRUE(AccessoryBatteryReader::bluetoothAudioNames(audio).empty());
}

TEST(AccessoryMergeTest, MergesTheThreeSources) {
    std::vector<LR> list = {
        {"AirPods Pro", LR::Part::left, 40, false, "Headset", true},
        {"AirPods Pro", LR::Part::right, 35, true, "Headset", true},
        {"AirPods Pro", LR::Part::chargingCase, 90, false, "Headset", true},
        {"AirPods Pro", LR::Part::left, 10, false, "Headset", true},  // second left: ignored
        {"Gone Buds", LR::Part::single, 50, false, std::nullopt, true},
        {"Gone Buds", LR::Part::single, 55, false, std::nullopt, false},
        {"magic keyboard", LR::Part::single, 77, true, std::nullopt, true},
        {"Pad 10", LR::Part::single, 10, false, "GameController", false},
        {"Pad 2", LR::Part::single, 20, false, "GameController", false},
    };
    std::vector<RR> registry = {
        {"Magic Keyboard", "AA:BB:CC:DD:EE:FF", 70},
        {"Magic Keyboard", "AA:BB:CC:DD:EE:FF", 71},
    };
    auto result = AccessoryBatteryReader::merge(list, registry, {"AirPods Pro"});
    std::vector<AccessoryBattery> expected = {
        AccessoryBattery::make("AirPods Pro", "AirPods Pro", K::airpodsPro,
                               {Part{Role::left, 40, false}, Part{Role::right, 35, true},
                                Part{Role::chargingCase, 90, false}}),
        AccessoryBattery::make("Gone Buds", "Gone Buds", K::earbuds, {Part{Role::main, 55, false}}),
        AccessoryBattery::make("AA:BB:CC:DD:EE:FF", "Magic Keyboard", K::magicKeyboard,
                               {Part{Role::main, 77, true}}),
        AccessoryBattery::make("Pad 2", "Pad 2", K::gameController, {Part{Role::main, 20, false}}),
        AccessoryBattery::make("Pad 10", "Pad 10", K::gameController,
                               {Part{Role::main, 10, false}}),
    };
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(AccessoryBatteryReader::merge({}, {}, {}).empty());
}

TEST(AccessoryKindTest, KindsByNameThenCategory) {
    struct Case {
        const char* name;
        std::optional<std::string> category;
        bool hasBuds;
        K expected;
    };
    const Case cases[] = {
        {"AirPods Max", {}, false, K::airpodsMax},
        {"Jo's AirPods", {}, true, K::airpods},
        {"Beats Studio Buds", {}, false, K::earbuds},
        {"Beats Solo", {}, false, K::headphones},
        {"Beats Solo", {}, true, K::earbuds},
        {"Some Trackpad", {}, false, K::magicTrackpad},
        {"Xbox Wireless Controller", {}, false, K::gameController},
        {"Thing", std::string("Headset"), false, K::headphones},
        {"Thing", std::string("Headset"), true, K::earbuds},
        {"Thing", std::string("Game Controller"), false, K::gameController},
        {"Thing", {}, false, K::other},
        {"Thing", {}, true, K::earbuds},
        {"HomePod mini", {}, false, K::speaker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchAccessoryKind(c.name, c.category, c.hasBuds), c.expected);
    }
    EXPECT_EQ(title(K::airpodsPro), "Earbuds");
    EXPECT_EQ(symbolName(K::magicTrackpad), "rectangle.and.hand.point.up.left");
    EXPECT_EQ(accessoryBatteryKind("gameController"), K::gameController);
    EXPECT_EQ(accessoryBatteryKind("GameController"), std::nullopt);
    EXPECT_EQ(symbolName(Role::chargingCase, K::airpodsPro), "airpodspro.chargingcase.wireless");
    EXPECT_EQ(symbolName(Role::left, K::airpods), "airpod.left");
    EXPECT_EQ(symbolName(Role::chargingCase, K::mouse), "earbuds.case");
    EXPECT_EQ(symbolName(Role::main, K::airpods), "airpods");
    EXPECT_EQ(title(Role::chargingCase), "Case");
    EXPECT_EQ(title(Role::main), "");
    EXPECT_EQ(accessoryPartRole(4), std::nullopt);
}

TEST(AccessoryBatteryTest, PartsAndTheSummaryPart) {
    auto buds = AccessoryBattery::make(
        "x", "x", K::airpods,
        {Part::make(Role::chargingCase, 90, false), Part::make(Role::right, 35, false),
         Part::make(Role::left, 40, false)});
    EXPECT_EQ(buds.parts.front().role, Role::left) << "sorted by role";
    EXPECT_EQ(buds.summaryPart(), (Part{Role::right, 35, false}));
    EXPECT_EQ(buds.casePart(), (Part{Role::chargingCase, 90, false}));
    EXPECT_EQ(buds.budParts().size(), 2u);
    auto even = AccessoryBattery::make(
        "x", "x", K::airpods,
        {Part::make(Role::right, 50, true), Part::make(Role::left, 50, false)});
    EXPECT_EQ(even.summaryPart(), (Part{Role::left, 50, false}));
    auto caseOnly =
        AccessoryBattery::make("x", "x", K::airpods, {Part::make(Role::chargingCase, 150, false)});
    EXPECT_EQ(caseOnly.summaryPart(), (Part{Role::chargingCase, 100, false}));
    EXPECT_EQ(AccessoryBattery::make("x", "x", K::other, {}).summaryPart(), std::nullopt);
    EXPECT_EQ(Part::make(Role::main, -4, false).percent, 0);
}

TEST(AccessoryBatteryTest, ReadsThePowerSupplyClass) {
    testing::FixtureTree tree;
    auto battery = [&](const std::string& name, const std::string& model, int capacity,
                       const char* status) {
        std::string dir = "sys/class/power_supply/" + name + "/";
        tree.write(dir + "type", "Battery\n");
        tree.write(dir + "scope", "Device\n");
        tree.write(dir + "capacity", std::to_string(capacity) + "\n");
        tree.write(dir + "status", std::string(status) + "\n");
        if (!model.empty()) tree.write(dir + "model_name", model + "\n");
    };
    battery("hid-aa:bb:cc:dd:ee:01-battery", "MX Master 3", 65, "Discharging");
    battery("ps-controller-battery-a0:5a:5c:01:02:03", "Wireless Controller", 40, "Charging");
    battery("wacom_battery_0", "Pen", 30, "Charging");
    tree.write("sys/class/power_supply/BAT0/type", "Battery\n");
    tree.write("sys/class/power_supply/BAT0/capacity", "88\n");

    AccessoryBatteryReader::Sources sources{platform::SysfsPowerSources::make(tree / "sys"),
                                            platform::makeSysfsHIDRegistry(tree / "sys"),
                                            std::make_shared<platform::FakeAudioDevices>()};
    auto result = AccessoryBatteryReader::read(sources);
    std::vector<AccessoryBattery> expected = {
        AccessoryBattery::make("AA:BB:CC:DD:EE:01", "MX Master 3", K::other,
                               {Part{Role::main, 65, false}}),
        AccessoryBattery::make("Pen", "Pen", K::other, {Part{Role::main, 30, true}}),
        AccessoryBattery::make("A0:5A:5C:01:02:03", "Wireless Controller", K::gameController,
                               {Part{Role::main, 40, false}}),
    };
    EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace orrinvel
