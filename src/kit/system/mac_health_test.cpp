#include "kit/system/mac_health.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "kit/system/fixture_tree.h"
#include "platform/clock.h"
#include "platform/process_info.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using P = SystemStatsPressure;
using L = MacHealthLevel;

TEST(MacHealthTextTest, SummaryTakesTheFirstMatchingRow) {
    struct Case {
        MacHeat heat;
        P pressure;
        bool swap;
        const char* text;
        L level;
    };
    const Case cases[] = {
        {MacHeat::critical, P::critical, true, "Very hot", L::high},
        {MacHeat::serious, P::critical, false, "Out of memory", L::high},
        {MacHeat::serious, P::warning, true, "Running hot", L::raised},
        {MacHeat::fair, P::warning, true, "Memory is tight", L::raised},
        {MacHeat::normal, P::normal, true, "Swapping a lot", L::raised},
        {MacHeat::fair, P::normal, false, "Running smoothly", L::calm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MacHealthText::summary(c.heat, c.pressure, c.swap),
                  std::make_pair(std::string(c.text), c.level));
    }
    EXPECT_TRUE(MacHealthText::swapIsHeavy(8, 16));
    EXPECT_FALSE(MacHealthText::swapIsHeavy(7, 16));
    EXPECT_TRUE(MacHealthText::swapIsHeavy(8, 17));  // integer halving
    EXPECT_FALSE(MacHealthText::swapIsHeavy(5, 0));
    EXPECT_EQ(macHeat(2), MacHeat::serious);
    EXPECT_EQ(macHeat(7), MacHeat::normal);
    EXPECT_EQ(macHeat(-1), MacHeat::normal);
    EXPECT_EQ(level(MacHeat::fair), L::calm);
    EXPECT_EQ(MacHealthText::pressureText(P::warning), "Elevated");
    EXPECT_EQ(MacHealthText::pressureLevel(P::critical), L::high);
}

TEST(MacHealthTextTest, MemoryBytesAndDurations) {
    const std::uint64_t gib = 1ull << 30;
    EXPECT_EQ(MacHealthText::memoryText(std::uint64_t(12.34 * gib), 16 * gib, "en_US"),
              "12.3 of 16 GB");
    EXPECT_EQ(MacHealthText::memoryText(std::uint64_t(99.96 * gib), 128 * gib, "en_US"),
              "100 of 128 GB");
    EXPECT_EQ(MacHealthText::memoryText(gib, std::uint64_t(15.5 * gib), "en_US"), "1.0 of 16 GB");
    EXPECT_EQ(MacHealthText::memoryText(std::uint64_t(12.34 * gib), 16 * gib, "de_DE"),
              "12,3 of 16 GB");
    EXPECT_EQ(MacHealthText::bytesText(0, "en_US"), "None");
    EXPECT_EQ(MacHealthText::bytesText(2 * gib, "en_US"), "2 GB");
    EXPECT_EQ(MacHealthText::uptimeText("en_US", 45), "0m");
    EXPECT_EQ(MacHealthText::uptimeText("en_US", -3), "0m");
    EXPECT_EQ(MacHealthText::uptimeText("en_US", 2 * 86400 + 5 * 3600 + 59), "2d 5h");
    EXPECT_EQ(MacHealthText::uptimeText("en_US", 3 * 86400), "3d");
    EXPECT_EQ(MacHealthText::uptimeText("en_US", 5 * 3600 + 3 * 60), "5h 3m");
}

TEST(MacHealthTextTest, BootTimeShowsTheWeekdayWithinSixDays) {
    auto calendar = *platform::Calendar::create("Europe/Berlin");
    double boot = *calendar.date({2024, 6, 10, 15, 4, 0});  // a Monday
    EXPECT_EQ(MacHealthText::bootTimeText(boot, boot + 2 * 86400, "en_US", calendar),
              "Mon 3:04\u202fPM");
    EXPECT_EQ(MacHealthText::bootTimeText(boot, boot + 10 * 86400, "en_US", calendar), "Jun 10");
    EXPECT_EQ(MacHealthText::bootTimeText(boot, boot + 10 * 86400, "de_DE", calendar), "10. Juni");
}

TEST(MacHealthProbeTest, ReadsBootTimeAndMemory) {
    testing::FixtureTree tree;
    tree.write("proc/stat", "cpu 1 2 3 4\nbtime 1718000000\nprocesses 5\n");
    tree.write("proc/meminfo",
               "MemTotal: 1000 kB\nMemAvailable: 250 kB\nSwapTotal: 100 kB\nSwapFree: 40 kB\n");
    MacHealthProbe probe({.proc = tree / "proc", .sys = tree / "sys", .disk = tree.root()});
    auto reading = probe.read();
    EXPECT_EQ(reading.bootTime, 1718000000 - platform::kReferenceDateUnixOffset);
    EXPECT_EQ(reading.memoryUsed, 750u * 1024);
    EXPECT_EQ(reading.memoryTotal, 1000u * 1024);
    EXPECT_EQ(reading.swapUsed, 60u * 1024);
    EXPECT_EQ(reading.heat, MacHeat::normal);

    tree.write("proc/stat", "cpu 1 2 3 4\nbtime 0\n");
    tree.remove("proc/meminfo");
    auto fallback = probe.read();
    EXPECT_EQ(fallback.bootTime, std::nullopt);
    EXPECT_EQ(fallback.memoryUsed, std::nullopt);
    EXPECT_EQ(fallback.memoryTotal, platform::ProcessInfo::physicalMemory());
    EXPECT_EQ(fallback.pressure, P::normal);
}

TEST(MacAboutTest, ParsesTheProfiler) {
    struct Case {
        const char* name;
        std::string json;
        std::optional<std::string> model, chip;
    };
    const Case cases[] = {
        {"chip", R"({"SPHardwareDataType":[{"machine_name":" MacBook Pro ","chip_type":"Apple M3"}]})",
         "MacBook Pro", "Apple M3"},
        {"blank chip falls back to the processor",
         R"({"SPHardwareDataType":[{"machine_name":"iMac","chip_type":" \t","cpu_type":"Intel Core i7"}]})",
         "iMac", "Intel Core i7"},
        {"a number is no text", R"({"SPHardwareDataType":[{"machine_name":5,"cpu_type":"X"}]})",
         std::nullopt, "X"},
        {"empty list", R"({"SPHardwareDataType":[]})", std::nullopt, std::nullopt},
        {"not an object", R"([1])", std::nullopt, std::nullopt},
        {"not JSON", "SPHardwareDataType", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacAbout::parse(c.json), std::make_pair(c.model, c.chip));
    }
    EXPECT_EQ(MacAbout::systemText(14, 5, 0), "macOS 14.5");
    EXPECT_EQ(MacAbout::systemText(14, 5, 1), "macOS 14.5.1");
    struct Symbol {
        const char* model;
        const char* symbol;
    };
    for (auto s : {Symbol{"MacBook Pro", "laptopcomputer"}, Symbol{"Mac mini", "macmini"},
                   Symbol{"Mac Studio", "macstudio"}, Symbol{"Mac Pro", "macpro.gen3"},
                   Symbol{"iMac", "desktopcomputer"}, Symbol{"Mac", "desktopcomputer"}}) {
        MacAbout about;
        about.model = s.model;
        EXPECT_EQ(about.symbolName(), s.symbol) << s.model;
    }
}

TEST(MacAboutTest, CurrentRunsTheProfiler) {
    platform::testing_support::TemporaryFolder folder;
    auto fake = folder.path() / "system_profiler";
    std::ofstream(fake) << "#!/bin/sh\n[ \"$*\" = 'SPHardwareDataType -json -detailLevel mini' ] || exit 1\n"
                           "echo '{\"SPHardwareDataType\":[{\"machine_name\":\"Mac mini\",\"chip_type\":\"Apple M2\"}]}'\n";
    ::chmod(fake.c_str(), 0755);
    platform::ProcessInfo::setOperatingSystemVersionStringForTesting("Version 14.5.1 (Build 23F79)");
    auto about = MacAbout::current(fake.string());
    EXPECT_EQ(about, (MacAbout{"Mac mini", "Apple M2", "macOS 14.5.1"}));
    auto none = MacAbout::current((folder.path() / "absent").string());
    EXPECT_EQ(none, (MacAbout{"Mac", std::nullopt, "macOS 14.5.1"}));
}

}  // namespace
}  // namespace orrinvel
