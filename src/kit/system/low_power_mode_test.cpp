// Low Power Mode from a stand-in power-profiles daemon on a private bus, and from
// the firmware's platform profile.

#include "kit/system/low_power_mode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kit/system/fake_dbus.h"
#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

constexpr const char* upower = "org.freedesktop.UPower.PowerProfiles";
constexpr const char* upowerPath = "/org/freedesktop/UPower/PowerProfiles";
constexpr const char* hadess = "net.hadess.PowerProfiles";
constexpr const char* hadessPath = "/net/hadess/PowerProfiles";

TEST(LowPowerModeTest, TheDaemonsProfileElseThePlatformProfile) {
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
    struct Case {
        const char* name;
        const char* service;  // none: no daemon
        const char* path;
        const char* profile;
        const char* platform;  // none: the firmware has none
        bool on;
    };
    const Case cases[] = {
        {"power-saver", upower, upowerPath, "power-saver", "balanced", true},
        {"balanced over a quiet platform", upower, upowerPath, "balanced", "quiet", false},
        {"performance", upower, upowerPath, "performance", nullptr, false},
        {"the daemon's older name", hadess, hadessPath, "power-saver", nullptr, true},
        {"no daemon: low-power", nullptr, nullptr, nullptr, "low-power", true},
        {"no daemon: quiet", nullptr, nullptr, nullptr, "quiet", true},
        {"no daemon: balanced-performance", nullptr, nullptr, nullptr, "balanced-performance", false},
        {"nothing at all", nullptr, nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testing::FakeService> daemon;
        if (c.service) {
            daemon.emplace(bus.address(), c.service);
            ASSERT_TRUE(daemon->ready());
            daemon->set(c.path, c.service, "ActiveProfile", std::string(c.profile));
        }
        testing::FixtureTree tree;
        if (c.platform)
            tree.write("firmware/acpi/platform_profile", std::string(c.platform) + "\n");
        EXPECT_EQ(LowPowerMode::read({.busAddress = bus.address(), .sys = tree.root()}), c.on);
    }
}

TEST(LowPowerModeTest, TheWatchHearsTheDaemonChangeProfile) {
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
    testing::FakeService daemon(bus.address(), upower);
    ASSERT_TRUE(daemon.ready());
    daemon.set(upowerPath, upower, "ActiveProfile", std::string("balanced"));
    testing::FixtureTree tree;

    std::mutex lock;
    std::condition_variable heard;
    int changes = 0;
    auto watch = LowPowerModeWatch::start({.busAddress = bus.address(), .sys = tree.root()}, [&] {
        std::lock_guard guard(lock);
        ++changes;
        heard.notify_all();
    });
    ASSERT_TRUE(watch);
    LowPowerModeSources sources{.busAddress = bus.address(), .sys = tree.root()};
    EXPECT_FALSE(LowPowerMode::read(sources));
    daemon.set(upowerPath, upower, "ActiveProfile", std::string("power-saver"));
    daemon.changed(upowerPath, upower, "ActiveProfile");
    {
        std::unique_lock guard(lock);
        // Bounded only so that a broken watch fails instead of hanging the run.
        EXPECT_TRUE(heard.wait_for(guard, std::chrono::seconds(30), [&] { return changes > 0; }));
    }
    EXPECT_TRUE(LowPowerMode::read(sources));
    watch.reset();
}

TEST(LowPowerModeTest, NothingToWatchIsNoWatch) {
    testing::FixtureTree tree;
    EXPECT_EQ(LowPowerModeWatch::start({.askBus = false, .sys = tree.root()}, [] {}), nullptr);
}

}  // namespace
}  // namespace orrinvel
