#pragma once
// How the Mac is doing, read on request: thermal state, memory use and pressure, swap and
// boot time; their display texts and a three-step level; and a short description of the
// machine from the hardware profiler.
//
// On Linux the boot time is "btime" of proc/stat under the probe's roots; memory,
// pressure and swap come from a SystemStatsProbe of the health probe's own; the thermal
// state from the kernel's thermal zones against their trip points; the system from
// os-release and the model from the firmware when the profiler gives none. Nothing is
// cached; the text functions are pure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/system/system_stats.h"
#include "platform/calendar.h"

namespace orrinvel {

enum class MacHealthLevel { calm = 0, raised = 1, high = 2 };

enum class MacHeat { normal = 0, fair = 1, serious = 2, critical = 3 };
// A thermal state's number (0 nominal … 3 critical); any other value is normal.
MacHeat macHeat(int thermalState);
std::string_view text(MacHeat heat);
MacHealthLevel level(MacHeat heat);

// The worst of the enabled thermal zones under `sysRoot`/class/thermal: at or above a
// critical or hot trip is critical, at or above a passive trip serious, within
// fairMargin degrees below one fair; no zone, or no trip, is normal.
MacHeat thermalZoneHeat(const std::filesystem::path& sysRoot);
inline constexpr double fairMargin = 10;

struct MacHealthReading {
    std::optional<double> bootTime;  // wall time
    MacHeat heat = MacHeat::normal;
    SystemStatsPressure pressure = SystemStatsPressure::normal;
    std::optional<std::uint64_t> memoryUsed;
    std::uint64_t memoryTotal = 0;
    std::uint64_t swapUsed = 0;
    friend bool operator==(const MacHealthReading&, const MacHealthReading&) = default;
};

class MacHealthProbe {
  public:
    explicit MacHealthProbe(SystemStatsRoots roots = {});
    MacHealthReading read() const;
    std::optional<double> bootTime() const;

  private:
    SystemStatsProbe stats_;
};

struct MacHealthText {
    static std::pair<std::string, MacHealthLevel> summary(MacHeat heat,
                                                          SystemStatsPressure pressure,
                                                          bool swapIsHeavy);
    static std::string pressureText(SystemStatsPressure pressure);
    static MacHealthLevel pressureLevel(SystemStatsPressure pressure);
    static bool swapIsHeavy(std::uint64_t swap, std::uint64_t total);
    static std::string bytesText(std::uint64_t bytes, const std::string& locale);
    // "12.3 of 16 GB".
    static std::string memoryText(std::uint64_t used, std::uint64_t total,
                                  const std::string& locale);
    // Two abbreviated units at most: days and hours from a day up, else hours and minutes.
    static std::string uptimeText(const std::string& locale, double seconds);
    // Weekday and time within six days of the boot, else day and month.
    static std::string bootTimeText(double boot, double now, const std::string& locale,
                                    const platform::Calendar& calendar);
};

// Where the machine describes itself when the profiler is absent.
struct MacAboutRoots {
    std::filesystem::path root = "/";  // etc/os-release, usr/lib/os-release
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
};

struct MacAbout {
    std::string model = "Mac";
    std::optional<std::string> chip;
    std::string system;

    static constexpr std::string_view profilerPath = "/usr/sbin/system_profiler";

    using Roots = MacAboutRoots;

    // Runs the profiler (10 s at most); blocks, so call it off the main thread. Without
    // it the model comes from the firmware and the chip from the processor's name; the
    // system is os-release's, else the kernel's name and release, else the process
    // information's version.
    static MacAbout current(const std::string& profiler = std::string(profilerPath),
                            const Roots& roots = {});
    std::string symbolName() const;
    // "macOS 14.5", with ".patch" when the patch is 1 or more.
    static std::string systemText(int major, int minor, int patch);
    // (model, chip) from the profiler's JSON; (none, none) when it does not read.
    static std::pair<std::optional<std::string>, std::optional<std::string>> parse(
        std::string_view output);

    friend bool operator==(const MacAbout&, const MacAbout&) = default;
};

}  // namespace orrinvel
