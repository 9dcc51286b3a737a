#pragma once
// Which chip this machine has, and the fixed catalog of where each part's
// temperature can be read for that chip: SMC keys (four characters) or HID
// product-name prefixes, in the order they are tried, plus the SMC keys of the fans.
//
// The chip comes from the system values "machdep.cpu.brand_string" and
// "hw.optional.arm64". On Linux those names are answered by sysctlText and
// sysctlInt32 from the kernel's files (SysctlRoots):
//   "machdep.cpu.brand_string" ← the first "model name" of proc/cpuinfo
//   "hw.optional.arm64"        ← 1 when the machine is "aarch64", else 0
//   "hw.model"                 ← sys/class/dmi/id/product_name
// Other names are none. Pure values otherwise; current() is made once, any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orrinvel {

struct SysctlRoots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
    // The machine name as uname reports it; empty: ask uname.
    std::string machine;
};

std::optional<std::string> sysctlText(std::string_view name, const SysctlRoots& roots = {});
std::optional<std::int32_t> sysctlInt32(std::string_view name, const SysctlRoots& roots = {});

struct MacChip {
    enum class Kind { m, a18Pro, otherAppleSilicon, intel, unknown };
    enum class Tier { base, pro, max, ultra };

    Kind kind = Kind::unknown;
    // For `m` only.
    int generation = 0;
    Tier tier = Tier::base;

    static MacChip m(int generation, Tier tier) { return {Kind::m, generation, tier}; }
    static MacChip of(Kind kind) { return {kind, 0, Tier::base}; }

    static MacChip identify(std::string_view brand, bool arm64);
    // This machine's chip, worked out once.
    static const MacChip& current();
    static MacChip current(const SysctlRoots& roots);
    static std::optional<std::string> model(const SysctlRoots& roots = {});

    bool isAppleSilicon() const;
    // "m 1 pro", "a18Pro", "otherAppleSilicon", "intel", "unknown".
    std::string description() const;

    friend bool operator==(const MacChip& a, const MacChip& b) {
        if (a.kind != b.kind) return false;
        return a.kind != Kind::m || (a.generation == b.generation && a.tier == b.tier);
    }
};
std::ostream& operator<<(std::ostream& os, const MacChip& chip);

std::string_view rawValue(MacChip::Tier tier);
std::optional<MacChip::Tier> macChipTier(std::string_view raw);

enum class MacSensorPart { cpu, soc, gpu, battery };
inline constexpr std::array<MacSensorPart, 4> allMacSensorParts{
    MacSensorPart::cpu, MacSensorPart::soc, MacSensorPart::gpu, MacSensorPart::battery};
std::string_view rawValue(MacSensorPart part);
std::optional<MacSensorPart> macSensorPart(std::string_view raw);
// The plausible temperatures of a part, both ends included.
std::pair<double, double> validRange(MacSensorPart part);

struct MacSensorSource {
    enum class Kind { smc, hid };
    Kind kind;
    std::vector<std::string> names;

    static MacSensorSource smc(std::vector<std::string> keys) {
        return {Kind::smc, std::move(keys)};
    }
    static MacSensorSource hid(std::vector<std::string> prefixes) {
        return {Kind::hid, std::move(prefixes)};
    }
    friend bool operator==(const MacSensorSource&, const MacSensorSource&) = default;
};
std::ostream& operator<<(std::ostream& os, const MacSensorSource& source);

namespace MacSensorCatalog {
std::vector<MacSensorSource> catalogSources(MacSensorPart part, const MacChip& chip);
std::vector<MacSensorSource> cpuSources(const MacChip& chip);
std::vector<MacSensorSource> gpuSources(const MacChip& chip);
inline constexpr std::string_view fanCountKey = "FNum";
// "F<index in upper-case hex>Ac", "…Mn", "…Mx".
std::array<std::string, 3> fanKeys(int index);
}  // namespace MacSensorCatalog

}  // namespace orrinvel
