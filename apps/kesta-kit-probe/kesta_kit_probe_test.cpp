#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::TemporaryFolder;

// Runs the tool over a fixture /sys and /proc in a temporary folder.
class KestaKitProbeTest : public testing::Test {
  protected:
    void write(const std::string& relative, const std::string& text) {
        auto path = temp_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::pair<ExitStatus, std::string> tool(std::vector<std::string> args) {
        args.insert(args.begin(), "kesta-kit-probe");
        auto run = runAndCapture({.executable = KESTA_KIT_PROBE,
                                  .arguments = args,
                                  // No system bus: the machine's own services stay out.
                                  .environment = {"PATH=/usr/bin:/bin",
                                                  "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent"},
                                  .standardInput = StandardStream::null(),
                                  .standardError = StandardStream::null()},
                                 1 << 16, 30);
        EXPECT_TRUE(run);
        if (!run) return {};
        return {run->status, run->output};
    }
    std::string root(const char* name) { return (temp_.path() / name).string(); }
    TemporaryFolder temp_;
};

TEST_F(KestaKitProbeTest, PrintsTheBatteryAndAccessories) {
    write("sys/class/power_supply/AC/type", "Mains\n");
    write("sys/class/power_supply/AC/online", "0\n");
    write("sys/class/power_supply/BAT0/type", "Battery\n");
    write("sys/class/power_supply/BAT0/capacity", "12\n");
    write("sys/class/power_supply/BAT0/status", "Discharging\n");
    write("sys/class/power_supply/BAT0/energy_now", "25000000\n");
    write("sys/class/power_supply/BAT0/power_now", "12000000\n");
    write("sys/class/power_supply/hid-aa:bb:cc:dd:ee:01-battery/type", "Battery\n");
    write("sys/class/power_supply/hid-aa:bb:cc:dd:ee:01-battery/scope", "Device\n");
    write("sys/class/power_supply/hid-aa:bb:cc:dd:ee:01-battery/capacity", "65\n");
    write("sys/class/power_supply/hid-aa:bb:cc:dd:ee:01-battery/model_name", "Keyboard K380\n");
    auto [status, out] = tool({"battery", "--sys", root("sys")});
    EXPECT_EQ(status, ExitStatus::exited(0));
    EXPECT_EQ(
        out,
        "label Low battery\nsymbol battery.0percent\ntime 2:05 left\ndetail 2 hr, 5 min left\n"
        "accessibility Battery 12%, Low battery\naccessory Keyboard K380 (Keyboard) 65%\n");
}

TEST_F(KestaKitProbeTest, PrintsSensorDiagnostics) {
    write("proc/cpuinfo", "model name\t: Intel(R) Core(TM) i5\n");
    write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    write("sys/class/hwmon/hwmon0/temp1_label", "Core 0\n");
    write("sys/class/hwmon/hwmon0/temp1_input", "52000\n");
    write("sys/class/hwmon/hwmon0/temp2_label", "Core 1\n");
    write("sys/class/hwmon/hwmon0/temp2_input", "54000\n");
    write("sys/class/hwmon/hwmon1/fan1_input", "1500\n");
    write("sys/class/hwmon/hwmon1/fan1_max", "6000\n");
    auto [status, out] =
        tool({"sensors", "--diagnostics", "--proc", root("proc"), "--sys", root("sys")});
    EXPECT_EQ(status, ExitStatus::exited(0));
    EXPECT_EQ(out,
              "chip intel\n"
              "cpu 53.00 from SMC TC0C=52.00 TC1C=54.00\n"
              "soc none (not needed: the cores are known)\n"
              "gpu none (no source on this Mac)\n"
              "battery none (no source on this Mac)\n"
              "fans 1 (FNum 1.00)\n"
              "fan 0 1500.00 rpm, min 0.00, max 6000.00, share 0.25\n");
}

TEST_F(KestaKitProbeTest, PrintsTheMachinesHealth) {
    // Debian 12's os-release as it ships.
    write("root/etc/os-release",
          "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
          "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nVERSION_CODENAME=bookworm\nID=debian\n"
          "HOME_URL=\"https://www.debian.org/\"\n");
    write("proc/cpuinfo", "processor\t: 0\nmodel name\t: AMD EPYC 7B13 64-Core Processor\n");
    write("proc/meminfo", "MemTotal: 16777216 kB\nMemAvailable: 8388608 kB\n");
    write("sys/class/dmi/id/sys_vendor", "Google\n");
    write("sys/class/dmi/id/product_name", "Google Compute Engine\n");
    write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    write("sys/class/thermal/thermal_zone0/temp", "96000\n");
    write("sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "95000\n");
    auto [status, out] = tool({"health", "--root", root("root"), "--proc", root("proc"), "--sys",
                               root("sys")});
    EXPECT_EQ(status, ExitStatus::exited(0));
    for (const char* line :
         {"system Debian GNU/Linux 12 (bookworm)\n", "model Google Compute Engine\n",
          "chip AMD EPYC 7B13 64-Core Processor\n", "heat Serious\n",
          "summary Running hot (level 1)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST_F(KestaKitProbeTest, PrintsAudioDevicesAndAccessories) {
    write("proc/asound/cards",
          " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
          "                      HDA Intel PCH at 0xf1240000 irq 146\n");
    write("proc/asound/card0/pcm0p/info", "card: 0\n");
    write("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    write("sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    write("sys/class/power_supply/hidpp_battery_0/capacity", "70\n");
    write("sys/class/power_supply/hidpp_battery_0/model_name", "Wireless Mouse M510\n");
    auto receiver = temp_.path() / "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.2/"
                                   "0003:046D:C52B.0003/0003:046D:4051.0004";
    std::filesystem::create_directories(receiver);
    std::filesystem::create_symlink(receiver,
                                    temp_.path() / "sys/class/power_supply/hidpp_battery_0/device");
    auto [status, out] = tool({"devices", "--proc", root("proc"), "--sys", root("sys")});
    EXPECT_EQ(status, ExitStatus::exited(0));
    EXPECT_EQ(out, "audio HDA Intel PCH (built-in)\ndevice Wireless Mouse M510 (Mouse) 70%\n");
}

TEST_F(KestaKitProbeTest, RefusesUnknownArguments) {
    for (std::vector<std::string> args : {std::vector<std::string>{},
                                          {"temps"},
                                          {"stats", "--seconds"},
                                          {"stats", "--seconds", "-1"},
                                          {"battery", "--diagnostics"}}) {
        EXPECT_EQ(tool(args).first, ExitStatus::exited(2));
    }
}

TEST_F(KestaKitProbeTest, StatsOfNoTimeStillReadsOnce) {
    write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    auto [status, out] =
        tool({"stats", "--seconds", "0", "--proc", root("proc"), "--sys", root("sys")});
    EXPECT_EQ(status, ExitStatus::exited(0));
    EXPECT_NE(out.find("memoryUsed 768000 memoryTotal 1024000"), std::string::npos) << out;
}

}  // namespace
}  // namespace platform
