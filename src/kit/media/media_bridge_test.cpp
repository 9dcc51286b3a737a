#include <signal.h>

#include <gtest/gtest.h>

#include "kit/media/media_test_support.h"
#include "kit/media/now_playing_monitor.h"
#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using namespace media_testing;

class MediaBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::sim::SimDesktop::reset();
        activity = OrrinvelActivity::make();
    }

    std::shared_ptr<NowPlayingMonitor> start(FakeBridge& bridge,
                                             const std::string& hostPath = "/nonexistent/host") {
        NowPlayingEnvironment env;
        env.perl = bridge.perl().string();
        env.bridgeLibrary = bridge.library();
        env.activity = activity;
        env.scriptHost.path = hostPath;
        auto m = NowPlayingMonitor::make(env);
        m->setWantsMusic([] { return true; });
        return m;
    }

    // Waits until the stream that ran as `pid` has been handled as ended.
    static bool ended(NowPlayingMonitor& m, pid_t pid) {
        return waitFor([&] { return !m.isStreamRunning() || m.streamPID() != pid; });
    }

    std::shared_ptr<OrrinvelActivity> activity;
};

TEST_F(MediaBridgeTest, ASplitLineAppliesOnceAndOnlyTheBatchsLastState) {
    FakeBridge bridge;
    auto monitor = start(bridge);
    ASSERT_TRUE(bridge.connect());
    int publishes = 0;
    monitor->sources.willSet().subscribe([&](const auto&) { ++publishes; });
    bridge.send(R"({"players":[{"key":"a","title":"Fir)");
    bridge.send("st\"}]}\n");
    ASSERT_TRUE(waitFor([&] { return !monitor->sources->empty(); }));
    EXPECT_EQ((*monitor->sources)[0].title, "First");
    EXPECT_EQ(publishes, 1);

    const std::string art = platform::base64Encode(pngBytes(3, 3));
    monitor->readBridgeLine({R"({"players":[{"key":"A","title":"state A"}]})",
                             R"({"artworkKey":"X","artwork":")" + art + "\"}",
                             R"({"players":[{"key":"B","title":"state B","artworkKey":"X"}]})"});
    ASSERT_EQ(monitor->sources->size(), 1u);
    EXPECT_EQ((*monitor->sources)[0].title, "state B");
    ASSERT_TRUE(waitFor([&] { return monitor->artworks->contains("X"); }));
}

TEST_F(MediaBridgeTest, ExitNineFailsTheBridgeAndTheFallbackStartsFiveSecondsLater) {
    FakeBridge bridge(9);
    FakeHost host("{}");
    auto monitor = start(bridge, host.path());
    ASSERT_TRUE(bridge.connect());
    const pid_t pid = *monitor->streamPID();
    bridge.close();
    ASSERT_TRUE(ended(*monitor, pid));
    EXPECT_TRUE(monitor->bridgeFailed());
    EXPECT_FALSE(monitor->isStreamRunning());
    EXPECT_EQ(host.runs(), 0);

    RunLoop::main().advance(4.9);
    EXPECT_FALSE(monitor->isStreamRunning());
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(waitFor([&] { return host.runs() >= 1; }));
    EXPECT_FALSE(monitor->hasBridgeInput());
    EXPECT_NE(host.log().find("-l\nJavaScript\n-e\n"), std::string::npos);
}

TEST_F(MediaBridgeTest, SignalDeathsCountWithinSixHundredSeconds) {
    FakeBridge bridge;
    auto monitor = start(bridge);
    struct Step {
        double runFor;
        int stops;
        bool failed;
    };
    const Step steps[] = {{10, 1, false}, {601, 1, false}, {600, 2, false}, {5, 3, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.runFor);
        ASSERT_TRUE(monitor->hasBridgeInput());
        const pid_t pid = *monitor->streamPID();
        platform::VirtualClock::advanceBy(step.runFor);
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(ended(*monitor, pid));
        EXPECT_EQ(monitor->bridgeStops(), step.stops);
        EXPECT_EQ(monitor->bridgeFailed(), step.failed);
        RunLoop::main().advance(5);
    }
    EXPECT_FALSE(monitor->hasBridgeInput());
}

TEST_F(MediaBridgeTest, AStoppedBridgeIsReapedNotRestartedAndItsLateLinesIgnored) {
    FakeBridge bridge(0, true, R"({"title":"late"})");
    auto monitor = start(bridge);
    ASSERT_TRUE(bridge.connect());
    const pid_t pid = *monitor->streamPID();
    monitor->setWantsMusic([] { return false; });
    EXPECT_FALSE(monitor->isStreamRunning());
    EXPECT_TRUE(waitFor([&] { return !platform::isProcessAlive(pid); }));
    EXPECT_TRUE(bridge.wroteLateLine());
    platform::GlobalQueue::utility().waitUntilIdle();
    mediaOutputQueue().runLoop().waitUntilIdle();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(monitor->system(), std::nullopt);
    EXPECT_EQ(monitor->bridgeStops(), 0);
    RunLoop::main().advance(10);
    EXPECT_FALSE(monitor->isStreamRunning());
}

TEST_F(MediaBridgeTest, ABridgeThatDoesNotReadNeverBlocksTheWriter) {
    FakeBridge bridge(0, false);
    auto monitor = start(bridge);
    ASSERT_TRUE(bridge.connect());
    // A line longer than the whole pipe is refused before any of it is written.
    EXPECT_FALSE(monitor->writeBridgeLine(std::string(70000, 'y')));
    const std::string line(1000, 'x');
    int written = 0;
    while (monitor->writeBridgeLine(line) && written < 10000) ++written;
    EXPECT_LT(written, 10000);  // the pipe filled and the write failed at once
    EXPECT_FALSE(monitor->writeBridgeLine(line));
}

TEST_F(MediaBridgeTest, WritingWithoutABridgeFails) {
    FakeBridge bridge;
    NowPlayingEnvironment env;
    env.activity = activity;
    env.bridgeLibrary = bridge.library();
    env.perl = bridge.perl().string();
    auto monitor = NowPlayingMonitor::make(env);
    EXPECT_FALSE(monitor->writeBridgeLine("cmd 0"));
}

TEST_F(MediaBridgeTest, RealPerlExitsNineForALibraryWithoutTheEntry) {
    if (!std::filesystem::exists("/usr/bin/perl")) GTEST_SKIP() << "no perl";
    platform::testing_support::TemporaryFolder dir;
    // Any shared library without the entry: the C maths library.
    std::filesystem::path library;
    for (const char* candidate :
         {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6",
          "/lib/aarch64-linux-gnu/libm.so.6", "/usr/lib/aarch64-linux-gnu/libm.so.6"})
        if (std::filesystem::exists(candidate)) library = candidate;
    if (library.empty()) GTEST_SKIP() << "no libm";
    NowPlayingEnvironment env;
    env.activity = activity;
    env.bridgeLibrary = library;
    env.scriptHost.path = "/nonexistent/host";
    auto monitor = NowPlayingMonitor::make(env);
    monitor->setWantsMusic([] { return true; });
    ASSERT_TRUE(monitor->hasBridgeInput());
    ASSERT_TRUE(ended(*monitor, *monitor->streamPID()));
    EXPECT_TRUE(monitor->bridgeFailed());
}

}  // namespace
}  // namespace orrinvel
