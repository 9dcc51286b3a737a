// The built bridge library, loaded by the system's perl through the loader, against a
// private session bus that the test starts, with a fake player on it.
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/media/now_playing_monitor.h"
#include "kit/media/photo_test_support.h"
#include "platform/outside_places_test_support.h"
#include "platform/process.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using namespace media_testing;

constexpr const char* playerName = "org.mpris.MediaPlayer2.fake";

// A session bus of the test's own.
class PrivateBus {
  public:
    PrivateBus() {
        address_ = "unix:path=" + (dir_.path() / "bus").string();
        platform::SpawnOptions options;
        options.executable = "/usr/bin/dbus-daemon";
        options.arguments = {options.executable, "--session", "--nofork", "--nopidfile",
                             "--address=" + address_};
        options.environment = platform::currentEnvironment();
        options.standardOutput = platform::StandardStream::null();
        options.standardError = platform::StandardStream::null();
        auto child = platform::ChildProcess::spawn(options);
        if (child) daemon_.emplace(std::move(*child));
    }
    ~PrivateBus() {
        if (daemon_) daemon_->waitOrTerminate(0, 2.0);
    }
    const std::string& address() const { return address_; }
    // A connection, once the daemon listens; none when it never does.
    sd_bus* connect() const {
        const double deadline = realSeconds() + 20;
        while (daemon_ && realSeconds() < deadline) {
            sd_bus* bus = nullptr;
            if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address_.c_str()) >= 0 &&
                sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0)
                return bus;
            sd_bus_unref(bus);
            ::poll(nullptr, 0, 5);
        }
        return nullptr;
    }

  private:
    platform::testing_support::TemporaryFolder dir_;
    std::string address_;
    std::optional<platform::ChildProcess> daemon_;
};

// A player on the bus, served by its own thread until destroyed.
class FakePlayer {
  public:
    FakePlayer(sd_bus* bus, std::string coverURL) : bus_(bus), cover_(std::move(coverURL)) {
        static const sd_bus_vtable root[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("Identity", "s", text, offsetof(FakePlayer, identity_), 0),
            SD_BUS_PROPERTY("DesktopEntry", "s", text, offsetof(FakePlayer, desktop_), 0),
            SD_BUS_VTABLE_END,
        };
        static const sd_bus_vtable player[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("PlaybackStatus", "s", status, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
            SD_BUS_PROPERTY("Metadata", "a{sv}", metadata, 0, 0),
            SD_BUS_PROPERTY("Position", "x", position, 0, 0),
            SD_BUS_PROPERTY("Rate", "d", rate, 0, 0),
            SD_BUS_PROPERTY("CanPlay", "b", yes, 0, 0),
            SD_BUS_PROPERTY("CanPause", "b", yes, 0, 0),
            SD_BUS_PROPERTY("CanGoNext", "b", yes, 0, 0),
            SD_BUS_PROPERTY("CanSeek", "b", yes, 0, 0),
            SD_BUS_METHOD("PlayPause", "", "", playPause, 0),
            SD_BUS_VTABLE_END,
        };
        sd_bus_add_object_vtable(bus_, nullptr, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2",
                                 root, this);
        sd_bus_add_object_vtable(bus_, nullptr, "/org/mpris/MediaPlayer2",
                                 "org.mpris.MediaPlayer2.Player", player, this);
        sd_bus_request_name(bus_, playerName, 0);
        thread_ = std::thread([this] {
            while (!stop_) {
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
                sd_bus_wait(bus_, 20000);
            }
        });
    }
    ~FakePlayer() {
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool playing() const { return playing_; }

  private:
    static int text(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                    void* userdata, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", static_cast<const char*>(userdata));
    }
    static int status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                      void* userdata, sd_bus_error*) {
        return sd_bus_message_append(
            reply, "s", static_cast<FakePlayer*>(userdata)->playing_ ? "Playing" : "Paused");
    }
    static int metadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                        void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakePlayer*>(userdata);
        return sd_bus_message_append(reply, "a{sv}", 5, "xesam:title", "s", "Fake Song",
                                     "xesam:artist", "as", 1, "Fake Artist", "mpris:length", "x",
                                     int64_t{200000000}, "mpris:trackid", "o", "/fake/track/1",
                                     "mpris:artUrl", "s", self->cover_.c_str());
    }
    static int position(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                        void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "x", int64_t{12500000});
    }
    static int rate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                    sd_bus_error*) {
        return sd_bus_message_append(reply, "d", 1.0);
    }
    static int yes(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                   sd_bus_error*) {
        return sd_bus_message_append(reply, "b", 1);
    }
    static int playPause(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakePlayer*>(userdata);
        self->playing_ = !self->playing_;
        sd_bus_emit_properties_changed(sd_bus_message_get_bus(m), "/org/mpris/MediaPlayer2",
                                       "org.mpris.MediaPlayer2.Player", "PlaybackStatus", nullptr);
        return sd_bus_reply_method_return(m, "");
    }

    sd_bus* bus_;
    std::string cover_;
    // Offsets of these two serve the text getter.
    char identity_[16] = "Fake Player";
    char desktop_[16] = "fake-player";
    std::atomic<bool> playing_{true};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class MprisBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::sim::SimDesktop::reset();
        activity = OrrinvelActivity::make();
    }
    void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    std::shared_ptr<OrrinvelActivity> activity;
};

TEST_F(MprisBridgeTest, ThePlayerShowsTakesCommandsAndSendsItsCover) {
    PrivateBus bus;
    sd_bus* connection = bus.connect();
    ASSERT_NE(connection, nullptr);
    platform::testing_support::TemporaryFolder dir;
    writeFile(dir.path() / "cover.png", pngBytes(5, 5));
    FakePlayer player(connection, "file://" + (dir.path() / "cover.png").string());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

    NowPlayingEnvironment env;
    env.activity = activity;
    env.bridgeLibrary = std::filesystem::path(KESTA_MEDIA_BRIDGE);
    env.scriptHost.path = "/nonexistent/host";
    auto monitor = NowPlayingMonitor::make(env);
    monitor->setWantsMusic([] { return true; });
    ASSERT_TRUE(monitor->hasBridgeInput());
    ASSERT_TRUE(waitFor([&] { return !monitor->sources->empty(); }))
        << "bridge failed: " << monitor->bridgeFailed();
    const NowPlayingSource shown = (*monitor->sources)[0];
    EXPECT_EQ(shown.id(), playerName);
    EXPECT_EQ(shown.title, "Fake Song");
    EXPECT_EQ(shown.artist, "Fake Artist");
    EXPECT_EQ(shown.appName, "Fake Player");
    EXPECT_EQ(shown.appID, "fake-player");
    EXPECT_EQ(shown.duration, 200);
    EXPECT_EQ(shown.elapsed, 12.5);
    EXPECT_TRUE(shown.isPlaying);
    EXPECT_EQ(shown.commands, (std::set<std::int64_t>{0, 1, 2, 4, 17, 18, 24}));
    EXPECT_EQ(*monitor->systemCurrent(), playerName);
    ASSERT_TRUE(shown.artworkKey);
    EXPECT_TRUE(waitFor([&] { return monitor->artworks->contains(*shown.artworkKey); }));

    ASSERT_TRUE(monitor->writeBridgeLine(std::string("cmd ") + playerName + " 2"));
    EXPECT_TRUE(waitFor([&] { return !player.playing(); }));
    EXPECT_TRUE(
        waitFor([&] { return !monitor->sources->empty() && !(*monitor->sources)[0].isPlaying; }));
    monitor->stopMediaBridge();
}

TEST_F(MprisBridgeTest, AHostileThingInPlaceOfTheCoverShowsThePlayerWithoutACover) {
    namespace ts = platform::testing_support;
    for (const auto& place : ts::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        PrivateBus bus;
        sd_bus* connection = bus.connect();
        ASSERT_NE(connection, nullptr);
        ts::TemporaryFolder dir;
        const auto cover = dir.path() / "cover.png";
        place.make(cover);
        const auto before = ts::placeState(cover);
        FakePlayer player(connection, "file://" + cover.string());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

        NowPlayingEnvironment env;
        env.activity = activity;
        env.bridgeLibrary = std::filesystem::path(KESTA_MEDIA_BRIDGE);
        env.scriptHost.path = "/nonexistent/host";
        auto monitor = NowPlayingMonitor::make(env);
        monitor->setWantsMusic([] { return true; });
        ASSERT_TRUE(monitor->hasBridgeInput());
        ASSERT_TRUE(waitFor([&] { return !monitor->sources->empty(); }))
            << "bridge failed: " << monitor->bridgeFailed();
        EXPECT_EQ((*monitor->sources)[0].title, "Fake Song");
        EXPECT_FALSE((*monitor->sources)[0].artworkKey.has_value());
        monitor->stopMediaBridge();
        EXPECT_EQ(ts::placeState(cover), before);
    }
}

TEST_F(MprisBridgeTest, EndsAtTheEndOfInputAndExitsThreeWithoutABus) {
    struct Case {
        bool withBus;
        platform::ExitStatus expected;
    };
    for (const Case& c : {Case{true, platform::ExitStatus::exited(0)},
                          Case{false, platform::ExitStatus::exited(3)}}) {
        SCOPED_TRACE(c.withBus);
        PrivateBus bus;
        if (c.withBus) {
            sd_bus* probe = bus.connect();
            ASSERT_NE(probe, nullptr);
            sd_bus_flush_close_unref(probe);
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS",
                 c.withBus ? bus.address().c_str() : "unix:path=/nonexistent/bus", 1);
        std::optional<platform::ExitStatus> status;
        MediaStream::Launch launch{
            "/usr/bin/perl", {"/usr/bin/perl", "-e", bridgeLoaderScript, KESTA_MEDIA_BRIDGE}, true};
        auto stream = MediaStream::launch(
            launch, mediaOutputQueue(), [](auto) {}, [&](auto s) { status = s; });
        ASSERT_TRUE(stream);
        (*stream)->closeInput();
        ASSERT_TRUE(waitFor([&] { return status.has_value(); }, 10));
        EXPECT_EQ(*status, c.expected);
    }
}

}  // namespace
}  // namespace orrinvel
