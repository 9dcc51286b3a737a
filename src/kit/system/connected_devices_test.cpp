#include "kit/system/connected_devices.h"

#include <gtest/gtest.h>

#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

using platform::InfoDictionary;
using platform::InfoValue;
using Part = ConnectedDevice::Part;
using Level = ConnectedDevice::Level;
using Sources = ConnectedDeviceSources;

InfoValue source(InfoDictionary extra) {
    InfoDictionary d = {{"Type", "Accessory Source"}, {"Name", "AirPods Pro"},
                        {"Current Capacity", 80}};
    for (auto& [k, v] : extra) d[k] = v;
    return InfoValue(std::move(d));
}

TEST(ConnectedDeviceSourcesTest, PowerSourceDescriptions) {
    struct Case {
        const char* name;
        InfoDictionary extra;
        std::optional<Sources::BatteryReading> expected;
    };
    const Case cases[] = {
        {"plain, no transport counts as Bluetooth", {},
         Sources::BatteryReading{"AirPods Pro", Part::main, {80, false}, std::nullopt, std::nullopt, true}},
        {"names are trimmed, left part in any case",
         {{"Name", " \tAirPods Pro "}, {"Part Identifier", "LEFT"}, {"Is Charging", true}},
         Sources::BatteryReading{"AirPods Pro", Part::left, {80, true}, std::nullopt, std::nullopt, true}},
        {"max capacity 0 counts as 1", {{"Max Capacity", 0}, {"Current Capacity", 3}},
         Sources::BatteryReading{"AirPods Pro", Part::main, {100, false}, std::nullopt, std::nullopt, true}},
        {"Apple's product id, a cable transport",
         {{"Vendor ID", 76}, {"Product ID", 8206}, {"Transport Type", "USB"},
          {"Accessory Category", "Headphones"}, {"Part Identifier", "Case"}},
         Sources::BatteryReading{"AirPods Pro", Part::chargingCase, {80, false}, "Headphones", 8206, false}},
        {"another vendor's product id is dropped", {{"Vendor ID", 99}, {"Product ID", 8206}},
         Sources::BatteryReading{"AirPods Pro", Part::main, {80, false}, std::nullopt, std::nullopt, true}},
        {"Bluetooth LE", {{"Transport Type", "bluetooth le"}},
         Sources::BatteryReading{"AirPods Pro", Part::main, {80, false}, std::nullopt, std::nullopt, true}},
        {"presence not a flag counts as present", {{"Is Present", "no"}},
         Sources::BatteryReading{"AirPods Pro", Part::main, {80, false}, std::nullopt, std::nullopt, true}},
        {"not present", {{"Is Present", false}}, std::nullopt},
        {"another type", {{"Type", "InternalBattery"}}, std::nullopt},
        {"blank name", {{"Name", "  "}}, std::nullopt},
        {"capacity as a real", {{"Current Capacity", 80.0}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sources::batteryReading(source(c.extra)), c.expected);
    }
}

TEST(ConnectedDeviceSourcesTest, AddressesAndPeripherals) {
    EXPECT_EQ(Sources::normalizedAddress("aa-bb-cc-dd-ee-ff:input"), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(Sources::normalizedAddress("a1:b2:c3:d4:e5:f6"), "A1:B2:C3:D4:E5:F6");
    EXPECT_EQ(Sources::normalizedAddress("aabbccddeeff"), std::nullopt);
    EXPECT_EQ(Sources::normalizedAddress("aa:bb:cc:dd:ee"), std::nullopt);
    EXPECT_EQ(Sources::normalizedAddress("gg:bb:cc:dd:ee:ff"), std::nullopt);
    EXPECT_EQ(Sources::normalizedAddress("BuiltInSpeakerDevice"), std::nullopt);

    EXPECT_EQ(Sources::peripheral({{"Product", "Magic Keyboard"}, {"Built-In", true}}), std::nullopt);
    EXPECT_EQ(Sources::peripheral({{"Product", " Mouse "}, {"DeviceAddress", "aa-bb-cc-dd-ee-ff"},
                                   {"BatteryPercent", 150}}),
              (Sources::Peripheral{"AA:BB:CC:DD:EE:FF", "Mouse", 100}));
    EXPECT_EQ(Sources::peripheral({{"Product", "Pad"}, {"DeviceAddress", "junk"}, {"SerialNumber", "X1"}}),
              (Sources::Peripheral{"serial:X1", "Pad", std::nullopt}));
    EXPECT_EQ(Sources::peripheral({{"Product", "My Pad"}}),
              (Sources::Peripheral{"name:my pad", "My Pad", std::nullopt}));

    platform::FakeAudioDevices audio;
    using D = platform::FakeAudioDevices::Device;
    audio.setDevices({D{1, platform::audioTransportBluetooth, "Buds", "aa:bb:cc:dd:ee:ff:output"},
                      D{2, platform::audioTransportBluetoothLE, "Buds 2", "AA-BB-CC-DD-EE-FF"},
                      D{3, platform::audioTransportBuiltIn, "Speakers", "x"},
                      D{4, platform::audioTransportBluetooth, "Boom", "odd"},
                      D{5, platform::audioTransportBluetooth, "Boom", "odd2"},
                      D{6, platform::audioTransportBluetooth, "", "x"}});
    EXPECT_EQ(Sources::audioRoutes(audio),
              (std::vector<Sources::AudioRoute>{{"Buds", "AA:BB:CC:DD:EE:FF"}, {"Boom", std::nullopt}}));
}

TEST(ConnectedDeviceSourcesTest, MergeIntoOneDevicePerName) {
    using R = Sources::BatteryReading;
    const std::vector<R> readings = {
        {"AirPods Pro", Part::left, {40, false}, std::nullopt, std::nullopt, true},
        {"AirPods Pro", Part::right, {35, false}, std::nullopt, std::nullopt, true},
        {"airpods pro", Part::right, {90, false}, std::nullopt, std::nullopt, true},  // a later duplicate part
        {"Lonely Buds", Part::main, {50, false}, std::nullopt, std::nullopt, true},   // Bluetooth, no route
        {"Pad 10", Part::main, {70, false}, "Gamepad", std::nullopt, false},
        {"Pad 9", Part::main, {60, false}, std::nullopt, std::nullopt, false},
    };
    const std::vector<Sources::AudioRoute> routes = {{"AirPods Pro", "AA:BB:CC:DD:EE:FF"},
                                                     {"Magic Keyboard", std::nullopt}};
    const std::vector<Sources::Peripheral> peripherals = {
        {"serial:1", "Magic Keyboard", 50}, {"serial:2", "Magic Mouse", 150}, {"serial:2", "Dup", 5}};
    auto devices = Sources::merge(routes, peripherals, readings);
    std::vector<std::string> names;
    for (const auto& d : devices) names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AirPods Pro", "Magic Keyboard", "Magic Mouse", "Pad 9", "Pad 10"}));
    const auto& pods = devices[0];
    EXPECT_EQ(pods.id, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(pods.kind, ConnectedDeviceKind::airpodsPro);
    EXPECT_EQ(pods.levels, (std::map<Part, Level>{{Part::left, {40, false}}, {Part::right, {35, false}}}));
    EXPECT_EQ(pods.primaryLevel(), (Level{35, false}));
    // The keyboard comes from the audio pass, once, with its audio kind rules.
    EXPECT_EQ(devices[1].id, "name:magic keyboard");
    EXPECT_EQ(devices[1].kind, ConnectedDeviceKind::keyboard);
    EXPECT_TRUE(devices[1].levels.empty());
    EXPECT_EQ(devices[2].kind, ConnectedDeviceKind::magicMouse);
    EXPECT_EQ(devices[2].levels, (std::map<Part, Level>{{Part::main, {100, false}}}));
    EXPECT_EQ(devices[4].kind, ConnectedDeviceKind::gameController);  // its category
    EXPECT_EQ(devices[3].kind, ConnectedDeviceKind::headphones);
    EXPECT_EQ(devices[4].id, "name:pad 10");
}

TEST(ConnectedDeviceVocabularyTest, KindsLevelsAndSymbols) {
    struct Case {
        const char* name;
        std::optional<std::string> category;
        std::optional<int> product;
        bool sides;
        ConnectedDeviceKind expected;
    };
    const Case cases[] = {
        {"Someone's AirPods Pro", std::nullopt, std::nullopt, false, ConnectedDeviceKind::airpodsPro},
        {"Headset", std::nullopt, 8223, false, ConnectedDeviceKind::airpodsMax},
        {"AirPods (3rd generation)", std::nullopt, std::nullopt, false, ConnectedDeviceKind::airpods3},
        {"Powerbeats Pro", std::nullopt, std::nullopt, false, ConnectedDeviceKind::powerbeatsPro},
        {"Beats Solo", std::nullopt, std::nullopt, false, ConnectedDeviceKind::beatsHeadphones},
        {"Galaxy Buds", std::nullopt, std::nullopt, false, ConnectedDeviceKind::earbuds},
        {"Thing", std::nullopt, std::nullopt, true, ConnectedDeviceKind::earbuds},
        {"Xbox Controller", std::nullopt, std::nullopt, false, ConnectedDeviceKind::gameController},
        {"UE BOOM 3", std::nullopt, std::nullopt, false, ConnectedDeviceKind::speaker},
        {"Box", std::string("Speaker"), std::nullopt, false, ConnectedDeviceKind::speaker},
        {"Logitech MX Mouse", std::nullopt, std::nullopt, false, ConnectedDeviceKind::mouse},
        {"WH-1000XM5", std::nullopt, std::nullopt, false, ConnectedDeviceKind::headphones},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inferredKind(c.name, c.category, c.product, c.sides), c.expected);
    }
    EXPECT_EQ(inferredPeripheralKind("Widget", std::string("Game Pad")), ConnectedDeviceKind::gameController);
    EXPECT_EQ(inferredPeripheralKind("Widget", std::nullopt), ConnectedDeviceKind::accessory);
    EXPECT_EQ(allConnectedDeviceKinds().size(), 19u);
    EXPECT_TRUE(isEarbuds(ConnectedDeviceKind::fitPro));
    EXPECT_FALSE(isEarbuds(ConnectedDeviceKind::airpodsMax));
    EXPECT_TRUE(isPeripheral(ConnectedDeviceKind::accessory));

    EXPECT_EQ(Level::make(130, false).percent, 100);
    EXPECT_EQ(Level::make(-3, false).percent, 0);
    EXPECT_EQ((Level{10, true}).tone(), ConnectedDevice::Tone::good);
    EXPECT_EQ((Level{20, false}).tone(), ConnectedDevice::Tone::low);
    EXPECT_EQ((Level{39, false}).tone(), ConnectedDevice::Tone::warning);
    EXPECT_EQ((Level{40, false}).tone(), ConnectedDevice::Tone::good);

    ConnectedDevice pods{"x", "AirPods", ConnectedDeviceKind::airpods3,
                         {{Part::main, {50, false}}, {Part::left, {30, false}}, {Part::right, {30, true}},
                          {Part::chargingCase, {90, false}}}};
    EXPECT_EQ(pods.primaryLevel(), (Level{30, false}));  // a tie goes to the left
    EXPECT_EQ(pods.orderedLevels().front().first, Part::left);
    EXPECT_EQ(pods.orderedLevels().back().first, Part::main);
    EXPECT_EQ(pods.symbolName(Part::chargingCase), "airpods.gen3.chargingcase.wireless");
    EXPECT_EQ(pods.symbolName(Part::main), "airpods.gen3");
    ConnectedDevice buds{"y", "Buds", ConnectedDeviceKind::earbuds, {{Part::chargingCase, {5, false}}}};
    EXPECT_EQ(buds.symbolName(Part::left), std::nullopt);
    EXPECT_EQ(buds.symbolName(Part::chargingCase), "earbuds.case");
    EXPECT_EQ(buds.primaryLevel(), (Level{5, false}));
    EXPECT_EQ(shortLabel(Part::chargingCase), "Case");
    EXPECT_EQ(shortLabel(Part::main), std::nullopt);
}

// A machine's power_supply tree as the kernel lays it out: the laptop's own battery,
// a mouse on a wireless USB receiver (hidpp) and a Bluetooth keyboard (hid-input).
TEST(ConnectedDeviceSourcesTest, AMouseOnAUSBReceiverIsListed) {
    testing::FixtureTree tree;
    auto supply = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [file, text] : files) tree.write("class/power_supply/" + name + "/" + file, text + "\n");
    };
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT0", {{"type", "Battery"}, {"capacity", "81"}, {"status", "Charging"},
                    {"technology", "Li-poly"}, {"model_name", "5B10W13930"}});
    supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "70"},
                               {"status", "Discharging"}, {"online", "1"},
                               {"model_name", "Wireless Mouse M510"}, {"manufacturer", "Logitech"}});
    std::string receiver =
        "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.2/0003:046D:C52B.0003/0003:046D:4051.0004";
    tree.write(receiver + "/uevent", "DRIVER=logitech-hidpp-device\n");
    tree.link("class/power_supply/hidpp_battery_0/device", (tree / receiver).string());
    supply("hid-e8:07:bf:3a:5c:21-battery", {{"type", "Battery"}, {"scope", "Device"},
                                             {"capacity", "89"}, {"status", "Discharging"},
                                             {"model_name", "Magic Keyboard"}});

    auto power = platform::SysfsPowerSources::make(tree.root(), [] { return platform::UniqueFd(); });
    auto registry = platform::makeSysfsHIDRegistry(tree.root());
    platform::FakeAudioDevices audio;
    auto devices = ConnectedDeviceSources::merge(ConnectedDeviceSources::audioRoutes(audio),
                                                 ConnectedDeviceSources::peripherals(*registry),
                                                 ConnectedDeviceSources::batteryReadings(*power));
    using Part = ConnectedDevice::Part;
    using Level = ConnectedDevice::Level;
    EXPECT_EQ(devices,
              (std::vector<ConnectedDevice>{
                  {"E8:07:BF:3A:5C:21", "Magic Keyboard", ConnectedDeviceKind::keyboard,
                   {{Part::main, Level::make(89, false)}}},
                  {"name:wireless mouse m510", "Wireless Mouse M510", ConnectedDeviceKind::mouse,
                   {{Part::main, Level::make(70, false)}}}}));
}

}  // namespace
}  // namespace orrinvel
