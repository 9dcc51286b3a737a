#include "kit/system/disk_activity.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <cmath>
#include <limits>

#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

using testing::FixtureTree;

std::string line(int major, int minor, const std::string& name, std::uint64_t sectorsRead,
                 std::uint64_t sectorsWritten) {
    return "   " + std::to_string(major) + "       " + std::to_string(minor) + " " + name +
           " 100 0 " + std::to_string(sectorsRead) + " 10 50 0 " + std::to_string(sectorsWritten) +
           " 20 0 30 40 0 0 0 0\n";
}

TEST(DiskActivityProbeTest, OnlyWholePhysicalDisksCount) {
    FixtureTree tree;
    tree.link("sys/block/sda/device", "/dev/null");
    tree.link("sys/block/nvme0n1/device", "/dev/null");
    tree.write("sys/block/loop0/size", "0\n");  // no device: virtual
    tree.write("proc/diskstats", line(8, 0, "sda", 10, 20) + line(8, 1, "sda1", 10, 20) +
                                     line(259, 0, "nvme0n1", 4, 0) + line(7, 0, "loop0", 99, 99) +
                                     "garbage line\n");
    auto counters = DiskActivityProbe::readDiskCounters({.proc = tree / "proc", .sys = tree / "sys"});
    EXPECT_EQ(counters, (DiskCounters{{makedev(8, 0), {5120, 10240}}, {makedev(259, 0), {2048, 0}}}));
}

TEST(DiskActivityProbeTest, RatesBetweenSamples) {
    FixtureTree tree;
    tree.link("sys/block/sda/device", "/dev/null");
    DiskActivityProbe probe({.proc = tree / "proc", .sys = tree / "sys"});
    std::uint64_t sectors = 1000;
    auto write = [&] { tree.write("proc/diskstats", line(8, 0, "sda", sectors, 0)); };
    write();
    EXPECT_EQ(probe.sample(100), std::nullopt);
    sectors += 10485760 / 512;
    write();
    EXPECT_EQ(probe.sample(101), std::make_pair(10485760.0, 0.0));
    EXPECT_EQ(probe.sample(101.05), std::nullopt);
    EXPECT_EQ(probe.sample(101.11), std::make_pair(0.0, 0.0));
    EXPECT_EQ(probe.sample(109.11), std::nullopt);
    EXPECT_TRUE(probe.sample(110));
    probe.reset();
    EXPECT_EQ(probe.sample(111), std::nullopt);
}

TEST(DiskActivityRatesTest, DisksThatWentBackOrAppearedCountNothing) {
    const DiskCounters before = {{1, {100, 100}}, {2, {500, 500}}, {3, {0, 0}}};
    const DiskCounters after = {{1, {300, 200}}, {2, {400, 900}}, {4, {1000, 1000}}};
    EXPECT_EQ(DiskActivityRates::rates(before, after, 2), std::make_pair(100.0, 50.0));
    EXPECT_EQ(DiskActivityRates::rates(before, {{9, {1, 1}}}, 1), std::make_pair(0.0, 0.0));
    EXPECT_EQ(DiskActivityRates::rates(before, after, 0.05), std::nullopt);
    EXPECT_TRUE(DiskActivityRates::rates(before, after, 0.06));
    EXPECT_EQ(DiskActivityRates::total(300000, 200000), std::make_pair(true, 500000.0));
    EXPECT_EQ(DiskActivityRates::total(300000, 199999).first, false);
}

TEST(DiskActivityHistoryTest, KeepsTheLastSamplesAndGaps) {
    DiskActivityHistory history(3);
    for (double v : {1.0, 2.0, 3.0, 4.0}) history.append(v, std::nullopt);
    EXPECT_EQ(history.read, (std::vector<std::optional<double>>{2.0, 3.0, 4.0}));
    EXPECT_EQ(history.write.size(), 3u);
    history.appendGaps(2);
    EXPECT_EQ(history.read, (std::vector<std::optional<double>>{4.0, std::nullopt, std::nullopt}));
    history.appendGaps(0);
    EXPECT_EQ(history.read.size(), 3u);
    history.appendGaps(3);
    EXPECT_TRUE(history.read.empty());
    EXPECT_EQ(history.capacity, 3);
    EXPECT_EQ(DiskActivityHistory(0).capacity, 2);
    EXPECT_EQ(DiskActivityHistory(1).capacity, 2);

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DiskActivityScale::top({}), 1000000);
    EXPECT_EQ(DiskActivityScale::top({{std::nullopt}, {std::nullopt}}), 1000000);
    EXPECT_EQ(DiskActivityScale::top({{1.0, 2500000.0}, {inf, std::nan("")}}), 2500000);
}

}  // namespace
}  // namespace orrinvel
