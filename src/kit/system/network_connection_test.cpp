#include "kit/system/network_connection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

#include "kit/system/fixture_tree.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using Type = NetworkInterfaceType;
using Medium = NetworkConnection::Medium;

NetworkPath path(bool satisfied, std::set<Type> used, std::vector<Type> available,
                 bool expensive = false) {
    return {satisfied, std::move(used), std::move(available), expensive, false};
}

TEST(NetworkConnectionTest, MediumFromThePath) {
    struct Case {
        const char* name;
        NetworkPath path;
        NetworkConnection expected;
    };
    const Case cases[] = {
        {"wired in use beats available Wi-Fi",
         path(true, {Type::wiredEthernet}, {Type::wifi, Type::wiredEthernet}),
         {true, Medium::wired, false, false}},
        {"nothing in use: the available order", path(true, {}, {Type::cellular, Type::wifi}),
         {true, Medium::wifi, false, false}},
        {"only loopback", path(true, {Type::loopback}, {Type::loopback}),
         {true, Medium::other, false, false}},
        {"unsatisfied expensive cellular", path(false, {Type::cellular}, {Type::cellular}, true),
         NetworkConnection::offline()},
        {"expensive Wi-Fi", path(true, {Type::wifi}, {}, true), {true, Medium::wifi, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkConnection::fromPath(c.path), c.expected);
    }
    EXPECT_EQ(NetworkConnection::make(false, Medium::wifi, true, true).medium, Medium::none);
    auto hotspot = NetworkConnection::make(true, Medium::wifi, true, false);
    EXPECT_EQ(hotspot.title(), "Personal Hotspot");
    EXPECT_EQ(hotspot.symbol(), "personalhotspot");
    auto other = NetworkConnection::make(true, Medium::other, false, false);
    EXPECT_EQ(other.title(), "Online");
    EXPECT_EQ(other.symbol(), "network");
    EXPECT_EQ(NetworkConnection::offline().title(), "Offline");
    EXPECT_EQ(NetworkConnection::make(true, Medium::wired, false, false).symbol(),
              "cable.connector.horizontal");
    EXPECT_EQ(networkMedium("cellular"), Medium::cellular);
    EXPECT_EQ(networkMedium("Wi-Fi"), std::nullopt);
}

TEST(NetworkConnectionTest, SpeedTextsAndGraphScale) {
    struct Case {
        double rate;
        const char* number;
        const char* unit;
    };
    const double nan = std::nan("");
    for (auto c : {Case{0, "0", "KB/s"}, Case{-5, "0", "KB/s"}, Case{nan, "0", "KB/s"},
                   Case{49, "0", "KB/s"}, Case{60, "0.1", "KB/s"}, Case{99949, "99.9", "KB/s"},
                   Case{99950, "100", "KB/s"}, Case{999499, "999", "KB/s"},
                   Case{999500, "1.0", "MB/s"}, Case{2.5e12, "2,500", "GB/s"}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(NetworkSpeedText::parts("en_US", c.rate), std::make_pair(std::string(c.number), std::string(c.unit)));
    }
    EXPECT_EQ(NetworkSpeedText::text("en_US", 999500), "1.0 MB/s");
    EXPECT_EQ(NetworkSpeedText::text("de_DE", 1500), "1,5 KB/s");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(NetworkGraphScale::scale({}), std::make_pair(20000.0, 0.0));
    EXPECT_EQ(NetworkGraphScale::scale({{}, {std::nullopt, inf}}), std::make_pair(20000.0, 0.0));
    EXPECT_EQ(NetworkGraphScale::scale({{1.0, 35000.0}, {nan}}), std::make_pair(35000.0, 35000.0));
}

TEST(NetworkPathTest, LinuxInterfacesAndTheDefaultRoute) {
    testing::FixtureTree tree;
    // Interface folders copied from ones a real kernel wrote (testdata/net).
    auto iface = [&](const std::string& name, const char* real, bool device, bool wireless) {
        tree.copy("sys/class/net/" + name, std::filesystem::path(KESTA_SYSTEM_TESTDATA) / "net" / real);
        if (device) tree.link("sys/class/net/" + name + "/device", "/dev/null");
        if (wireless) tree.write("sys/class/net/" + name + "/wireless/.keep", "");
    };
    iface("eth0", "eth0", true, false);
    iface("lo", "lo", false, false);
    iface("wlan0", "eth0", true, true);
    iface("docker0", "eth0", false, false);  // a bridge with nothing plugged in: up, no link
    tree.write("sys/class/net/docker0/operstate", "down\n");
    tree.write("sys/class/net/docker0/carrier", "0\n");
    iface("ifb0", "ifb0", false, false);  // down
    tree.write("proc/net/route",
               "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
               "docker0\t00000000\t0100A8C0\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
               "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
               "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n");
    auto p = readNetworkPath(tree / "sys", tree / "proc");
    EXPECT_TRUE(p.satisfied);
    EXPECT_EQ(p.usedTypes, std::set<Type>{Type::wiredEthernet});
    EXPECT_EQ(p.availableInterfaces,
              (std::vector<Type>{Type::wiredEthernet, Type::loopback, Type::wifi}));
    EXPECT_EQ(NetworkConnection::fromPath(p).medium, Medium::wired);
    tree.write("proc/net/route", "Iface\tDestination\n");
    tree.write("proc/net/ipv6_route",
               "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
               "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n");
    auto v6 = readNetworkPath(tree / "sys", tree / "proc");
    EXPECT_EQ(v6.usedTypes, std::set<Type>{Type::wifi});
    tree.remove("proc/net/ipv6_route");
    EXPECT_FALSE(readNetworkPath(tree / "sys", tree / "proc").satisfied);
}

class FakePathMonitor : public NetworkPathMonitor {
  public:
    struct Shared {
        platform::DispatchQueue* queue = nullptr;
        std::function<void(NetworkPath)> update;
        int starts = 0, cancels = 0;
        void send(NetworkPath p) {
            queue->async([u = update, p] { u(p); });
        }
    };
    explicit FakePathMonitor(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    void start(platform::DispatchQueue& queue, std::function<void(NetworkPath)> update) override {
        s_->queue = &queue;
        s_->update = std::move(update);
        ++s_->starts;
    }
    void cancel() override { ++s_->cancels; }

  private:
    std::shared_ptr<Shared> s_;
};

class NetworkMonitorTest : public ::testing::Test {
  protected:
    void settle() {
        monitor->queue().sync([] {});
        platform::RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<FakePathMonitor::Shared> fake = std::make_shared<FakePathMonitor::Shared>();
    std::shared_ptr<NetworkConnectionMonitor> monitor = NetworkConnectionMonitor::make(
        [f = fake] { return std::make_unique<FakePathMonitor>(f); });
};

TEST_F(NetworkMonitorTest, PublishesWhileWantedAndDropsStaleUpdates) {
    monitor->want(true, "a");
    EXPECT_TRUE(monitor->isRunning());
    fake->send(path(true, {Type::wifi}, {}));
    settle();
    EXPECT_EQ(monitor->connection->value().medium, Medium::wifi);
    // An update queued before the stop is dropped; the last value stays.
    fake->send(path(true, {Type::wiredEthernet}, {}));
    monitor->want(false, "a");
    settle();
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(fake->cancels, 1);
    EXPECT_EQ(monitor->connection->value().medium, Medium::wifi);
}

TEST_F(NetworkMonitorTest, DemonstrationDataStopsAndRestartsWatching) {
    monitor->want(true, "a");
    auto demo = NetworkConnection::make(true, Medium::cellular, true, false);
    monitor->setDemo(demo);
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(*monitor->connection, demo);
    monitor->want(true, "b");
    EXPECT_FALSE(monitor->isRunning());
    monitor->setDemo(std::nullopt);
    EXPECT_EQ(*monitor->connection, std::nullopt);
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_EQ(fake->starts, 2);
    fake->send(path(false, {}, {}));
    settle();
    EXPECT_EQ(*monitor->connection, NetworkConnection::offline());
}

TEST(NetworkPathMonitorTest, TheLinuxMonitorDeliversTheFirstPathAndStops) {
    testing::FixtureTree tree;
    platform::SerialQueue queue("test.path");
    auto monitor = NetworkPathMonitor::linux(tree / "sys", tree / "proc", {});
    std::promise<NetworkPath> first;
    monitor->start(queue, [&, once = std::make_shared<bool>(false)](NetworkPath p) {
        if (!*once) first.set_value(p);
        *once = true;
    });
    EXPECT_FALSE(first.get_future().get().satisfied);
    monitor->cancel();
    queue.sync([] {});
}

}  // namespace
}  // namespace orrinvel
