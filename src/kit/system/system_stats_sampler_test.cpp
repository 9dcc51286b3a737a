#include "kit/system/system_stats_sampler.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/system/fixture_tree.h"
#include "platform/clock.h"
#include "platform/notifications.h"
#include "platform/process_info.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using P = SystemStatsParts;
using Demand = SystemStatsSampler::Demand;

class SamplerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        activity = OrrinvelActivity::make({.workspace = &workspace,
                                           .distributed = &distributed,
                                           .isLocked = [] { return false; }});
        tree.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
        bumpTicks();
        sampler = SystemStatsSampler::make(
            60, "test.stats",
            {.roots = {.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()},
             .activity = activity});
    }
    void TearDown() override {
        if (sampler) sampler->queue().sync([] {});
    }

    // Ten more busy and ten more idle ticks on one processor.
    void bumpTicks() {
        ticks += 10;
        std::string n = std::to_string(ticks);
        tree.write("proc/stat", "cpu0 " + n + " 0 0 " + n + " 0 0 0 0 0 0\n");
    }
    // Lets the sampler's queue finish and hands its results to the main loop.
    void settle() {
        for (int i = 0; i < 2; ++i) {
            sampler->queue().sync([] {});
            RunLoop::main().runUntilIdle();
        }
    }
    // Moves time on by `seconds` in steps of `step`, with fresh ticks before each.
    void run(double seconds, double step = 1) {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            bumpTicks();
            RunLoop::main().advance(step);
            settle();
        }
    }
    const SystemStatsSampler::Snapshot& snap() const { return sampler->snapshot.get(); }

    platform::NotificationCenter workspace, distributed;
    std::shared_ptr<OrrinvelActivity> activity;
    testing::FixtureTree tree;
    std::shared_ptr<SystemStatsSampler> sampler;
    long ticks = 0;
};

TEST_F(SamplerTest, DemandsMergeToTheUnionAtTheFastestInterval) {
    EXPECT_EQ(Demand::make(P::cpu, 0.1, false).interval, 0.5);
    EXPECT_EQ(Demand::make(P::cpu, 120, false).interval, 60);
    EXPECT_FALSE(sampler->isActive());

    sampler->setDemand(Demand::make(P::cpu, 2, false), "a");
    sampler->setDemand(Demand::make(P::memory, 1, true), "b");
    EXPECT_EQ(sampler->current(), (Demand{P::cpu | P::memory, 1, true}));
    EXPECT_EQ(sampler->timerInterval(), 1);

    int generation = sampler->generation();
    sampler->setDemand(Demand::make(P::memory, 1, true), "b");
    sampler->removeDemand("nobody");
    EXPECT_EQ(sampler->generation(), generation) << "an equal demand or an absent key";

    sampler->removeDemand("b");
    EXPECT_EQ(sampler->current(), (Demand{P::cpu, 2, false}));
    EXPECT_EQ(sampler->timerInterval(), 2);
    sampler->removeDemand("a");
    EXPECT_FALSE(sampler->isActive());
    EXPECT_EQ(sampler->timerInterval(), 0);
    settle();
}

TEST_F(SamplerTest, BaselineFirstThenTheChartedSampleAndGapsAfterAPause) {
    sampler->setDemand(Demand::make(P::cpu | P::memory, 1, true), "view");
    settle();
    EXPECT_EQ(snap().reading.cpu, std::nullopt) << "the immediate sample only sets baselines";
    EXPECT_EQ(snap().reading.memoryUsed, 750u * 1024);
    EXPECT_TRUE(snap().history.cpu.empty());

    run(0.12, 0.12);
    EXPECT_EQ(snap().reading.cpu, 0.5);
    EXPECT_EQ(snap().history.cpu, (std::vector<std::optional<double>>{0.5}));
    EXPECT_EQ(snap().history.memory, (std::vector<std::optional<double>>{0.75}));

    run(0.88, 0.88);  // the timer's first tick, one second after the demand
    EXPECT_EQ(snap().history.cpu.size(), 2u);

    activity->pause(OrrinvelActivity::Pause::asleep);
    int taken = sampler->samplesTaken();
    run(5);
    EXPECT_EQ(sampler->samplesTaken(), taken) << "no tick while paused";
    activity->resume(OrrinvelActivity::Pause::asleep);
    run(1);
    const auto& cpu = snap().history.cpu;
    ASSERT_EQ(cpu.size(), 8u) << "five absent entries, then the new one";
    for (std::size_t i = 2; i < 7; ++i) EXPECT_EQ(cpu[i], std::nullopt) << i;
    EXPECT_EQ(cpu[7], 0.5);
}

TEST_F(SamplerTest, ALongGapEmptiesTheHistory) {
    // Memory: a processor read this long after the last one only sets a new baseline.
    sampler->setDemand(Demand::make(P::memory, 1, true), "view");
    settle();
    run(1.12, 0.12);
    ASSERT_EQ(snap().history.memory.size(), 2u);
    activity->pause(OrrinvelActivity::Pause::locked);
    run(60);
    activity->resume(OrrinvelActivity::Pause::locked);
    run(1);
    EXPECT_EQ(snap().history.memory, (std::vector<std::optional<double>>{0.75}));
}

TEST_F(SamplerTest, TheDiskFollowsItsOwnFifteenSecondClock) {
    double start = platform::ProcessInfo::systemUptime();
    sampler->setDemand(Demand::make(P::disk, 1, false), "view");
    settle();
    EXPECT_EQ(sampler->lastDiskTime(), start);
    ASSERT_TRUE(snap().reading.diskTotal);
    EXPECT_LE(*snap().reading.diskFree, *snap().reading.diskTotal);
    run(14);
    EXPECT_EQ(sampler->lastDiskTime(), start);
    run(1);
    EXPECT_NEAR(sampler->lastDiskTime(), start + 15, 1e-9);
}

TEST_F(SamplerTest, ANewDemandClearsNetworkValuesReadLongAgo) {
    tree.copy("sys/class/net/eth0", std::filesystem::path(KESTA_SYSTEM_TESTDATA) / "net/eth0");
    tree.link("sys/class/net/eth0/device", "/dev/null");
    for (auto f : {"rx_bytes", "tx_bytes", "rx_packets", "tx_packets"})
        tree.write(std::string("sys/class/net/eth0/statistics/") + f, "0\n");
    sampler->setDemand(Demand::make(P::network, 1, false), "a");
    settle();
    tree.write("sys/class/net/eth0/statistics/rx_bytes", "600\n");
    run(0.12, 0.12);
    EXPECT_NEAR(*snap().reading.down, 600 / 0.12, 1e-6);

    sampler->setDemand(Demand::make(P::cpu, 1, false), "a");
    run(10);
    EXPECT_TRUE(snap().reading.down) << "values stay while not demanded";
    sampler->setDemand(Demand::make(P::network, 1, false), "b");
    EXPECT_EQ(snap().reading.down, std::nullopt);
    EXPECT_EQ(snap().reading.up, std::nullopt);
    settle();
}

TEST_F(SamplerTest, ResultsOfAnOlderGenerationAreDropped) {
    sampler->setDemand(Demand::make(P::memory, 1, false), "a");
    sampler->removeDemand("a");
    settle();
    EXPECT_EQ(sampler->samplesTaken(), 0);
    EXPECT_EQ(snap().reading.memoryUsed, std::nullopt);
}

TEST_F(SamplerTest, DemoDataReplacesSamplesUntilCleared) {
    sampler->setDemand(Demand::make(P::memory, 1, false), "a");
    settle();
    run(0.12, 0.12);
    SystemStatsSampler::Snapshot demo{SystemStatsReading{}, SystemStatsHistory(3)};
    demo.reading.cpu = 0.42;
    int told = 0;
    sampler->observeWillChange([&] { ++told; });
    sampler->setDemo(demo);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(snap(), demo);
    int taken = sampler->samplesTaken();
    run(2);
    EXPECT_EQ(sampler->samplesTaken(), taken + 2);
    EXPECT_EQ(snap(), demo);

    sampler->setDemo(std::nullopt);
    EXPECT_EQ(snap().reading, SystemStatsReading::makeDefault());
    EXPECT_EQ(snap().reading.memoryTotal, platform::ProcessInfo::physicalMemory());
    EXPECT_EQ(snap().history, SystemStatsHistory(60));
}

TEST_F(SamplerTest, ViewTokensRegisterWhileOnScreenAndActive) {
    auto view = systemStatsDemand(Demand::make(P::cpu, 2, false), true, sampler);
    const std::string key = view.token().key();
    EXPECT_EQ(key.rfind("view.", 0), 0u);
    EXPECT_EQ(key.size(), 5u + 36u);
    EXPECT_TRUE(sampler->demands().empty()) << "not on screen yet";

    view.onAppear();
    EXPECT_EQ(sampler->demands().count(key), 1u);
    view.activeChanged(false);
    EXPECT_TRUE(sampler->demands().empty());
    view.activeChanged(true);
    EXPECT_EQ(sampler->demands().at(key), (Demand{P::cpu, 2, false}));
    view.demandChanged(Demand::make(P::gpu, 1, true));
    EXPECT_EQ(sampler->demands().at(key), (Demand{P::gpu, 1, true}));
    view.onDisappear();
    EXPECT_TRUE(sampler->demands().empty());

    {
        auto other = systemStatsDemand(Demand::make(P::cpu, 2, false), true, sampler);
        other.onAppear();
        EXPECT_EQ(sampler->demands().size(), 1u);
    }
    EXPECT_EQ(sampler->demands().size(), 1u) << "a token's end removes its key on the main queue";
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(sampler->demands().empty());
    EXPECT_FALSE(sampler->isActive());
    settle();
}

}  // namespace
}  // namespace orrinvel
