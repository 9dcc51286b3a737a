// NetworkManager's answers from a stand-in on a private bus, with the object paths,
// types and values the real service publishes.

#include "kit/system/network_manager.h"

#include <gtest/gtest.h>

#include <future>

#include "kit/system/fake_dbus.h"
#include "kit/system/network_connection.h"
#include "kit/system/fixture_tree.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using testing::Bytes;
using testing::ObjectPath;
using State = WiFiSignalReading::State;

constexpr const char* root = "/org/freedesktop/NetworkManager";
constexpr const char* nm = "org.freedesktop.NetworkManager";
constexpr const char* wired = "/org/freedesktop/NetworkManager/Devices/2";
constexpr const char* wlan = "/org/freedesktop/NetworkManager/Devices/3";
constexpr const char* point = "/org/freedesktop/NetworkManager/AccessPoint/17";

class NetworkManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
        service.emplace(bus.address(), nm);
        ASSERT_TRUE(service->ready());
        auto& s = *service;
        s.set(root, nm, "Devices", std::vector<ObjectPath>{{wired}, {wlan}});
        s.set(root, nm, "WirelessEnabled", true);
        s.set(root, nm, "Metered", std::uint32_t(4));  // guess-no
        const std::string device = "org.freedesktop.NetworkManager.Device";
        s.set(wired, device, "DeviceType", std::uint32_t(1));
        s.set(wired, device, "Interface", std::string("enp0s31f6"));
        s.set(wired, device, "State", std::uint32_t(100));
        s.set(wlan, device, "DeviceType", std::uint32_t(2));
        s.set(wlan, device, "Interface", std::string("wlp0s20f3"));
        s.set(wlan, device, "State", std::uint32_t(100));
        s.set(wlan, device + ".Wireless", "ActiveAccessPoint", ObjectPath{point});
        s.set(wlan, device + ".Wireless", "Bitrate", std::uint32_t(866700));
        const std::string ap = "org.freedesktop.NetworkManager.AccessPoint";
        s.set(point, ap, "Ssid", Bytes{"HomeNet"});
        s.set(point, ap, "Strength", std::uint8_t(78));
        s.set(point, ap, "Frequency", std::uint32_t(5180));
        s.set(point, ap, "MaxBitrate", std::uint32_t(866700));
        s.set(point, ap, "Bandwidth", std::uint32_t(80));
        s.set(point, ap, "HwAddress", std::string("3C:37:86:5A:1B:20"));
    }
    std::shared_ptr<WiFiClient> client() {
        return WiFiClient::linux({.sys = tree / "sys",
                                  .proc = tree / "proc",
                                  .tool = (tree / "iw").string(),
                                  .askBus = true,
                                  .busAddress = bus.address()});
    }
    testing::PrivateBus bus;
    std::optional<testing::FakeService> service;
    testing::FixtureTree tree;
};

TEST_F(NetworkManagerTest, TheWiFiDevicesLink) {
    const std::string wireless = "org.freedesktop.NetworkManager.Device.Wireless";
    struct Case {
        const char* name;
        std::function<void(testing::FakeService&)> change;
        WiFiSignalReading reading;
    };
    const Case cases[] = {
        {"connected on 5 GHz at 80 MHz", [](auto&) {},
         {State::connected, -42, std::nullopt, 866.7, WiFiBand::ghz5, 80, std::nullopt}},
        {"an older service without bandwidth, on 2.4 GHz",
         [](auto& s) {
             s.unset(point, "org.freedesktop.NetworkManager.AccessPoint", "Bandwidth");
             s.set(point, "org.freedesktop.NetworkManager.AccessPoint", "Frequency",
                   std::uint32_t(2437));
         },
         {State::connected, -42, std::nullopt, 866.7, WiFiBand::ghz2, std::nullopt, std::nullopt}},
        {"disconnected",
         [&](auto& s) {
             s.set(wlan, "org.freedesktop.NetworkManager.Device", "State", std::uint32_t(30));
             s.set(wlan, wireless, "ActiveAccessPoint", ObjectPath{"/"});
         },
         {State::notConnected}},
        {"radio off", [](auto& s) { s.set(root, nm, "WirelessEnabled", false); }, {State::off}},
        {"no Wi-Fi device and none in sysfs",
         [](auto& s) { s.set(root, nm, "Devices", std::vector<ObjectPath>{{wired}}); },
         {State::none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.change(*service);
        EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(*client()), c.reading);
    }
}

TEST_F(NetworkManagerTest, TheKernelsLevelIsTakenOverTheStrength) {
    tree.write("proc/net/wireless",
               "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
               " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
               "wlp0s20f3: 0000   54.  -56.  -256        0      0      0      0    153        0\n");
    EXPECT_EQ(WiFiSignalProbe::readWiFiSignal(*client()).rssi, -56);
}

// The client every Wi-Fi view reads through asks the system bus's NetworkManager.
TEST_F(NetworkManagerTest, TheSharedClientAsksTheSystemBus) {
    platform::testing_support::ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    auto reading = WiFiSignalProbe::readWiFiSignal();
    EXPECT_EQ(reading.state, State::connected);
    EXPECT_EQ(reading.band, WiFiBand::ghz5);
    EXPECT_EQ(reading.channelWidth, 80);
}

TEST_F(NetworkManagerTest, MeteredMarksTheConnectionExpensive) {
    struct Case {
        std::uint32_t metered;
        bool expensive;
    };
    // unknown, yes, no, guess-yes, guess-no
    for (auto c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.metered);
        service->set(root, nm, "Metered", c.metered);
        auto connection = DBusConnection::open(bus.address());
        ASSERT_TRUE(connection);
        EXPECT_EQ(NetworkManager::isMetered(*connection), c.expensive);
    }
    service.reset();
    auto connection = DBusConnection::open(bus.address());
    ASSERT_TRUE(connection);
    EXPECT_EQ(NetworkManager::isMetered(*connection), std::nullopt) << "no service";
    EXPECT_EQ(NetworkManager::wifi(*connection), std::nullopt);
}

TEST_F(NetworkManagerTest, TheLinuxPathIsExpensiveWhenMetered) {
    tree.write("sys/class/net/wlp0s20f3/flags", "0x1003\n");
    tree.write("sys/class/net/wlp0s20f3/operstate", "up\n");
    tree.write("sys/class/net/wlp0s20f3/carrier", "1\n");
    tree.write("sys/class/net/wlp0s20f3/type", "1\n");
    tree.write("sys/class/net/wlp0s20f3/wireless/.keep", "");
    tree.write("proc/net/route",
               "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
               "wlp0s20f3\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    for (auto [metered, expensive] : {std::pair{std::uint32_t(3), true}, {std::uint32_t(2), false}}) {
        SCOPED_TRACE(metered);
        service->set(root, nm, "Metered", metered);
        platform::SerialQueue queue("test.path");
        auto monitor = NetworkPathMonitor::linux(tree / "sys", tree / "proc",
                                                 NetworkPathMonitor::networkManagerMetered(bus.address()));
        std::promise<NetworkPath> first;
        monitor->start(queue, [&, once = std::make_shared<bool>(false)](NetworkPath p) {
            if (!*once) first.set_value(p);
            *once = true;
        });
        auto path = first.get_future().get();
        EXPECT_TRUE(path.satisfied);
        EXPECT_EQ(path.isExpensive, expensive);
        EXPECT_EQ(NetworkConnection::fromPath(path).isHotspot(), expensive);
        monitor->cancel();
        queue.sync([] {});
    }
}

TEST(NetworkManagerValues, StrengthBackToDBm) {
    for (auto [percent, dbm] : {std::pair{100, -20}, {78, -42}, {30, -90}, {0, -90}, {50, -70},
                                {120, -20}, {-5, -90}})
        EXPECT_EQ(NetworkManager::strengthToDBm(percent), dbm) << percent;
}

}  // namespace
}  // namespace orrinvel
