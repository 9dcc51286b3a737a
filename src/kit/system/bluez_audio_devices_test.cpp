// Bluetooth audio devices from a stand-in for BlueZ on a private bus, with the object
// paths, interfaces and property types bluetoothd publishes.

#include "kit/system/bluez_audio_devices.h"

#include <gtest/gtest.h>

#include "kit/system/connected_devices.h"
#include "kit/system/fake_dbus.h"

namespace orrinvel {
namespace {

TEST(BluezAudioDevicesTest, ConnectedAudioDevicesJoinTheSoundCards) {
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
    testing::FakeService bluez(bus.address(), "org.bluez");
    ASSERT_TRUE(bluez.ready());
    const std::string device = "org.bluez.Device1";
    bluez.set("/org/bluez/hci0", "org.bluez.Adapter1", "Address", std::string("9C:B6:D0:10:20:30"));
    bluez.set("/org/bluez/hci0", "org.bluez.Adapter1", "Powered", true);
    auto add = [&](const std::string& path, const char* address, const char* name,
                   const char* icon, std::uint32_t deviceClass, bool connected) {
        bluez.set(path, device, "Address", std::string(address));
        bluez.set(path, device, "Name", std::string(name));
        bluez.set(path, device, "Alias", std::string(name));
        if (*icon) bluez.set(path, device, "Icon", std::string(icon));
        bluez.set(path, device, "Class", deviceClass);
        bluez.set(path, device, "Paired", true);
        bluez.set(path, device, "Connected", connected);
        bluez.set(path, device, "RSSI", std::int32_t(-52));
    };
    add("/org/bluez/hci0/dev_AC_80_0A_2B_3C_4D", "AC:80:0A:2B:3C:4D", "WH-1000XM4",
        "audio-headset", 0x240404, true);
    bluez.set("/org/bluez/hci0/dev_AC_80_0A_2B_3C_4D", "org.bluez.Battery1", "Percentage",
              std::uint8_t(70));
    add("/org/bluez/hci0/dev_F4_73_35_11_22_33", "F4:73:35:11:22:33", "MX Master 3",
        "input-mouse", 0x002580, true);
    add("/org/bluez/hci0/dev_00_1B_66_AA_BB_CC", "00:1B:66:AA:BB:CC", "JBL Flip 5", "audio-card",
        0x240414, false);
    add("/org/bluez/hci0/dev_04_52_C7_01_02_03", "04:52:C7:01:02:03", "Bose Color II SoundLink",
        "", 0x240414, true);

    // In the order BlueZ lists its objects.
    EXPECT_EQ(DesktopAudioDevices::bluetooth(bus.address()),
              (std::vector<BluetoothAudioDevice>{{"Bose Color II SoundLink", "04:52:C7:01:02:03"},
                                                 {"WH-1000XM4", "AC:80:0A:2B:3C:4D"}}));

    auto alsa = std::make_shared<platform::FakeAudioDevices>();
    alsa->setDevices({{0, platform::audioTransportBuiltIn, "HDA Intel PCH", "ALSA:PCH"}});
    DesktopAudioDevices audio(alsa, true, bus.address());
    auto routes = ConnectedDeviceSources::audioRoutes(audio);
    EXPECT_EQ(routes, (std::vector<ConnectedDeviceSources::AudioRoute>{
                          {"Bose Color II SoundLink", "04:52:C7:01:02:03"},
                          {"WH-1000XM4", "AC:80:0A:2B:3C:4D"}}));
    auto devices = ConnectedDeviceSources::merge(routes, {}, {});
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].kind, ConnectedDeviceKind::speaker);
    EXPECT_EQ(devices[1].kind, ConnectedDeviceKind::headphones);
    EXPECT_EQ(audio.name(0).value(), "HDA Intel PCH");
}

TEST(BluezAudioDevicesTest, NoBlueZIsTheSoundCardsAlone) {
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
    EXPECT_TRUE(DesktopAudioDevices::bluetooth(bus.address()).empty());
    auto alsa = std::make_shared<platform::FakeAudioDevices>();
    alsa->setDevices({{3, platform::audioTransportUSB, "Jabra EVOLVE 20 MS", "ALSA:EVOLVE20"}});
    DesktopAudioDevices audio(alsa, true, bus.address());
    EXPECT_EQ(audio.deviceIDs().value(), (std::vector<platform::AudioDeviceID>{3}));
    EXPECT_FALSE(audio.name(DesktopAudioDevices::firstBluetoothID));
}

}  // namespace
}  // namespace orrinvel
