#include "kit/system/system_stats.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <string>

#include "kit/system/fixture_tree.h"

namespace orrinvel {
namespace {

using testing::FixtureTree;

// One "cpuN" line: user nice system idle iowait irq softirq steal.
std::string cpuLine(int n, std::uint64_t user, std::uint64_t nice, std::uint64_t system,
                    std::uint64_t idle, std::uint64_t iowait = 0, std::uint64_t irq = 0,
                    std::uint64_t softirq = 0) {
    return "cpu" + std::to_string(n) + " " + std::to_string(user) + " " + std::to_string(nice) +
           " " + std::to_string(system) + " " + std::to_string(idle) + " " +
           std::to_string(iowait) + " " + std::to_string(irq) + " " + std::to_string(softirq) +
           " 0 0 0\n";
}

std::string stat(const std::string& cores) {
    return "cpu  1 2 3 4 5 6 7 0 0 0\n" + cores + "intr 12345\nctxt 99\n";
}

TEST(SystemStatsProbeTest, ProcessorLoadBetweenTwoReads) {
    constexpr std::uint64_t nearWrap = (std::uint64_t{1} << 32) - 10;
    struct Case {
        const char* name;
        std::string before, after;
        double seconds;
        std::optional<SystemStatsProbe::CPU> expected;
    };
    const Case cases[] = {
        {"user, nice, system and idle over one processor", stat(cpuLine(0, 100, 0, 100, 100)),
         stat(cpuLine(0, 130, 10, 120, 140)), 1, SystemStatsProbe::CPU{0.6, 0.4, 0.2, {0.6}}},
        {"irq and softirq count as system time, iowait as idle",
         stat(cpuLine(0, 0, 0, 0, 0, 0, 0, 0)), stat(cpuLine(0, 0, 0, 10, 50, 30, 5, 5)), 1,
         SystemStatsProbe::CPU{0.2, 0.0, 0.2, {0.2}}},
        {"a counter that passed 2^32 gives a small positive share",
         stat(cpuLine(0, nearWrap, 0, 0, 0)), stat(cpuLine(0, nearWrap + 30, 0, 0, 70)), 1,
         SystemStatsProbe::CPU{0.3, 0.3, 0.0, {0.3}}},
        {"an idle processor has a share of 0",
         stat(cpuLine(0, 0, 0, 0, 0) + cpuLine(1, 0, 0, 0, 0)),
         stat(cpuLine(0, 50, 0, 0, 50) + cpuLine(1, 0, 0, 0, 0)), 1,
         SystemStatsProbe::CPU{0.5, 0.5, 0.0, {0.5, 0.0}}},
        {"nothing ticked anywhere", stat(cpuLine(0, 5, 0, 5, 5)), stat(cpuLine(0, 5, 0, 5, 5)), 1,
         std::nullopt},
        {"the processor count changed", stat(cpuLine(0, 0, 0, 0, 0)),
         stat(cpuLine(0, 10, 0, 0, 10) + cpuLine(1, 10, 0, 0, 10)), 1, std::nullopt},
        {"eight seconds apart", stat(cpuLine(0, 0, 0, 0, 0)), stat(cpuLine(0, 10, 0, 0, 10)), 8,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        SystemStatsProbe probe({.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()});
        tree.write("proc/stat", c.before);
        EXPECT_EQ(probe.readCPU(100), std::nullopt) << "the first read only sets the baseline";
        tree.write("proc/stat", c.after);
        auto cpu = probe.readCPU(100 + c.seconds);
        ASSERT_EQ(cpu.has_value(), c.expected.has_value());
        if (!cpu) continue;
        EXPECT_NEAR(cpu->total, c.expected->total, 1e-12);
        EXPECT_NEAR(cpu->user, c.expected->user, 1e-12);
        EXPECT_NEAR(cpu->system, c.expected->system, 1e-12);
        ASSERT_EQ(cpu->cores.size(), c.expected->cores.size());
        for (std::size_t i = 0; i < cpu->cores.size(); ++i)
            EXPECT_NEAR(cpu->cores[i], c.expected->cores[i], 1e-12);
    }
}

TEST(SystemStatsProbeTest, ProcessorBaselineFollowsEverySuccessfulReadAndReset) {
    FixtureTree tree;
    SystemStatsProbe probe({.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()});
    EXPECT_EQ(probe.readCPU(0), std::nullopt) << "no stat file";
    tree.write("proc/stat", stat(cpuLine(0, 0, 0, 0, 0)));
    EXPECT_EQ(probe.readCPU(1), std::nullopt);
    tree.write("proc/stat", stat(cpuLine(0, 10, 0, 0, 10)));
    EXPECT_TRUE(probe.readCPU(2).has_value());
    tree.write("proc/stat", stat(cpuLine(0, 20, 0, 0, 20)));
    probe.reset();
    EXPECT_EQ(probe.readCPU(3), std::nullopt) << "a reset forgets the baseline";
    tree.write("proc/stat", stat(cpuLine(0, 30, 0, 0, 30)));
    EXPECT_TRUE(probe.readCPU(4).has_value());
    tree.write("proc/stat", "cpu0 1 2 three 4 5 6 7\n");
    EXPECT_EQ(probe.readCPU(5), std::nullopt) << "a malformed file";
}

TEST(SystemStatsProbeTest, MemoryAndItsPressure) {
    FixtureTree tree;
    SystemStatsProbe probe({.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()});
    EXPECT_EQ(probe.readMemory(), std::nullopt);
    tree.write("proc/meminfo",
               "MemTotal:       16000 kB\nMemFree:          100 kB\nMemAvailable:    4000 kB\n"
               "SwapTotal:       2000 kB\nSwapFree:         1500 kB\n");
    auto m = probe.readMemory();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (SystemStatsProbe::Memory{12000 * 1024, 16000 * 1024, SystemStatsPressure::normal,
                                            500 * 1024}));

    struct Case {
        const char* file;
        SystemStatsPressure expected;
    };
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 "
         "total=0\n",
         SystemStatsPressure::normal},
        {"some avg10=12.50 avg60=3.00 avg300=1.00 total=10\nfull avg10=2.00 avg60=0.00 avg300=0.00 "
         "total=0\n",
         SystemStatsPressure::warning},
        {"some avg10=20.00 avg60=3.00 avg300=1.00 total=10\nfull avg10=11.00 avg60=0.00 "
         "avg300=0.00 total=0\n",
         SystemStatsPressure::critical},
        {"some avg10=60.00 avg60=3.00 avg300=1.00 total=10\n", SystemStatsPressure::critical},
        {"garbage", SystemStatsPressure::normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        tree.write("proc/pressure/memory", c.file);
        EXPECT_EQ(probe.readMemory()->pressure, c.expected);
    }

    // Available memory above the total never makes the use negative.
    tree.write("proc/meminfo", "MemTotal: 100 kB\nMemAvailable: 300 kB\n");
    EXPECT_EQ(probe.readMemory()->used, 0u);
    EXPECT_EQ(probe.readMemory()->swapUsed, 0u);

    // kB counts whose bytes do not fit in 64 bits are unreadable, not wrapped.
    struct Huge {
        const char* meminfo;
        std::optional<SystemStatsProbe::Memory> expected;
    };
    const Huge huge[] = {
        {"MemTotal: 18014398509481984 kB\nMemAvailable: 0 kB\n", std::nullopt},
        {"MemTotal: 18446744073709551615 kB\nMemAvailable: 1 kB\n", std::nullopt},
        {"MemTotal: 18014398509481983 kB\nMemAvailable: 18014398509481983 kB\n",
         SystemStatsProbe::Memory{0, 18014398509481983ull * 1024, SystemStatsPressure::normal, 0}},
        {"MemTotal: 100 kB\nMemAvailable: 50 kB\nSwapTotal: 18446744073709551615 kB\nSwapFree: 0 kB\n",
         SystemStatsProbe::Memory{50 * 1024, 100 * 1024, SystemStatsPressure::normal, 0}},
    };
    tree.remove("proc/pressure/memory");
    for (const auto& c : huge) {
        SCOPED_TRACE(c.meminfo);
        tree.write("proc/meminfo", c.meminfo);
        EXPECT_EQ(probe.readMemory(), c.expected);
    }
}

TEST(SystemStatsProbeTest, PressureGradesOfKernelLevels) {
    EXPECT_EQ(systemStatsPressure(1), SystemStatsPressure::normal);
    EXPECT_EQ(systemStatsPressure(2), SystemStatsPressure::warning);
    EXPECT_EQ(systemStatsPressure(4), SystemStatsPressure::critical);
    EXPECT_EQ(systemStatsPressure(0), SystemStatsPressure::normal);
    EXPECT_EQ(systemStatsPressure("warning"), SystemStatsPressure::warning);
    EXPECT_EQ(systemStatsPressure("Warning"), std::nullopt);
}

class NetworkFixture {
  public:
    // An interface folder copied from one a real kernel wrote (testdata/net: a virtio
    // eth0 with its link, lo, an ifb0 that is down), with a `device` link when asked.
    void add(const std::string& name, const std::string& real, bool device) {
        std::string dir = "sys/class/net/" + name + "/";
        tree.copy(dir, std::filesystem::path(KESTA_SYSTEM_TESTDATA) / "net" / real);
        if (device) tree.link(dir + "device", "/dev/null");
        set(name, 0, 0, 0);
    }
    // What the kernel writes of an interface whose cable is out or whose radio has
    // not joined a network: still up, no link.
    void unplug(const std::string& name) {
        tree.write("sys/class/net/" + name + "/operstate", "down\n");
        tree.write("sys/class/net/" + name + "/carrier", "0\n");
    }
    void set(const std::string& name, std::uint64_t rx, std::uint64_t tx, std::uint64_t packets) {
        std::string dir = "sys/class/net/" + name + "/statistics/";
        tree.write(dir + "rx_bytes", std::to_string(rx) + "\n");
        tree.write(dir + "tx_bytes", std::to_string(tx) + "\n");
        tree.write(dir + "rx_packets", std::to_string(packets) + "\n");
        tree.write(dir + "tx_packets", "0\n");
    }
    FixtureTree tree;
    SystemStatsProbe probe{{.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()}};
};

TEST(SystemStatsProbeTest, NetworkRatesOfPhysicalInterfacesThatAreUp) {
    NetworkFixture net;
    net.add("eth0", "eth0", true);
    net.add("wlan0", "eth0", true);  // up, not joined
    net.unplug("wlan0");
    net.add("lo", "lo", false);         // loopback
    net.add("tun0", "lo", true);        // point-to-point (tun0 with a device link)
    net.tree.write("sys/class/net/tun0/flags", "0x1091\n");
    net.add("eth1", "eth0", true);      // no carrier
    net.unplug("eth1");
    net.add("veth0", "eth0", false);    // virtual: no device link
    net.add("ifb0", "ifb0", true);      // down: no IFF_UP, its carrier cannot be read
    EXPECT_EQ(net.probe.readNetwork(10), std::nullopt) << "first read";

    for (auto name : {"wlan0", "lo", "tun0", "eth1", "veth0", "ifb0"})
        net.set(name, 1'000'000, 1'000'000, 900);
    net.set("eth0", 1000, 500, 10);
    EXPECT_EQ(net.probe.readNetwork(10.03), std::nullopt) << "0.03 s apart";
    net.set("eth0", 3000, 1500, 20);
    EXPECT_EQ(net.probe.readNetwork(11.03), (std::pair{2000.0, 1000.0})) << "1 s apart";
    net.set("eth0", 4000, 2500, 30);
    EXPECT_EQ(net.probe.readNetwork(19.03), std::nullopt) << "8 s apart";

    // More than 2^32 bytes within one interval is counted in full.
    const std::uint64_t big = 6'000'000'000;
    net.set("eth0", 4000 + big, 2500, 40);
    EXPECT_EQ(net.probe.readNetwork(21.03), (std::pair{double(big) / 2, 0.0}));

    // A counter that went down (the driver reset it) drops the interface for that read.
    net.set("eth0", 100, 100, 1);
    EXPECT_EQ(net.probe.readNetwork(22.03), (std::pair{0.0, 0.0}));

    // No interface common to both reads.
    net.tree.remove("sys/class/net/eth0");
    net.add("eth9", "eth0", true);
    EXPECT_EQ(net.probe.readNetwork(23.03), (std::pair{0.0, 0.0}));
}

TEST(SystemStatsProbeTest, NetworkWithoutQualifyingInterfacesStaysNone) {
    NetworkFixture net;
    net.add("lo", "lo", false);
    EXPECT_EQ(net.probe.readNetwork(1), std::nullopt);
    EXPECT_EQ(net.probe.readNetwork(2), std::nullopt);
}

TEST(SystemStatsProbeTest, NarrowCountersWrapOnceAndSkipFallingPackets) {
    using Count = SystemStatsProbe::NetworkCount;
    std::map<std::string, Count> before{{"en0", {0xFFFFFF00u, 100, 10, false}},
                                        {"en1", {1000, 1000, 50, false}},
                                        {"en2", {0, 0, 0, false}}};
    std::map<std::string, Count> after{{"en0", {0x100u, 300, 12, false}},
                                       {"en1", {9000, 9000, 40, false}},
                                       {"en3", {5, 5, 5, false}}};
    // en0 wrapped: 0x200 bytes in; en1's packets went down and is skipped; en2/en3 not common.
    EXPECT_EQ(SystemStatsProbe::rates(before, after, 2), (std::pair{256.0, 100.0}));
}

TEST(SystemStatsProbeTest, GraphicsUtilisationIsTheBusiestCardClamped) {
    FixtureTree tree;
    SystemStatsProbe probe({.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()});
    EXPECT_EQ(probe.readGPU(), std::nullopt);
    tree.write("sys/class/drm/card0/device/gpu_busy_percent", "-3\n");
    EXPECT_EQ(probe.readGPU(), std::nullopt) << "the card list is kept until a reset";
    probe.reset();
    EXPECT_EQ(probe.readGPU(), 0.0);
    tree.write("sys/class/drm/card1/device/gpu_busy_percent", "250\n");
    tree.write("sys/class/drm/card1-DP-1/device/gpu_busy_percent", "10\n");
    probe.releaseAccelerators();
    EXPECT_EQ(probe.readGPU(), 1.0);
    tree.write("sys/class/drm/card1/device/gpu_busy_percent", "42\n");
    EXPECT_EQ(probe.readGPU(), 0.42);
}

TEST(SystemStatsProbeTest, DiskAndCoreKinds) {
    FixtureTree tree;
    SystemStatsProbe probe({.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()});
    auto disk = probe.readDisk();
    ASSERT_TRUE(disk);
    EXPECT_GT(disk->second, 0);
    EXPECT_LE(disk->first, disk->second);
    // Free space leaves out the blocks kept for root: f_bavail, not f_bfree. Other programs
    // write meanwhile, so the figure is held to the nearer of the two.
    struct statvfs st {};
    ASSERT_EQ(::statvfs(tree.root().c_str(), &st), 0);
    double forUsers = double(st.f_bavail) * double(st.f_frsize);
    double withReserve = double(st.f_bfree) * double(st.f_frsize);
    if (withReserve - forUsers > 1e9)
        EXPECT_NEAR(double(disk->first), forUsers, (withReserve - forUsers) / 2);
    SystemStatsProbe missing({.proc = tree / "proc", .sys = tree / "sys", .disk = tree / "absent"});
    EXPECT_EQ(missing.readDisk(), std::nullopt);

    using K = SystemStatsCoreKind;
    EXPECT_TRUE(SystemStatsProbe::coreKinds(tree / "sys").empty());
    tree.write("sys/devices/cpu_core/cpus", "0-1,4\n");
    tree.write("sys/devices/cpu_atom/cpus", "2\n");
    EXPECT_EQ(SystemStatsProbe::coreKinds(tree / "sys"),
              (std::vector<K>{K::performance, K::performance, K::efficiency, K::unknown,
                              K::performance}));
}

TEST(SystemStatsReadingTest, DerivedFractions) {
    SystemStatsReading r;
    EXPECT_EQ(r.memoryFraction(), std::nullopt);
    r.memoryUsed = 5;
    EXPECT_EQ(r.memoryFraction(), 5.0) << "a total of 0 counts as 1";
    r.memoryTotal = 20;
    EXPECT_EQ(r.memoryFraction(), 0.25);
    EXPECT_EQ(r.diskUsedFraction(), std::nullopt);
    r.diskFree = 25;
    r.diskTotal = 0;
    EXPECT_EQ(r.diskUsedFraction(), std::nullopt);
    r.diskTotal = 100;
    EXPECT_EQ(r.diskUsedFraction(), 0.75);
}

TEST(SystemStatsHistoryTest, SeriesKeepCapacityAndSkipLeavesGaps) {
    SystemStatsHistory h(1);
    EXPECT_EQ(h.capacity, 2);
    SystemStatsReading r;
    r.cpu = 0.1;
    r.memoryUsed = 1;
    r.memoryTotal = 4;
    r.down = 7;
    r.up = 8;
    r.gpu = 0.5;
    h.append(r, SystemStatsParts::cpu | SystemStatsParts::network);
    r.cpu = 0.2;
    h.append(r, SystemStatsParts::all);
    r.cpu = 0.3;
    h.append(r, SystemStatsParts::memory);
    using V = std::vector<std::optional<double>>;
    EXPECT_EQ(h.cpu, (V{0.2, std::nullopt}));
    EXPECT_EQ(h.memory, (V{0.25, 0.25}));
    EXPECT_EQ(h.gpu, (V{0.5, std::nullopt}));
    EXPECT_EQ(h.down, (V{7.0, std::nullopt}));

    SystemStatsHistory g(5);
    g.append(r, SystemStatsParts::all);
    g.skip(0);
    g.skip(-1);
    EXPECT_EQ(g.cpu, (V{0.3}));
    g.skip(2);
    EXPECT_EQ(g.up, (V{8.0, std::nullopt, std::nullopt}));
    g.skip(5);
    EXPECT_TRUE(g.cpu.empty() && g.memory.empty() && g.gpu.empty() && g.down.empty() &&
                g.up.empty());
    EXPECT_EQ(g.capacity, 5);
}

}  // namespace
}  // namespace orrinvel
