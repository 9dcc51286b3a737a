#include "kit/system/mac_health.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "kit/system/fixture_tree.h"
#include "kit/system/os_release.h"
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
    // A machine without os-release, firmware or processor files.
    MacAbout::Roots bare{folder.path(), folder.path() / "proc", folder.path() / "sys"};
    auto about = MacAbout::current(fake.string(), bare);
    EXPECT_EQ(about, (MacAbout{"Mac mini", "Apple M2", "macOS 14.5.1"}));
    auto none = MacAbout::current((folder.path() / "absent").string(), bare);
    EXPECT_EQ(none, (MacAbout{"Mac", std::nullopt, "macOS 14.5.1"}));
}

TEST(MacAboutTest, WithoutTheProfilerTheMachineDescribesItself) {
    std::ifstream in(KESTA_SYSTEM_TESTDATA "/os-release/debian-12");
    std::string debian((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(debian.empty());
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        MacAbout about;
    };
    const Case cases[] = {
        {"os-release in etc, DMI product with its vendor, processor from cpuinfo",
         {{"etc/os-release", debian},
          {"sys/class/dmi/id/sys_vendor", "Dell Inc.\n"},
          {"sys/class/dmi/id/product_name", "XPS 13 9310\n"},
          {"proc/cpuinfo", "processor\t: 0\nmodel name\t: AMD EPYC 7B13 64-Core Processor\n"}},
         {"Dell Inc. XPS 13 9310", "AMD EPYC 7B13 64-Core Processor",
          "Debian GNU/Linux 12 (bookworm)"}},
        {"only usr/lib/os-release; a product that names its vendor",
         {{"usr/lib/os-release", debian},
          {"sys/class/dmi/id/sys_vendor", "LENOVO\n"},
          {"sys/class/dmi/id/product_name", "LENOVO ThinkCentre\n"}},
         {"LENOVO ThinkCentre", std::nullopt, "Debian GNU/Linux 12 (bookworm)"}},
        {"placeholder DMI falls to the device tree's model",
         {{"etc/os-release", "NAME=\"Arch Linux\"\nPRETTY_NAME=\"Arch Linux\"\nID=arch\n"},
          {"sys/class/dmi/id/product_name", "To Be Filled By O.E.M.\n"},
          {"sys/firmware/devicetree/base/model", std::string("Raspberry Pi 4 Model B Rev 1.4\0", 32)}},
         {"Raspberry Pi 4 Model B Rev 1.4", std::nullopt, "Arch Linux"}},
        {"no os-release: the kernel's name and release",
         {{"proc/sys/kernel/ostype", "Linux\n"}, {"proc/sys/kernel/osrelease", "7.3.0-fc-v793\n"}},
         {"Mac", std::nullopt, "Linux 7.3.0-fc-v793"}},
        {"nothing: the fallbacks", {}, {"Mac", std::nullopt, "macOS 14.5.1"}},
    };
    platform::ProcessInfo::setOperatingSystemVersionStringForTesting("Version 14.5.1 (Build 23F79)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FixtureTree tree;
        for (const auto& [path, text] : c.files) tree.write(path, text);
        MacAbout::Roots roots{tree.root(), tree / "proc", tree / "sys"};
        EXPECT_EQ(MacAbout::current((tree / "no-profiler").string(), roots), c.about);
    }
}

TEST(OSReleaseTest, ReadsShellQuotedValues) {
    auto r = OSRelease::parse(
        "# comment\nNAME='Fedora Linux'\nVERSION=\"40 (Workstation \\\"Edition\\\")\"\n"
        "VERSION_ID=40\nBROKEN=\"unterminated\n\n  PRETTY_NAME=\"Fedora Linux 40\"\n");
    EXPECT_EQ(r.name, "Fedora Linux");
    EXPECT_EQ(r.version, "40 (Workstation \"Edition\")");
    EXPECT_EQ(r.versionID, "40");
    EXPECT_EQ(r.prettyName, "Fedora Linux 40");
    EXPECT_EQ((OSRelease{"Ubuntu", "", "24.04", ""}.systemText()), "Ubuntu 24.04");
    EXPECT_EQ(OSRelease{}.systemText(), std::nullopt);
}

// Zones as the thermal core lays them out: temperatures and trips in millidegrees.
TEST(MacHealthProbeTest, HeatComesFromTheThermalZonesTrips) {
    struct Zone {
        const char* type;
        const char* temp;
        std::vector<std::pair<const char*, const char*>> trips;  // type, temp
        const char* mode = "enabled";
    };
    struct Case {
        const char* name;
        std::vector<Zone> zones;
        MacHeat heat;
    };
    const std::vector<std::pair<const char*, const char*>> acpitz{{"critical", "128000"}};
    const std::vector<std::pair<const char*, const char*>> laptop{
        {"critical", "105000"}, {"hot", "100000"}, {"passive", "95000"}, {"active", "70000"}};
    const Case cases[] = {
        {"no zones", {}, MacHeat::normal},
        {"cool", {{"acpitz", "27800", acpitz}, {"x86_pkg_temp", "45000", {{"passive", "0"}}}},
         MacHeat::normal},
        {"above an active trip only", {{"acpitz", "72000", laptop}}, MacHeat::normal},
        {"within the margin of passive", {{"acpitz", "86000", laptop}}, MacHeat::fair},
        {"at passive", {{"acpitz", "95000", laptop}}, MacHeat::serious},
        {"at hot", {{"acpitz", "100000", laptop}}, MacHeat::critical},
        {"past critical on a second zone",
         {{"acpitz", "40000", laptop}, {"cpu-thermal", "129000", acpitz}}, MacHeat::critical},
        {"a disabled zone is not read", {{"acpitz", "129000", acpitz, "disabled"}},
         MacHeat::normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FixtureTree tree;
        for (std::size_t z = 0; z < c.zones.size(); ++z) {
            std::string dir = "class/thermal/thermal_zone" + std::to_string(z) + "/";
            const auto& zone = c.zones[z];
            tree.write(dir + "type", std::string(zone.type) + "\n");
            tree.write(dir + "temp", std::string(zone.temp) + "\n");
            tree.write(dir + "mode", std::string(zone.mode) + "\n");
            for (std::size_t t = 0; t < zone.trips.size(); ++t) {
                std::string trip = dir + "trip_point_" + std::to_string(t);
                tree.write(trip + "_type", std::string(zone.trips[t].first) + "\n");
                tree.write(trip + "_temp", std::string(zone.trips[t].second) + "\n");
            }
        }
        tree.write("class/thermal/cooling_device0/type", "Processor\n");
        EXPECT_EQ(thermalZoneHeat(tree.root()), c.heat);
        EXPECT_EQ(MacHealthProbe({.proc = tree / "proc", .sys = tree.root()}).read().heat, c.heat);
    }
}

}  // namespace
}  // namespace orrinvel
