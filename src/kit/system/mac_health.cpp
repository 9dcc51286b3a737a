#include "kit/system/mac_health.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <vector>

#include "kit/system/mac_chip.h"
#include "kit/system/number_text.h"
#include "kit/system/os_release.h"
#include "kit/system/tool_runner.h"
#include "platform/clock.h"
#include "platform/process_info.h"
#include "platform/sysfs.h"

namespace orrinvel {

namespace {

std::optional<std::string> trimmedText(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    std::string text = found->get<std::string>();
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Up to two units in the narrow abbreviated form ("2d 5h", "5h 3m", "0m").
std::string abbreviatedUnits(const std::string& locale, long long big, long long small,
                             bool days) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat formatter(icu::Locale(locale.c_str()), UMEASFMT_WIDTH_NARROW, status);
    if (U_FAILURE(status)) return {};
    std::vector<icu::Measure> measures;
    auto bigUnit = days ? icu::MeasureUnit::createDay(status) : icu::MeasureUnit::createHour(status);
    auto smallUnit =
        days ? icu::MeasureUnit::createHour(status) : icu::MeasureUnit::createMinute(status);
    if (big > 0) measures.emplace_back(icu::Formattable(int64_t(big)), bigUnit, status);
    else delete bigUnit;
    if (small > 0 || measures.empty())
        measures.emplace_back(icu::Formattable(int64_t(small)), smallUnit, status);
    else delete smallUnit;
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    formatter.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    if (U_FAILURE(status)) return {};
    return toUTF8(text);
}

}  // namespace

MacHeat macHeat(int thermalState) {
    if (thermalState >= 0 && thermalState <= 3) return MacHeat(thermalState);
    return MacHeat::normal;
}

std::string_view text(MacHeat heat) {
    switch (heat) {
        case MacHeat::normal: return "Normal";
        case MacHeat::fair: return "Fair";
        case MacHeat::serious: return "Serious";
        case MacHeat::critical: return "Critical";
    }
    return "Normal";
}

MacHealthLevel level(MacHeat heat) {
    switch (heat) {
        case MacHeat::serious: return MacHealthLevel::raised;
        case MacHeat::critical: return MacHealthLevel::high;
        default: return MacHealthLevel::calm;
    }
}

MacHeat thermalZoneHeat(const std::filesystem::path& sysRoot) {
    namespace sysfs = platform::sysfs;
    auto folder = sysRoot / "class" / "thermal";
    MacHeat worst = MacHeat::normal;
    for (const auto& zone : sysfs::list(folder)) {
        if (!zone.starts_with("thermal_zone")) continue;
        auto dir = folder / zone;
        if (sysfs::readLine(dir / "mode") == "disabled") continue;
        auto milli = sysfs::readInteger(dir / "temp");
        if (!milli) continue;
        double temp = double(*milli) / 1000;
        for (int n = 0;; ++n) {
            std::string trip = "trip_point_" + std::to_string(n);
            auto type = sysfs::readLine(dir / (trip + "_type"));
            if (!type) break;
            auto at = sysfs::readInteger(dir / (trip + "_temp"));
            // Unused trips read as 0 or below (some drivers write absolute zero).
            if (!at || *at <= 0) continue;
            double limit = double(*at) / 1000;
            MacHeat heat = MacHeat::normal;
            if (*type == "critical" || *type == "hot") {
                if (temp >= limit) heat = MacHeat::critical;
            } else if (*type == "passive") {
                if (temp >= limit) heat = MacHeat::serious;
                else if (temp >= limit - fairMargin) heat = MacHeat::fair;
            }
            worst = std::max(worst, heat);
        }
    }
    return worst;
}

MacHealthProbe::MacHealthProbe(SystemStatsRoots roots) : stats_(std::move(roots)) {}

std::optional<double> MacHealthProbe::bootTime() const {
    auto stat = platform::sysfs::readText(stats_.roots().proc / "stat");
    if (!stat) return std::nullopt;
    std::istringstream lines(*stat);
    long long seconds = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("btime ", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        if (!(fields >> seconds)) seconds = 0;
        break;
    }
    if (seconds <= 0) return std::nullopt;
    return double(seconds) - platform::kReferenceDateUnixOffset;
}

MacHealthReading MacHealthProbe::read() const {
    MacHealthReading reading;
    reading.bootTime = bootTime();
    reading.heat = std::max(macHeat(int(platform::ProcessInfo::thermalState())),
                            thermalZoneHeat(stats_.roots().sys));
    if (auto memory = stats_.readMemory()) {
        reading.pressure = memory->pressure;
        reading.memoryUsed = memory->used;
        reading.memoryTotal = memory->total;
        reading.swapUsed = memory->swapUsed;
    } else {
        reading.memoryTotal = platform::ProcessInfo::physicalMemory();
    }
    return reading;
}

std::pair<std::string, MacHealthLevel> MacHealthText::summary(MacHeat heat,
                                                              SystemStatsPressure pressure,
                                                              bool swapIsHeavy) {
    if (heat == MacHeat::critical) return {"Very hot", MacHealthLevel::high};
    if (pressure == SystemStatsPressure::critical) return {"Out of memory", MacHealthLevel::high};
    if (heat == MacHeat::serious) return {"Running hot", MacHealthLevel::raised};
    if (pressure == SystemStatsPressure::warning) return {"Memory is tight", MacHealthLevel::raised};
    if (swapIsHeavy) return {"Swapping a lot", MacHealthLevel::raised};
    return {"Running smoothly", MacHealthLevel::calm};
}

std::string MacHealthText::pressureText(SystemStatsPressure pressure) {
    switch (pressure) {
        case SystemStatsPressure::warning: return "Elevated";
        case SystemStatsPressure::critical: return "Critical";
        default: return "Normal";
    }
}

MacHealthLevel MacHealthText::pressureLevel(SystemStatsPressure pressure) {
    switch (pressure) {
        case SystemStatsPressure::warning: return MacHealthLevel::raised;
        case SystemStatsPressure::critical: return MacHealthLevel::high;
        default: return MacHealthLevel::calm;
    }
}

bool MacHealthText::swapIsHeavy(std::uint64_t swap, std::uint64_t total) {
    return total > 0 && swap >= total / 2;
}

std::string MacHealthText::bytesText(std::uint64_t bytes, const std::string& locale) {
    if (bytes == 0) return "None";
    auto clamped = std::int64_t(std::min<std::uint64_t>(
        bytes, std::uint64_t(std::numeric_limits<std::int64_t>::max())));
    return formatByteCount(clamped, ByteCountStyle::memory, locale);
}

std::string MacHealthText::memoryText(std::uint64_t used, std::uint64_t total,
                                      const std::string& locale) {
    const double gib = double(1ull << 30);
    double usedGiB = double(used) / gib;
    double totalGiB = std::round(double(total) / gib);
    return formatDecimal(usedGiB, usedGiB < 99.95 ? 1 : 0, locale) + " of " +
           formatDecimal(totalGiB, 0, locale) + " GB";
}

std::string MacHealthText::uptimeText(const std::string& locale, double seconds) {
    if (!(seconds >= 60) || !std::isfinite(seconds)) seconds = 0;
    auto whole = static_cast<long long>(seconds);
    std::string text = whole >= 86400
                           ? abbreviatedUnits(locale, whole / 86400, (whole % 86400) / 3600, true)
                           : abbreviatedUnits(locale, whole / 3600, (whole % 3600) / 60, false);
    if (text.empty()) text = abbreviatedUnits(locale, 0, 0, false);
    return text;
}

std::string MacHealthText::bootTimeText(double boot, double now, const std::string& locale,
                                        const platform::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale where(locale.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return {};
    const char* skeleton = now - boot < 518400 ? "EEEjmm" : "dMMM";
    icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.zoneName())));
    icu::UnicodeString text;
    format.format((boot + platform::kReferenceDateUnixOffset) * 1000.0, text);
    return toUTF8(text);
}

MacAbout MacAbout::current(const std::string& profiler, const Roots& roots) {
    MacAbout about;
    // "Version 14.5 (Build 23F79)": the first dotted number.
    std::smatch match;
    const std::string version = platform::ProcessInfo::operatingSystemVersionString();
    static const std::regex number(R"((\d+)(?:\.(\d+))?(?:\.(\d+))?)");
    int major = 0, minor = 0, patch = 0;
    if (std::regex_search(version, match, number)) {
        major = std::stoi(match[1].str());
        if (match[2].matched) minor = std::stoi(match[2].str());
        if (match[3].matched) patch = std::stoi(match[3].str());
    }
    about.system = systemText(major, minor, patch);
    if (auto output =
            runTool(profiler, {"SPHardwareDataType", "-json", "-detailLevel", "mini"}, 10)) {
        auto [model, chip] = parse(*output);
        if (model) about.model = *model;
        about.chip = chip;
    }
    std::optional<std::string> named;
    if (auto release = OSRelease::read(roots.root)) named = release->systemText();
    // Without os-release the kernel names the system; the version above is a Mac's.
    if (!named) named = kernelSystemText(roots.proc);
    if (named) about.system = *named;
    if (about.model == "Mac")
        if (auto model = machineModel(roots.sys)) about.model = *model;
    if (!about.chip) about.chip = sysctlText("machdep.cpu.brand_string", {roots.proc, roots.sys, ""});
    return about;
}

std::string MacAbout::symbolName() const {
    std::string lower;
    for (char c : model) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("macbook") != std::string::npos) return "laptopcomputer";
    if (lower.find("mac mini") != std::string::npos) return "macmini";
    if (lower.find("mac studio") != std::string::npos) return "macstudio";
    if (lower.find("mac pro") != std::string::npos) return "macpro.gen3";
    return "desktopcomputer";
}

std::string MacAbout::systemText(int major, int minor, int patch) {
    std::string text = "macOS " + std::to_string(major) + "." + std::to_string(minor);
    if (patch >= 1) text += "." + std::to_string(patch);
    return text;
}

std::pair<std::optional<std::string>, std::optional<std::string>> MacAbout::parse(
    std::string_view output) {
    auto json = nlohmann::json::parse(output, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {};
    auto list = json.find("SPHardwareDataType");
    if (list == json.end() || !list->is_array() || list->empty() || !(*list)[0].is_object())
        return {};
    const auto& first = (*list)[0];
    auto chip = trimmedText(first, "chip_type");
    if (!chip) chip = trimmedText(first, "cpu_type");
    return {trimmedText(first, "machine_name"), chip};
}

}  // namespace orrinvel
