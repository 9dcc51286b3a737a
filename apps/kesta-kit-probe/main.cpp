// kesta-kit-probe: prints what the kit's system back-ends read on this machine.
//
//   kesta-kit-probe stats [--seconds N]       samples every counter once a second for N
//                                             seconds (default 3) and prints each reading;
//                                             exits 1 when a reading is out of bounds
//   kesta-kit-probe sensors [--diagnostics]   temperatures and fans
//   kesta-kit-probe battery                   the machine's battery and the accessories'
//   kesta-kit-probe health                    system, model, processor, heat, memory, boot
//   kesta-kit-probe devices                   audio devices and connected accessories
//
// --proc DIR and --sys DIR read another tree than /proc and /sys.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/system/accessory_battery.h"
#include "kit/system/bluez_audio_devices.h"
#include "kit/system/connected_devices.h"
#include "kit/system/low_power_mode.h"
#include "kit/system/mac_battery.h"
#include "kit/system/mac_health.h"
#include "kit/system/mac_sensors.h"
#include "kit/system/system_stats_sampler.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/power_sources.h"
#include "platform/process_info.h"
#include "platform/run_loop.h"

namespace {

using namespace orrinvel;

struct Arguments {
    std::string command;
    double seconds = 3;
    bool diagnostics = false;
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string root = "/";
};

constexpr const char* kUsage =
    "usage: kesta-kit-probe stats [--seconds N] | sensors [--diagnostics] | battery"
    " | health | devices [--proc DIR] [--sys DIR] [--root DIR]\n";

// Asked for: on standard output with success; after a wrong argument: on standard error.
int usage(bool asked) {
    (asked ? std::cout : std::cerr) << kUsage;
    return asked ? 0 : 2;
}

bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
    return false;
}

// A root that is not a folder reads as a machine without counters or sensors: say so
// before the readings, which then show none.
void warnOfMissingRoots(const Arguments& a) {
    for (const auto& [flag, root] : {std::pair{"--proc", a.proc}, std::pair{"--sys", a.sys}}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec))
            std::cerr << "kesta-kit-probe: the " << flag << " root " << root << " is not a folder\n";
    }
}

std::optional<Arguments> parse(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    Arguments a;
    a.command = argv[1];
    if (a.command != "stats" && a.command != "sensors" && a.command != "battery" &&
        a.command != "health" && a.command != "devices")
        return std::nullopt;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--seconds" && a.command == "stats") {
            const char* v = value();
            if (!v) return std::nullopt;
            char* end = nullptr;
            a.seconds = std::strtod(v, &end);
            if (!end || *end || !(a.seconds >= 0) || a.seconds > 3600) return std::nullopt;
        } else if (arg == "--diagnostics" && a.command == "sensors") {
            a.diagnostics = true;
        } else if (arg == "--proc" || arg == "--sys" || arg == "--root") {
            const char* v = value();
            if (!v) return std::nullopt;
            (arg == "--proc" ? a.proc : arg == "--sys" ? a.sys : a.root) = v;
        } else {
            return std::nullopt;
        }
    }
    return a;
}

template <class T>
std::string text(const std::optional<T>& v) {
    if (!v) return "none";
    std::ostringstream s;
    s << *v;
    return s.str();
}

// Whether a reading keeps its bounds; prints why not.
bool withinBounds(const SystemStatsReading& r) {
    bool ok = true;
    auto fail = [&](const char* why) {
        std::cerr << "out of bounds: " << why << '\n';
        ok = false;
    };
    if (r.cpu && !(*r.cpu >= 0 && *r.cpu <= 1)) fail("cpu");
    for (double c : r.cores)
        if (!(c >= 0 && c <= 1)) fail("core");
    if (r.memoryUsed && *r.memoryUsed > r.memoryTotal) fail("memoryUsed > memoryTotal");
    if (r.diskFree && r.diskTotal && *r.diskFree > *r.diskTotal) fail("diskFree > diskTotal");
    if (r.gpu && !(*r.gpu >= 0 && *r.gpu <= 1)) fail("gpu");
    return ok;
}

int stats(const Arguments& a) {
    auto sampler =
        SystemStatsSampler::make(SystemStatsHistory::defaultCapacity, "app.quennorbask.stats",
                                 {.roots = {.proc = a.proc, .sys = a.sys, .disk = "/"}});
    bool ok = true;
    int lines = 0;
    sampler->snapshot.willSet().subscribe([&](const SystemStatsSampler::Snapshot& s) {
        const auto& r = s.reading;
        std::printf(
            "cpu %s user %s system %s cores %zu memoryUsed %s memoryTotal %llu pressure %s "
            "swapUsed %llu down %s up %s gpu %s diskFree %s diskTotal %s\n",
            text(r.cpu).c_str(), text(r.cpuUser).c_str(), text(r.cpuSystem).c_str(), r.cores.size(),
            text(r.memoryUsed).c_str(), static_cast<unsigned long long>(r.memoryTotal),
            std::string(rawValue(r.pressure)).c_str(), static_cast<unsigned long long>(r.swapUsed),
            text(r.down).c_str(), text(r.up).c_str(), text(r.gpu).c_str(), text(r.diskFree).c_str(),
            text(r.diskTotal).c_str());
        std::fflush(stdout);
        ok = withinBounds(r) && ok;
        ++lines;
    });
    sampler->setDemand(SystemStatsSampler::Demand::make(SystemStatsParts::all, 1, true), "probe");
    platform::RunLoop::main().runUntil(platform::mediaTime() + a.seconds);
    // The samples under way are still shown.
    sampler->queue().sync([] {});
    platform::RunLoop::main().runUntilIdle();
    sampler->removeDemand("probe");
    sampler->queue().sync([] {});
    auto kinds = SystemStatsProbe::coreCounts();
    std::printf("cores efficiency %d performance %d gpuAvailable %s samples %d\n", kinds.first,
                kinds.second, SystemStatsProbe::gpuAvailable() ? "yes" : "no",
                sampler->samplesTaken());
    return ok ? 0 : 1;
}

int sensors(const Arguments& a) {
    MacSensorsReader reader(MacChip::current({.proc = a.proc, .sys = a.sys, .machine = ""}),
                            std::make_shared<MacSensorsHwmonBackend>(a.sys));
    if (a.diagnostics) {
        for (const auto& line : reader.diagnostics(platform::wallTime()))
            std::printf("%s\n", line.c_str());
        return 0;
    }
    auto r = reader.read(platform::wallTime());
    std::printf("chip %s\n", reader.chip().description().c_str());
    for (auto part : allMacSensorParts)
        std::printf("%s %s\n", std::string(rawValue(part)).c_str(), text(r[part]).c_str());
    for (const auto& fan : r.fans)
        std::printf("fan %d %.0f rpm (%.0f%%)\n", fan.index, fan.rpm, fan.share() * 100);
    return 0;
}

int battery(const Arguments& a) {
    auto sources = platform::SysfsPowerSources::make(a.sys);
    auto status = MacBatteryStatus::read(*sources, LowPowerMode::read({.sys = a.sys}));
    std::string locale = platform::currentLocaleIdentifier();
    std::printf("label %s\nsymbol %s\ntime %s\ndetail %s\naccessibility %s\n",
                status.label().c_str(), status.symbolName().c_str(),
                status.timeText(locale).c_str(), status.detailText(locale).value_or("none").c_str(),
                status.accessibilityText().c_str());
    AccessoryBatteryReader::Sources accessories{sources, platform::makeSysfsHIDRegistry(a.sys),
                                                DesktopAudioDevices::shared()};
    for (const auto& b : AccessoryBatteryReader::read(accessories)) {
        std::printf("accessory %s (%s)", b.name.c_str(), std::string(title(b.kind)).c_str());
        for (const auto& p : b.parts)
            std::printf(" %s%s%d%%%s", std::string(title(p.role)).c_str(),
                        title(p.role).empty() ? "" : " ", p.percent,
                        p.isCharging ? " charging" : "");
        std::printf("\n");
    }
    return 0;
}

int health(const Arguments& a) {
    auto about = MacAbout::current(std::string(MacAbout::profilerPath), {a.root, a.proc, a.sys});
    MacHealthProbe probe({.proc = a.proc, .sys = a.sys, .disk = "/"});
    auto r = probe.read();
    std::string locale = platform::currentLocaleIdentifier();
    auto [summary, level] = MacHealthText::summary(
        r.heat, r.pressure, MacHealthText::swapIsHeavy(r.swapUsed, r.memoryTotal));
    std::printf("system %s\nmodel %s\nchip %s\nheat %s\npressure %s\n", about.system.c_str(),
                about.model.c_str(), about.chip.value_or("none").c_str(),
                std::string(text(r.heat)).c_str(),
                MacHealthText::pressureText(r.pressure).c_str());
    if (r.memoryUsed)
        std::printf("memory %s\n",
                    MacHealthText::memoryText(*r.memoryUsed, r.memoryTotal, locale).c_str());
    std::printf("swap %s\n", MacHealthText::bytesText(r.swapUsed, locale).c_str());
    if (r.bootTime)
        std::printf("uptime %s\n",
                    MacHealthText::uptimeText(locale, platform::wallTime() - *r.bootTime).c_str());
    std::printf("summary %s (level %d)\n", summary.c_str(), int(level));
    return 0;
}

const char* transportText(std::uint32_t transport) {
    if (transport == platform::audioTransportUSB) return "usb";
    if (transport == platform::audioTransportBluetooth) return "bluetooth";
    if (transport == platform::audioTransportBluetoothLE) return "bluetooth le";
    return "built-in";
}

int devices(const Arguments& a) {
    DesktopAudioDevices audio(std::make_shared<platform::AlsaAudioDevices>(a.proc, a.sys));
    auto ids = audio.deviceIDs();
    for (auto id : ids ? *ids : std::vector<platform::AudioDeviceID>{}) {
        auto name = audio.name(id);
        auto transport = audio.transportType(id);
        if (!name || !*name || !transport) continue;
        std::printf("audio %s (%s)\n", name->value().c_str(), transportText(*transport));
    }
    auto power = platform::SysfsPowerSources::make(a.sys);
    auto registry = platform::makeSysfsHIDRegistry(a.sys);
    auto list = ConnectedDeviceSources::merge(ConnectedDeviceSources::audioRoutes(audio),
                                              ConnectedDeviceSources::peripherals(*registry),
                                              ConnectedDeviceSources::batteryReadings(*power));
    for (const auto& d : list) {
        std::printf("device %s (%s)", d.name.c_str(), std::string(label(d.kind)).c_str());
        for (const auto& [part, level] : d.orderedLevels()) {
            auto tag = shortLabel(part);
            std::printf(" %s%s%d%%%s", tag ? std::string(*tag).c_str() : "", tag ? " " : "",
                        level.percent,
                        level.isCharging ? " charging" : "");
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (asksForHelp(argc, argv)) return usage(true);
    auto arguments = parse(argc, argv);
    if (!arguments) return usage(false);
    warnOfMissingRoots(*arguments);
    if (arguments->command == "stats") return stats(*arguments);
    if (arguments->command == "sensors") return sensors(*arguments);
    if (arguments->command == "health") return health(*arguments);
    if (arguments->command == "devices") return devices(*arguments);
    return battery(*arguments);
}
