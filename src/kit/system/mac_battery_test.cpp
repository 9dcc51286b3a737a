#include "kit/system/mac_battery.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string_view>

#include "kit/system/fixture_tree.h"
#include "platform/process_info.h"
#include "platform/run_loop.h"
#include "platform/system_notify.h"

namespace orrinvel {
namespace {

using platform::InfoDictionary;
using platform::InfoValue;
using Tone = MacBatteryStatus::Tone;

// Power sources answering from fixed values.
class FixedSources final : public platform::PowerSources {
  public:
    std::optional<std::vector<InfoValue>> accessorySources() override { return std::nullopt; }
    std::optional<platform::PowerSourcesSnapshot> snapshot() override { return snap; }
    std::optional<InfoValue> externalAdapterDetails() override { return adapter; }
    std::unique_ptr<platform::PowerSourceSubscription> subscribe(std::function<void()>) override {
        return nullptr;
    }
    std::optional<platform::PowerSourcesSnapshot> snap;
    std::optional<InfoValue> adapter;
};

MacBatteryStatus readOne(InfoDictionary battery, std::optional<std::string> providing = "AC Power",
                         std::optional<InfoValue> adapter = std::nullopt) {
    battery.emplace("Type", "InternalBattery");
    FixedSources sources;
    sources.snap =
        platform::PowerSourcesSnapshot{providing, std::vector<InfoValue>{InfoValue(battery)}};
    sources.adapter = adapter;
    return MacBatteryStatus::read(sources, false);
}

TEST(MacBatteryStatusTest, ReadsTheInternalBattery) {
    auto on = [](InfoDictionary d) {
        d.emplace("Power Source State", "Battery Power");
        return d;
    };
    struct Case {
        const char* name;
        MacBatteryStatus status;
        MacBatteryStatus expected;
    };
    const Case cases[] = {
        {"4 of 5",
         readOne(on({{"Current Capacity", 4}, {"Max Capacity", 5}, {"Time to Empty", 90}})),
         {.hasBattery = true, .percent = 80, .minutesToEmpty = 90}},
        {"1 of 200 rounds up",
         readOne(on({{"Current Capacity", 1}, {"Max Capacity", 200}})),
         {.hasBattery = true, .percent = 1, .isEstimating = true}},
        {"max 0",
         readOne(on({{"Current Capacity", 50}, {"Max Capacity", 0}, {"Time to Empty", 0}})),
         {.hasBattery = true, .percent = 0}},
        {"plugged in at 80 not charging",
         readOne(
             {{"Current Capacity", 80}, {"Power Source State", "AC Power"}, {"Is Charged", false}},
             "AC Power", InfoValue(InfoDictionary{{"Watts", 96}})),
         {.hasBattery = true, .percent = 80, .isPluggedIn = true, .adapterWatts = 96}},
        {"100 without Is Charged",
         readOne({{"Current Capacity", 100}}),
         {.hasBattery = true, .percent = 100, .isPluggedIn = true, .isFullyCharged = true}},
        {"charging, time unknown",
         readOne({{"Current Capacity", 50}, {"Is Charging", true}, {"Time to Full Charge", -1}}),
         {.hasBattery = true,
          .percent = 50,
          .isCharging = true,
          .isPluggedIn = true,
          .isEstimating = true}},
        {"charging at 100",
         readOne({{"Current Capacity", 100}, {"Is Charging", true}}),
         {.hasBattery = true,
          .percent = 100,
          .isCharging = true,
          .isPluggedIn = true,
          .isFullyCharged = true}},
        {"charged flag",
         readOne({{"Current Capacity", 97}, {"Is Charged", true}, {"Time to Full Charge", 30}}),
         {.hasBattery = true, .percent = 97, .isPluggedIn = true, .isFullyCharged = true}},
        {"state from the providing type",
         readOne({{"Current Capacity", 60}}, "Battery Power"),
         {.hasBattery = true, .percent = 60, .isEstimating = true}},
        {"a zero-watt adapter",
         readOne({{"Current Capacity", 60}}, "AC Power", InfoValue(InfoDictionary{{"Watts", 0}})),
         {.hasBattery = true, .percent = 60, .isPluggedIn = true}},
        {"not present",
         readOne({{"Is Present", false}, {"Current Capacity", 60}}, "Battery Power"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, c.expected);
    }

    FixedSources none;
    EXPECT_EQ(MacBatteryStatus::read(none, true),
              (MacBatteryStatus{.isPluggedIn = true, .isLowPowerMode = true}))
        << "no snapshot: plugged in without a battery";
}

TEST(MacBatteryStatusTest, TextsSymbolsAndTones) {
    const std::string en = "en_US";
    MacBatteryStatus desktop{.isPluggedIn = true};
    EXPECT_EQ(desktop.symbolName(), "powerplug.fill");
    EXPECT_EQ(desktop.label(), "Power adapter");
    EXPECT_EQ(desktop.timeText(en), "");
    EXPECT_EQ(desktop.detailText(en), std::nullopt);
    EXPECT_EQ(desktop.accessibilityText(), "On power adapter");
    EXPECT_EQ(desktop.tone(), Tone::power);

    MacBatteryStatus holding{.hasBattery = true, .percent = 80, .isPluggedIn = true};
    EXPECT_TRUE(holding.isNotCharging());
    EXPECT_EQ(holding.label(), "Not charging");
    EXPECT_EQ(holding.timeText(en), "Not charging");
    EXPECT_EQ(holding.detailText(en), "Holding at 80%");
    EXPECT_EQ(holding.symbolName(), "powerplug.fill");

    MacBatteryStatus estimating{.hasBattery = true,
                                .percent = 50,
                                .isCharging = true,
                                .isPluggedIn = true,
                                .isEstimating = true};
    EXPECT_EQ(estimating.timeText(en), "Calculating…");
    EXPECT_EQ(estimating.detailText(en), "Working out time to full…");
    EXPECT_EQ(estimating.symbolName(), "battery.100percent.bolt");
    EXPECT_EQ(estimating.label(), "Charging");

    MacBatteryStatus draining{.hasBattery = true, .percent = 64, .minutesToEmpty = 125};
    EXPECT_EQ(draining.timeText(en), "2:05 left");
    EXPECT_EQ(draining.detailText(en), "2 hr, 5 min left");
    EXPECT_EQ(draining.activeMinutes(), 125);
    EXPECT_EQ(draining.symbolName(), "battery.75percent");
    EXPECT_EQ(draining.accessibilityText(), "Battery 64%, On battery");
    EXPECT_EQ(MacBatteryStatus::clockText(125, en), "2:05");
    EXPECT_EQ(MacBatteryStatus::clockText(-5, en), "0:00");

    MacBatteryStatus filling{.hasBattery = true,
                             .percent = 40,
                             .isCharging = true,
                             .isPluggedIn = true,
                             .minutesToFull = 45};
    EXPECT_EQ(filling.timeText(en), "Full in 0:45");
    EXPECT_EQ(filling.detailText(en), "Full in 45 min");

    struct Case {
        int percent;
        const char* symbol;
        Tone tone;
        const char* label;
    };
    const Case cases[] = {{88, "battery.100percent", Tone::battery, "On battery"},
                          {87, "battery.75percent", Tone::battery, "On battery"},
                          {38, "battery.50percent", Tone::battery, "On battery"},
                          {20, "battery.25percent", Tone::low, "Low battery"},
                          {13, "battery.25percent", Tone::low, "Low battery"},
                          {12, "battery.0percent", Tone::low, "Low battery"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        MacBatteryStatus s{.hasBattery = true, .percent = c.percent};
        EXPECT_EQ(s.symbolName(), c.symbol);
        EXPECT_EQ(s.tone(), c.tone);
        EXPECT_EQ(s.label(), c.label);
    }
    MacBatteryStatus low{.hasBattery = true, .percent = 12, .isLowPowerMode = true};
    EXPECT_EQ(low.tone(), Tone::lowPower);
    EXPECT_EQ(low.label(), "Low Power Mode");
    EXPECT_EQ((MacBatteryStatus{.isPluggedIn = true, .isLowPowerMode = true}).label(),
              "Power adapter");
}

// A power_supply tree and a uevent socket the test writes to.
class PowerSupplyFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
        sources = platform::SysfsPowerSources::make(tree / "sys",
                                                    [this] { return platform::UniqueFd(pair[1]); });
        center = std::make_unique<platform::NotificationCenter>();
    }
    void TearDown() override { ::close(pair[0]); }

    void supply(const std::string& name, std::map<std::string, std::string> files) {
        for (const auto& [file, value] : files)
            tree.write("sys/class/power_supply/" + name + "/" + file, value + "\n");
    }
    // Sends one kernel message; false once the reading end was closed.
    bool uevent(std::string_view subsystem) {
        std::string message = "change@/devices/x/power_supply/BAT0";
        message += '\0';
        message += "ACTION=change";
        message += '\0';
        message += "SUBSYSTEM=" + std::string(subsystem);
        message += '\0';
        return ::send(pair[0], message.data(), message.size(), 0) > 0;
    }
    std::shared_ptr<MacBatteryMonitor> monitor() {
        return MacBatteryMonitor::make({.sources = sources,
                                        .center = center.get(),
                                        .isLowPowerMode = [this] { return lowPower; }});
    }

    testing::FixtureTree tree;
    int pair[2] = {-1, -1};
    std::shared_ptr<platform::SysfsPowerSources> sources;
    std::unique_ptr<platform::NotificationCenter> center;
    bool lowPower = false;
};

TEST_F(PowerSupplyFixture, LaptopsAndDesktopsOnPowerSupply) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_EQ(MacBatteryStatus::read(*sources, false), (MacBatteryStatus{.isPluggedIn = true}));

    supply("BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Not charging"}});
    auto holding = MacBatteryStatus::read(*sources, false);
    EXPECT_EQ(holding.detailText("en_US"), "Holding at 80%");

    // A battery whose capacity cannot be read says no charge.
    tree.remove("sys/class/power_supply/BAT0/capacity");
    for (const char* status : {"Not charging", "Discharging"}) {
        SCOPED_TRACE(status);
        supply("BAT0", {{"status", status}});
        auto unread = MacBatteryStatus::read(*sources, false);
        EXPECT_TRUE(unread.hasBattery);
        EXPECT_FALSE(unread.chargeKnown);
        EXPECT_NE(unread.detailText("en_US").value_or(""), "Holding at 0%");
        EXPECT_NE(unread.label(), "Low battery");
        EXPECT_NE(unread.tone(), Tone::low);
        EXPECT_EQ(unread.accessibilityText().find("0%"), std::string::npos);
    }
    supply("BAT0", {{"capacity", "80"}});

    supply("BAT0", {{"status", "Charging"}});
    auto charging = MacBatteryStatus::read(*sources, false);
    EXPECT_TRUE(charging.isCharging);
    EXPECT_EQ(charging.timeText("en_US"), "Calculating…");
    supply("BAT0",
           {{"energy_now", "40000000"}, {"energy_full", "50000000"}, {"power_now", "20000000"}});
    EXPECT_EQ(MacBatteryStatus::read(*sources, false).minutesToFull, 30);

    supply("AC", {{"online", "0"}});
    supply("BAT0", {{"capacity", "12"},
                    {"status", "Discharging"},
                    {"energy_now", "25000000"},
                    {"power_now", "12000000"}});
    auto draining = MacBatteryStatus::read(*sources, false);
    EXPECT_EQ(draining,
              (MacBatteryStatus{.hasBattery = true, .percent = 12, .minutesToEmpty = 125}));
    EXPECT_EQ(draining.symbolName(), "battery.0percent");
    EXPECT_EQ(draining.tone(), Tone::low);
    EXPECT_EQ(draining.timeText("en_US"), "2:05 left");
    EXPECT_EQ(draining.detailText("en_US"), "2 hr, 5 min left");

    tree.remove("sys/class/power_supply");
    auto nothing = MacBatteryStatus::read(*sources, false);
    EXPECT_EQ(nothing.label(), "Power adapter");
    EXPECT_EQ(nothing.symbolName(), "powerplug.fill");
}

// Counts the snapshots taken through it.
class CountingSources final : public platform::PowerSources {
  public:
    explicit CountingSources(std::shared_ptr<platform::PowerSources> inner)
        : inner(std::move(inner)) {}
    std::optional<std::vector<InfoValue>> accessorySources() override {
        return inner->accessorySources();
    }
    std::optional<platform::PowerSourcesSnapshot> snapshot() override {
        ++snapshots;
        return inner->snapshot();
    }
    std::optional<InfoValue> externalAdapterDetails() override {
        return inner->externalAdapterDetails();
    }
    std::unique_ptr<platform::PowerSourceSubscription> subscribe(
        std::function<void()> changed) override {
        return inner->subscribe(std::move(changed));
    }
    std::shared_ptr<platform::PowerSources> inner;
    int snapshots = 0;
};

TEST_F(PowerSupplyFixture, TheMonitorRefreshesOncePerPowerSupplyEvent) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT0", {{"type", "Battery"}, {"capacity", "50"}, {"status", "Charging"}});
    auto counting = std::make_shared<CountingSources>(sources);
    auto m = MacBatteryMonitor::make({.sources = counting,
                                      .center = center.get(),
                                      .isLowPowerMode = [this] { return lowPower; }});
    EXPECT_EQ(m->status->percent, 50) << "read when made";
    int published = 0;
    m->status.willSet().subscribe([&](const MacBatteryStatus&) { ++published; });

    m->setDemand("view", true);
    EXPECT_TRUE(*m->isRunning);
    EXPECT_TRUE(m->watchesPowerSources());
    EXPECT_EQ(counting->snapshots, 2) << "starting refreshes at once";
    EXPECT_EQ(published, 0) << "an equal status publishes nothing";

    supply("BAT0", {{"capacity", "52"}});
    EXPECT_TRUE(uevent("power_supply"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(counting->snapshots, 3);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(m->status->percent, 52);
    EXPECT_TRUE(uevent("usb"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(counting->snapshots, 3) << "other subsystems are not power changes";

    int told = 0;
    auto token = platform::SystemNotify::shared().registerDispatch(
        platform::accessoryPowerSourceNotification, platform::mainQueue(), [&](int) { ++told; });
    ASSERT_TRUE(token);
    EXPECT_TRUE(uevent("power_supply"));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(told, 1) << "a power event is also the accessories' notice";
    platform::SystemNotify::shared().cancel(*token);

    lowPower = true;
    center->post(platform::ProcessInfo::powerStateDidChangeNotification);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m->status->isLowPowerMode);

    m->setDemand("view", false);
    EXPECT_FALSE(m->watchesPowerSources());
    EXPECT_EQ(center->observerCount(), 0u);
    supply("BAT0", {{"capacity", "60"}});
    EXPECT_FALSE(uevent("power_supply")) << "the change source was closed";
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m->status->percent, 52) << "stopped";

    m->setDemo(MacBatteryStatus{.hasBattery = true, .percent = 99});
    EXPECT_EQ(m->status->percent, 99);
    m->setDemo(std::nullopt);
    EXPECT_EQ(m->status->percent, 60);
}

TEST_F(PowerSupplyFixture, ADroppedMonitorLeavesNoCallbackBehind) {
    supply("BAT0", {{"type", "Battery"}, {"capacity", "50"}});
    {
        auto m = monitor();
        m->setDemand("view", true);
        EXPECT_EQ(center->observerCount(), 1u);
    }
    EXPECT_EQ(center->observerCount(), 0u);
    EXPECT_FALSE(uevent("power_supply")) << "the dropped monitor's watch is gone";
    platform::RunLoop::main().runUntilIdle();
    center->post(platform::ProcessInfo::powerStateDidChangeNotification);
    platform::RunLoop::main().runUntilIdle();
    // A new subscriber opens the change source afresh.
    ::close(pair[0]);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    auto again = monitor();
    again->setDemand("view", true);
    EXPECT_TRUE(again->watchesPowerSources());
}

}  // namespace
}  // namespace orrinvel
