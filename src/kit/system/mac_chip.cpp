#include "kit/system/mac_chip.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <regex>
#include <sstream>

#include "platform/sync.h"
#include "platform/sysfs.h"

namespace orrinvel {

namespace sysfs = platform::sysfs;

std::optional<std::string> sysctlText(std::string_view name, const SysctlRoots& roots) {
    if (name == "machdep.cpu.brand_string") {
        auto text = sysfs::readText(roots.proc / "cpuinfo");
        if (!text) return std::nullopt;
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("model name", 0) != 0) continue;
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            if (value.empty()) return std::nullopt;
            return value;
        }
        return std::nullopt;
    }
    if (name == "hw.model") {
        auto line = sysfs::readLine(roots.sys / "class" / "dmi" / "id" / "product_name");
        if (!line || line->empty()) return std::nullopt;
        return line;
    }
    return std::nullopt;
}

std::optional<std::int32_t> sysctlInt32(std::string_view name, const SysctlRoots& roots) {
    if (name != "hw.optional.arm64") return std::nullopt;
    std::string machine = roots.machine;
    if (machine.empty()) {
        utsname u{};
        if (::uname(&u) != 0) return std::nullopt;
        machine = u.machine;
    }
    return machine == "aarch64" ? 1 : 0;
}

std::string_view rawValue(MacChip::Tier tier) {
    switch (tier) {
        case MacChip::Tier::base:
            return "base";
        case MacChip::Tier::pro:
            return "pro";
        case MacChip::Tier::max:
            return "max";
        case MacChip::Tier::ultra:
            return "ultra";
    }
    return "base";
}

std::optional<MacChip::Tier> macChipTier(std::string_view raw) {
    for (auto t :
         {MacChip::Tier::base, MacChip::Tier::pro, MacChip::Tier::max, MacChip::Tier::ultra})
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}

MacChip MacChip::identify(std::string_view brand, bool arm64) {
    std::string text(brand);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (text.find("intel") != std::string::npos) return of(Kind::intel);
    if (text.find("a18 pro") != std::string::npos) return of(Kind::a18Pro);

    static const std::regex series(R"(\bm(\d+)\b)");
    std::smatch match;
    if (std::regex_search(text, match, series)) {
        std::string digits = match[1].str();
        int generation = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), generation);
        if (ec == std::errc() && end == digits.data() + digits.size() && generation > 0) {
            std::vector<std::string> words;
            std::istringstream in(text);
            for (std::string w; std::getline(in, w, ' ');)
                if (!w.empty()) words.push_back(w);
            auto has = [&](const char* w) {
                return std::find(words.begin(), words.end(), w) != words.end();
            };
            Tier tier = has("ultra") ? Tier::ultra
                        : has("max") ? Tier::max
                        : has("pro") ? Tier::pro
                                     : Tier::base;
            return m(generation, tier);
        }
    }
    return of(arm64 ? Kind::otherAppleSilicon : Kind::unknown);
}

MacChip MacChip::current(const SysctlRoots& roots) {
    return identify(sysctlText("machdep.cpu.brand_string", roots).value_or(""),
                    sysctlInt32("hw.optional.arm64", roots) == 1);
}

const MacChip& MacChip::current() {
    static platform::OnceValue<MacChip> chip;
    return chip.get([] { return current(SysctlRoots{}); });
}

std::optional<std::string> MacChip::model(const SysctlRoots& roots) {
    return sysctlText("hw.model", roots);
}

bool MacChip::isAppleSilicon() const {
    return kind == Kind::m || kind == Kind::a18Pro || kind == Kind::otherAppleSilicon;
}

std::string MacChip::description() const {
    switch (kind) {
        case Kind::m:
            return "m " + std::to_string(generation) + " " + std::string(rawValue(tier));
        case Kind::a18Pro:
            return "a18Pro";
        case Kind::otherAppleSilicon:
            return "otherAppleSilicon";
        case Kind::intel:
            return "intel";
        case Kind::unknown:
            return "unknown";
    }
    return "unknown";
}

std::ostream& operator<<(std::ostream& os, const MacChip& chip) {
    return os << chip.description();
}

std::string_view rawValue(MacSensorPart part) {
    switch (part) {
        case MacSensorPart::cpu:
            return "cpu";
        case MacSensorPart::soc:
            return "soc";
        case MacSensorPart::gpu:
            return "gpu";
        case MacSensorPart::battery:
            return "battery";
    }
    return "cpu";
}

std::optional<MacSensorPart> macSensorPart(std::string_view raw) {
    for (auto p : allMacSensorParts)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

std::pair<double, double> validRange(MacSensorPart part) {
    return part == MacSensorPart::battery ? std::pair{1.0, 75.0} : std::pair{10.0, 125.0};
}

std::ostream& operator<<(std::ostream& os, const MacSensorSource& source) {
    os << (source.kind == MacSensorSource::Kind::smc ? "smc[" : "hid[");
    for (std::size_t i = 0; i < source.names.size(); ++i) os << (i ? "," : "") << source.names[i];
    return os << ']';
}

namespace MacSensorCatalog {
namespace {

using S = MacSensorSource;
const std::vector<std::string> cpuNames{"pACC MTR Temp Sensor", "eACC MTR Temp Sensor"};
const std::vector<std::string> gpuNames{"GPU MTR Temp Sensor"};

std::vector<std::string> intelCoreKeys(char last) {
    std::vector<std::string> keys;
    for (char d = '0'; d <= '9'; ++d) keys.push_back(std::string("TC") + d + last);
    return keys;
}

}  // namespace

std::vector<MacSensorSource> cpuSources(const MacChip& chip) {
    using K = MacChip::Kind;
    switch (chip.kind) {
        case K::m:
            switch (chip.generation) {
                case 1:
                    return {S::smc({"Tp09", "Tp0T", "Tp01", "Tp05", "Tp0D", "Tp0H", "Tp0L", "Tp0P",
                                    "Tp0X", "Tp0b"}),
                            S::hid(cpuNames)};
                case 2:
                    return {S::smc({"Tp1h", "Tp1t", "Tp1p", "Tp1l", "Tp01", "Tp05", "Tp09", "Tp0D",
                                    "Tp0X", "Tp0b", "Tp0f", "Tp0j"}),
                            S::hid(cpuNames)};
                case 3:
                    return {S::smc({"Tp00", "Tp04", "Tp08", "Tp0C", "Tp0G", "Tp0K", "Tp0O", "Tp0R",
                                    "Tp0U", "Tp0X", "Tp0a", "Tp0d", "Tp0g", "Tp0j", "Tp0m", "Tp0p",
                                    "Tp0u", "Tp0y"}),
                            S::hid(cpuNames)};
                case 4:
                    return {
                        S::smc({"Te05", "Te0L", "Te0P", "Te0S", "Tf04", "Tf09", "Tf0A", "Tf0B",
                                "Tf0D", "Tf0E", "Tf44", "Tf49", "Tf4A", "Tf4B", "Tf4D", "Tf4E"}),
                        S::hid(cpuNames)};
                case 5:
                    return {S::smc({"Te05", "Te0S", "Te09", "Te0H", "Tp01", "Tp05", "Tp09", "Tp0D",
                                    "Tp0V", "Tp0Y", "Tp0b", "Tp0e"}),
                            S::hid(cpuNames)};
                default:
                    return {S::hid(cpuNames)};
            }
        case K::a18Pro:
            return {S::smc({"Te05", "Te0S", "Tp05", "Tp0D"}), S::hid(cpuNames)};
        case K::otherAppleSilicon:
            return {S::hid(cpuNames)};
        case K::intel:
            return {S::smc(intelCoreKeys('C')), S::smc(intelCoreKeys('c')),
                    S::smc({"TC0D", "TC0E", "TC0F"}), S::smc({"TCAD"}), S::smc({"TC0P"})};
        case K::unknown:
            return {};
    }
    return {};
}

std::vector<MacSensorSource> gpuSources(const MacChip& chip) {
    using K = MacChip::Kind;
    switch (chip.kind) {
        case K::m:
            switch (chip.generation) {
                case 1:
                    return {S::smc({"Tg05", "Tg0D", "Tg0L", "Tg0T"}), S::hid(gpuNames)};
                case 2:
                    return {S::smc({"Tg0f", "Tg0j"}), S::hid(gpuNames)};
                case 3:
                    return {
                        S::smc({"Tf14", "Tf18", "Tf19", "Tf1A", "Tf24", "Tf28", "Tf29", "Tf2A"}),
                        S::hid(gpuNames)};
                case 4: {
                    std::vector<std::string> keys = chip.tier == MacChip::Tier::base
                                                        ? std::vector<std::string>{"Tg0G", "Tg0H"}
                                                        : std::vector<std::string>{"Tg1U", "Tg1k"};
                    for (auto k : {"Tg0K", "Tg0L", "Tg0d", "Tg0e", "Tg0j", "Tg0k"})
                        keys.push_back(k);
                    return {S::smc(keys), S::hid(gpuNames)};
                }
                case 5:
                    return {
                        S::smc({"Tg0U", "Tg0X", "Tg0d", "Tg0g", "Tg0j", "Tg1Y", "Tg1c", "Tg1g"}),
                        S::hid(gpuNames)};
                default:
                    return {S::hid(gpuNames)};
            }
        case K::a18Pro:
            return {S::smc({"Tg05", "Tg0D", "Tg0L", "Tg0e"}), S::hid(gpuNames)};
        case K::otherAppleSilicon:
            return {S::hid(gpuNames)};
        case K::intel:
            return {S::smc({"TGDD"}), S::smc({"TG0D"}), S::smc({"TCGC"}), S::smc({"TG0P"})};
        case K::unknown:
            return {};
    }
    return {};
}

std::vector<MacSensorSource> catalogSources(MacSensorPart part, const MacChip& chip) {
    switch (part) {
        case MacSensorPart::cpu:
            return cpuSources(chip);
        case MacSensorPart::gpu:
            return gpuSources(chip);
        case MacSensorPart::soc:
            if (!chip.isAppleSilicon()) return {};
            return {S::hid({"SOC MTR Temp Sensor"}), S::hid({"PMU tdie", "PMU2 tdie"})};
        case MacSensorPart::battery:
            if (chip.isAppleSilicon())
                return {S::smc({"TB0T"}), S::smc({"TB1T", "TB2T"}), S::hid({"gas gauge battery"})};
            if (chip.kind == MacChip::Kind::intel)
                return {S::smc({"TB0T"}), S::smc({"TB1T", "TB2T"})};
            return {};
    }
    return {};
}

std::array<std::string, 3> fanKeys(int index) {
    char hex[16];
    std::string digits(hex, std::to_chars(hex, hex + sizeof hex, index, 16).ptr);
    std::transform(digits.begin(), digits.end(), digits.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return {"F" + digits + "Ac", "F" + digits + "Mn", "F" + digits + "Mx"};
}

}  // namespace MacSensorCatalog
}  // namespace orrinvel
