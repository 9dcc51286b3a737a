#include "kit/media/now_playing_monitor.h"

#include <gtest/gtest.h>

#include "kit/media/media_test_support.h"
#include "kit/media/now_playing_scripts.h"
#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/notifications.h"
#include "platform/sim/sim_desktop.h"
#include "platform/workspace.h"

#include <fstream>

namespace orrinvel {
namespace {

using platform::RunLoop;
using namespace media_testing;

std::string stateLine(const std::string& players, const std::string& current = "") {
    std::string line = R"({"players":[)" + players + "]";
    if (!current.empty()) line += R"(,"current":")" + current + "\"";
    return line + "}";
}

std::string player(const std::string& key, bool playing, const std::string& extra = "") {
    return R"({"key":")" + key + R"(","title":"T)" + key + R"(","playing":)" +
           (playing ? "true" : "false") + extra + "}";
}

std::vector<std::string> ids(const std::vector<NowPlayingSource>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id());
    return out;
}

class NowPlayingMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        activity = OrrinvelActivity::make();
    }

    // A monitor whose bridge is the fake in the perl slot.
    std::shared_ptr<NowPlayingMonitor> bridgeMonitor(FakeBridge& bridge, FakeHost* host = nullptr) {
        NowPlayingEnvironment env;
        env.perl = bridge.perl().string();
        env.bridgeLibrary = bridge.library();
        env.activity = activity;
        env.scriptHost.path = host ? host->path() : "/nonexistent/osascript";
        env.isAllowed = [](const std::string&) { return std::optional<bool>(true); };
        auto m = NowPlayingMonitor::make(env);
        m->setWantsMusic([] { return true; });
        return m;
    }

    // A monitor without a bridge library, whose fallback host can't start.
    std::shared_ptr<NowPlayingMonitor> fallbackMonitor(NowPlayingEnvironment env = {}) {
        env.bridgeLibrary = std::filesystem::path("/nonexistent/OrrinvelMediaBridge.dylib");
        env.activity = activity;
        if (env.scriptHost.path == Script::defaultHost)
            env.scriptHost.path = "/nonexistent/osascript";
        return NowPlayingMonitor::make(env);
    }

    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::shared_ptr<OrrinvelActivity> activity;
};

TEST_F(NowPlayingMonitorTest, NothingRunsUntilMusicIsWanted) {
    FakeBridge bridge;
    NowPlayingEnvironment env;
    env.perl = bridge.perl().string();
    env.bridgeLibrary = bridge.library();
    env.activity = activity;
    auto monitor = NowPlayingMonitor::make(env);
    EXPECT_FALSE(monitor->isStreamRunning());
    EXPECT_FALSE(monitor->isScriptPolling());
    monitor->setWantsMusic([] { return true; });
    EXPECT_TRUE(monitor->hasBridgeInput());
    EXPECT_FALSE(monitor->isScriptPolling());
}

TEST_F(NowPlayingMonitorTest, StartingTogetherSelectsTheLaterOrTheSystemsCurrent) {
    FakeBridge bridge;
    auto monitor = bridgeMonitor(bridge);
    ASSERT_TRUE(monitor->hasBridgeInput());
    struct Case {
        std::string current;
        std::vector<std::string> order;
        std::string selected;
    };
    const Case cases[] = {
        {"", {"a", "b"}, "b"},
        {"a", {"a", "b"}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        monitor->readBridgeLine({stateLine("")});
        monitor->readBridgeLine(
            {stateLine(player("a", true) + "," + player("b", true), c.current)});
        EXPECT_EQ(ids(*monitor->sources), c.order);
        EXPECT_EQ(*monitor->selectedID, c.selected);
    }

    // A source that pauses keeps its place; when it resumes it moves up and is selected.
    platform::VirtualClock::advanceBy(10);
    monitor->readBridgeLine({stateLine(player("a", false) + "," + player("b", true))});
    platform::VirtualClock::advanceBy(10);
    monitor->readBridgeLine({stateLine(player("a", true) + "," + player("b", true))});
    EXPECT_EQ(ids(*monitor->sources), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*monitor->selectedID, "a");

    // A selection that vanished falls back to the first source; an empty list to none.
    monitor->readBridgeLine({stateLine(player("b", true))});
    EXPECT_EQ(*monitor->selectedID, "b");
    monitor->readBridgeLine({stateLine("")});
    EXPECT_EQ(*monitor->selectedID, std::nullopt);
}

TEST_F(NowPlayingMonitorTest, AClockOnlyChangeKeepsThePublishedSource) {
    FakeBridge bridge;
    auto monitor = bridgeMonitor(bridge);
    int changes = 0;
    monitor->sources.willSet().subscribe([&](const auto&) { ++changes; });
    const double unixNow = platform::wallTime() + unixToWallOffset;
    auto line = [&](double elapsed) {
        return stateLine(player("a", true,
                                R"(,"duration":300,"elapsed":)" + std::to_string(elapsed) +
                                    R"(,"stamp":)" + std::to_string(unixNow)));
    };
    monitor->readBridgeLine({line(10)});
    monitor->readBridgeLine({line(11.5)});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ((*monitor->sources)[0].elapsed, 10);
    monitor->readBridgeLine({line(13)});
    EXPECT_EQ(changes, 2);
}

TEST_F(NowPlayingMonitorTest, APauseStopsEverythingAndTheWakeStartsItAgain) {
    FakeBridge bridge;
    auto monitor = bridgeMonitor(bridge);
    monitor->readBridgeLine({stateLine(player("a", true))});
    ASSERT_EQ(monitor->sources->size(), 1u);
    const pid_t first = *monitor->streamPID();

    activity->pause(OrrinvelActivity::Pause::locked);
    EXPECT_FALSE(monitor->isStreamRunning());
    EXPECT_TRUE(monitor->sources->empty());
    EXPECT_EQ(*monitor->selectedID, std::nullopt);
    EXPECT_FALSE(monitor->isScriptPolling());

    activity->resume(OrrinvelActivity::Pause::locked);
    ASSERT_TRUE(monitor->isStreamRunning());
    EXPECT_NE(*monitor->streamPID(), first);
    EXPECT_TRUE(waitFor([&] { return !platform::isProcessAlive(first); }));
}

TEST_F(NowPlayingMonitorTest, FallbackShowsTheSystemAndTheScriptedPlayersOnce) {
    FakeHost host("Song||Artist||playing||12,5||200");
    NowPlayingEnvironment env;
    env.scriptHost.path = host.path();
    env.isAllowed = [](const std::string& id) -> std::optional<bool> {
        if (id == ScriptedPlayers::spotify) return true;
        return std::nullopt;  // never asked: not read
    };
    auto monitor = fallbackMonitor(env);
    desktop->launch({.bundleIdentifier = std::string(ScriptedPlayers::spotify)});
    desktop->launch({.bundleIdentifier = std::string(ScriptedPlayers::music)});
    monitor->setWantsMusic([] { return true; });
    ASSERT_TRUE(
        waitFor([&] { return !monitor->scripted().empty() && !monitor->scriptsInFlight(); }));
    EXPECT_TRUE(monitor->isScriptPolling());
    ASSERT_EQ(monitor->scripted().size(), 1u);
    const auto& spotify = monitor->scripted().at(ScriptedPlayers::spotify);
    EXPECT_EQ(spotify.elapsed, 12.5);
    EXPECT_EQ(spotify.duration, 200);
    EXPECT_EQ(spotify.title, "Song");

    // The fallback's own line about the same player is not shown twice, and the poll
    // no longer reads the system's player.
    monitor->readBridgeLine({R"({"title":"Song","bundle":"com.spotify.client","playing":true})"});
    EXPECT_EQ(ids(*monitor->sources), std::vector<std::string>{ScriptedPlayers::spotify});
    const int runs = host.runs();
    RunLoop::main().advance(3);
    ASSERT_TRUE(waitFor([&] { return !monitor->scriptsInFlight(); }));
    EXPECT_EQ(host.runs(), runs);
    EXPECT_TRUE(monitor->scripted().empty());
}

TEST_F(NowPlayingMonitorTest, AHangingHostYieldsNothingAndTheNextPollRuns) {
    FakeHost host("", 0, true);
    NowPlayingEnvironment env;
    env.scriptHost.path = host.path();
    env.scriptHost.appleScriptLimit = 0.3;
    env.isAllowed = [](const std::string&) { return std::optional<bool>(true); };
    auto monitor = fallbackMonitor(env);
    desktop->launch({.bundleIdentifier = std::string(ScriptedPlayers::music)});
    monitor->setWantsMusic([] { return true; });
    ASSERT_TRUE(monitor->scriptsInFlight());
    ASSERT_TRUE(waitFor([&] { return !monitor->scriptsInFlight(); }));
    EXPECT_TRUE(monitor->scripted().empty());
    RunLoop::main().advance(3);
    EXPECT_TRUE(monitor->scriptsInFlight());
    ASSERT_TRUE(waitFor([&] { return !monitor->scriptsInFlight(); }));
    EXPECT_EQ(host.runs(), 3);  // the fallback stream and two reads
}

TEST_F(NowPlayingMonitorTest, SelectNeighbourMovesWithinTheListWithATap) {
    FakeBridge bridge;
    int taps = 0, alignments = 0;
    bool recentPointer = false;
    NowPlayingEnvironment env;
    env.perl = bridge.perl().string();
    env.bridgeLibrary = bridge.library();
    env.activity = activity;
    env.haptics = {.isRecentPointerEvent = [&] { return recentPointer; },
                   .actuate = [&](int n) { return ++taps, n == 3 && false; },
                   .performAlignment = [&] { ++alignments; }};
    auto monitor = NowPlayingMonitor::make(env);
    monitor->setWantsMusic([] { return true; });
    monitor->readBridgeLine({stateLine(player("a", false) + "," + player("b", false))});
    EXPECT_EQ(*monitor->selectedID, "a");
    monitor->selectNeighbour(-1);
    EXPECT_EQ(*monitor->selectedID, "a");
    EXPECT_EQ(taps, 0);
    monitor->selectNeighbour(1);
    EXPECT_EQ(*monitor->selectedID, "b");
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(alignments, 1);
    recentPointer = true;
    monitor->selectNeighbour(-1);
    EXPECT_EQ(*monitor->selectedID, "a");
    EXPECT_EQ(taps, 1);
    monitor->select("nobody");
    EXPECT_EQ(*monitor->selectedID, "a");
}

// Artwork

class ArtworkTest : public NowPlayingMonitorTest {
  protected:
    void receive(NowPlayingMonitor& m, const std::string& key, int size = 4) {
        m.receiveArtwork(key, platform::base64Encode(pngBytes(size, size)));
        platform::GlobalQueue::userInitiated().waitUntilIdle();
        RunLoop::main().runUntilIdle();
    }
    static NowPlayingSource withKey(const std::string& key) {
        NowPlayingSource s;
        s.origin = NowPlayingSource::Origin::player("p");
        s.title = "x";
        s.artworkKey = key;
        return s;
    }
};

TEST_F(ArtworkTest, EvictedImagesComeBackFromTheirBytesWithOneDecode) {
    auto monitor = fallbackMonitor();
    for (int i = 0; i < 13; ++i) receive(*monitor, "k" + std::to_string(i));
    EXPECT_EQ(monitor->artworks->size(), 12u);
    EXPECT_FALSE(monitor->artworks->contains("k0"));
    EXPECT_TRUE(monitor->artworkData().contains("k0"));

    EXPECT_EQ(monitor->artwork(withKey("k0")), std::nullopt);
    EXPECT_EQ(monitor->artwork(withKey("k0")), std::nullopt);
    EXPECT_EQ(monitor->restoringArtwork(), std::set<std::string>{"k0"});
    platform::GlobalQueue::userInitiated().waitUntilIdle();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(monitor->restoringArtwork().empty());
    EXPECT_TRUE(monitor->artwork(withKey("k0")).has_value());
    EXPECT_FALSE(monitor->artworks->contains("k1"));

    for (int i = 13; i < 65; ++i) receive(*monitor, "k" + std::to_string(i));
    EXPECT_EQ(monitor->artworkData().size(), 64u);
    EXPECT_FALSE(monitor->artworkData().contains("k0"));

    // Text that is not Base64, or bytes that are no image, change nothing.
    const auto before = monitor->artworks->size();
    monitor->receiveArtwork("bad", "@@@");
    monitor->receiveArtwork("bad2", platform::base64Encode("not an image"));
    platform::GlobalQueue::userInitiated().waitUntilIdle();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(monitor->artworks->size(), before);
    EXPECT_FALSE(monitor->artworkData().contains("bad2"));
}

TEST_F(ArtworkTest, LargeArtworkIsScaledDownWhileDecoding) {
    auto image = NowPlayingMonitor::decodeArtwork(pngBytes(4096, 1024));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 2048);
    EXPECT_EQ(image->height(), 512);
}

TEST_F(ArtworkTest, ANewKeyShowsTheOldCoverForThreeSeconds) {
    FakeBridge bridge;
    auto monitor = bridgeMonitor(bridge);
    receive(*monitor, "old");
    monitor->readBridgeLine({stateLine(player("p", true, R"(,"artworkKey":"old")"))});
    auto source = (*monitor->sources)[0];
    const auto old = monitor->artwork(source);
    ASSERT_TRUE(old);

    int notices = 0;
    monitor->observeWillChange([&] { ++notices; });
    monitor->readBridgeLine({stateLine(player("p", true, R"(,"artworkKey":"new")"))});
    notices = 0;
    source = (*monitor->sources)[0];
    EXPECT_EQ(monitor->artwork(source), old);
    RunLoop::main().advance(2.9);
    EXPECT_EQ(monitor->artwork(source), old);
    RunLoop::main().advance(0.1);
    EXPECT_EQ(monitor->artwork(source), std::nullopt);
    EXPECT_EQ(notices, 0);
    RunLoop::main().advance(0.05);
    EXPECT_EQ(notices, 1);
    RunLoop::main().advance(10);
    EXPECT_EQ(notices, 1);
}

// Commands

class CommandTest : public NowPlayingMonitorTest {};

TEST_F(CommandTest, BridgePlayersGetCommandAndSeekLines) {
    FakeBridge bridge;
    auto monitor = bridgeMonitor(bridge);
    ASSERT_TRUE(bridge.connect());
    const double unixNow = platform::wallTime() + unixToWallOffset;
    monitor->readBridgeLine(
        {stateLine(player("K", true,
                          R"(,"commands":[17,18],"elapsed":100,"duration":110,"stamp":)" +
                              std::to_string(unixNow)))});
    monitor->skipForward();
    EXPECT_EQ((*monitor->sources)[0].elapsed, 110);
    monitor->readBridgeLine(
        {stateLine(player("K", true, R"(,"commands":[24],"elapsed":0,"duration":300)"))});
    monitor->seek(std::nullopt, 42.5);
    monitor->seek(std::nullopt, 1000);
    monitor->seek(std::nullopt, std::nan(""));
    monitor->togglePlayPause();
    EXPECT_FALSE((*monitor->sources)[0].isPlaying);
    EXPECT_TRUE(waitFor([&] {
        return bridge.input() == "cmd K 17\nseek K 42.50\nseek K 300.00\ncmd K 1\n";
    })) << bridge.input();
}

TEST_F(CommandTest, TogglePicksToggleOrPauseOrPlay) {
    struct Case {
        std::set<std::int64_t> commands;
        bool playing;
        PlaybackCommand::Value sent;
    };
    const Case cases[] = {
        {{2}, true, PlaybackCommand::toggle},
        {{0, 1, 2}, true, PlaybackCommand::pause},
        {{}, true, PlaybackCommand::pause},
        {{}, false, PlaybackCommand::play},
    };
    FakeBridge bridge;
    auto monitor = bridgeMonitor(bridge);
    ASSERT_TRUE(bridge.connect());
    std::string expected;
    for (const Case& c : cases) {
        NowPlayingSource s;
        s.origin = NowPlayingSource::Origin::player("K");
        s.isPlaying = c.playing;
        s.commands = c.commands;
        monitor->togglePlayPause(s);
        expected += "cmd K " + std::to_string(static_cast<int>(c.sent)) + "\n";
    }
    EXPECT_TRUE(waitFor([&] { return bridge.input() == expected; })) << bridge.input();
}

TEST_F(CommandTest, ToggleWithNothingSelectedPostsThePlayKey) {
    FakeHost host;
    NowPlayingEnvironment env;
    env.scriptHost.path = host.path();
    auto monitor = fallbackMonitor(env);
    monitor->togglePlayPause();
    const auto events = desktop->postedSystemEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].data1, 0x100A00);
    EXPECT_EQ(events[0].modifierFlags, 0xA00u);
    EXPECT_EQ(events[1].data1, 0x100B00);
    EXPECT_EQ(events[0].subtype, 8);
    EXPECT_EQ(events[0].data2, -1);
    EXPECT_EQ(host.runs(), 0);

    desktop->setTrusted(false);
    monitor->togglePlayPause();
    EXPECT_EQ(desktop->postedSystemEvents().size(), 2u);
    ASSERT_TRUE(waitFor([&] { return host.runs() == 1; }));
    EXPECT_EQ(host.log(),
              "-l\nJavaScript\n-e\n" + NowPlayingScripts::mediaRemoteCommandScript(0) + "\n--\n");
}

TEST_F(CommandTest, ASystemCommandWithoutBridgeReadsTheStateOnce) {
    FakeHost host("{}");
    NowPlayingEnvironment env;
    env.scriptHost.path = host.path();
    auto monitor = fallbackMonitor(env);
    monitor->readBridgeLine({R"({"title":"Now","playing":true,"commands":[2]})"});
    ASSERT_TRUE(monitor->system());
    monitor->togglePlayPause();
    EXPECT_FALSE(monitor->system()->isPlaying);
    ASSERT_TRUE(waitFor([&] { return host.runs() == 1; }));
    EXPECT_NE(host.log().find("MRMediaRemoteSendCommand(2,"), std::string::npos);
    RunLoop::main().advance(0.29);
    EXPECT_EQ(host.runs(), 1);
    RunLoop::main().advance(0.01);
    ASSERT_TRUE(waitFor([&] { return !monitor->system(); }));
    EXPECT_EQ(host.runs(), 2);
}

TEST_F(CommandTest, ScriptedPlayersGetGuardedAppleScript) {
    FakeHost host;
    NowPlayingEnvironment env;
    env.scriptHost.path = host.path();
    auto monitor = fallbackMonitor(env);
    NowPlayingSource s;
    s.origin = NowPlayingSource::Origin::script(ScriptedPlayers::music);
    s.appID = ScriptedPlayers::music;
    s.commands = {2, 4, 5, 24};
    s.duration = 100;
    monitor->skipForward(s);
    ASSERT_TRUE(waitFor([&] { return host.runs() == 1; }));
    EXPECT_NE(host.log().find("            next track\n"), std::string::npos) << host.log();
    s.commands = {24};
    monitor->seek(s, 12.5);
    ASSERT_TRUE(waitFor([&] { return host.runs() == 2; }));
    EXPECT_NE(host.log().find("            set player position to 12.50\n"), std::string::npos);
}

TEST_F(CommandTest, ActivatePlayerBringsItForwardOrOpensIt) {
    auto monitor = fallbackMonitor();
    const pid_t pid = desktop->launch({.bundleIdentifier = std::string("com.example.player")});
    desktop->launch({.bundleIdentifier = std::string("com.example.front")});
    NowPlayingSource s;
    s.appID = "com.example.player";
    monitor->activatePlayer(s);
    EXPECT_EQ(desktop->frontPid(), pid);
    desktop->installApplication("com.example.absent", "file:///Applications/Absent.app");
    s.appID = "com.example.absent";
    monitor->activatePlayer(s);
    EXPECT_EQ(desktop->openedURLs(), std::vector<std::string>{"file:///Applications/Absent.app"});
}

TEST_F(NowPlayingMonitorTest, IconsComeFromTheInstalledApplicationOnce) {
    platform::testing_support::TemporaryFolder apps;
    const auto app = apps.path() / "Player.app";
    std::filesystem::create_directories(app / "Contents" / "Resources");
    std::ofstream(app / "Contents" / "Resources" / "AppIcon.png", std::ios::binary)
        << pngBytes(16, 16);
    desktop->installApplication("com.example.player", "file://" + app.string());
    auto monitor = fallbackMonitor();
    NowPlayingSource s;
    EXPECT_EQ(monitor->icon(s), std::nullopt);
    s.appID = "com.example.player";
    const auto icon = monitor->icon(s);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), 16);
    std::filesystem::remove_all(app);
    EXPECT_EQ(monitor->icon(s), icon);  // looked up once

    s.appID = "com.example.later";
    EXPECT_EQ(monitor->icon(s), std::nullopt);
    desktop->installApplication("com.example.later", "file://" + app.string());
    std::filesystem::create_directories(app / "Contents" / "Resources");
    std::ofstream(app / "Contents" / "Resources" / "AppIcon.png", std::ios::binary)
        << pngBytes(8, 8);
    EXPECT_TRUE(monitor->icon(s));  // asked again after none was found
}

TEST_F(NowPlayingMonitorTest, TerminationStopsTheBridgeAndNothingElse) {
    FakeBridge bridge;
    auto monitor = bridgeMonitor(bridge);
    ASSERT_TRUE(monitor->isStreamRunning());
    platform::NotificationCenter::defaultCenter().post("NSApplicationWillTerminateNotification");
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(monitor->isStreamRunning());
    RunLoop::main().advance(10);
    EXPECT_FALSE(monitor->isStreamRunning());
}

}  // namespace
}  // namespace orrinvel
