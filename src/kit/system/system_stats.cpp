#include "kit/system/system_stats.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "kit/system/net_link.h"
#include "platform/process_info.h"
#include "platform/sync.h"
#include "platform/sysfs.h"

namespace orrinvel {

namespace fs = std::filesystem;
namespace sysfs = platform::sysfs;

SystemStatsPressure systemStatsPressure(int level) {
    if (level > 3) return SystemStatsPressure::critical;
    if (level > 1) return SystemStatsPressure::warning;
    return SystemStatsPressure::normal;
}

std::string_view rawValue(SystemStatsPressure p) {
    switch (p) {
        case SystemStatsPressure::normal:
            return "normal";
        case SystemStatsPressure::warning:
            return "warning";
        case SystemStatsPressure::critical:
            return "critical";
    }
    return "normal";
}

std::optional<SystemStatsPressure> systemStatsPressure(std::string_view raw) {
    for (auto p :
         {SystemStatsPressure::normal, SystemStatsPressure::warning, SystemStatsPressure::critical})
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

SystemStatsReading SystemStatsReading::makeDefault() {
    SystemStatsReading r;
    r.memoryTotal = platform::ProcessInfo::physicalMemory();
    return r;
}

std::optional<double> SystemStatsReading::memoryFraction() const {
    if (!memoryUsed) return std::nullopt;
    double total = memoryTotal == 0 ? 1.0 : static_cast<double>(memoryTotal);
    return static_cast<double>(*memoryUsed) / total;
}

std::optional<double> SystemStatsReading::diskUsedFraction() const {
    if (!diskFree || !diskTotal || *diskTotal <= 0) return std::nullopt;
    return 1.0 - static_cast<double>(*diskFree) / static_cast<double>(*diskTotal);
}

std::ostream& operator<<(std::ostream& os, const SystemStatsReading& r) {
    auto opt = [&](const char* name, const auto& v) {
        os << name << '=';
        if (v)
            os << *v;
        else
            os << "none";
        os << ' ';
    };
    opt("cpu", r.cpu);
    opt("user", r.cpuUser);
    opt("system", r.cpuSystem);
    os << "cores=" << r.cores.size() << ' ';
    opt("memoryUsed", r.memoryUsed);
    os << "memoryTotal=" << r.memoryTotal << " pressure=" << rawValue(r.pressure)
       << " swapUsed=" << r.swapUsed << ' ';
    opt("down", r.down);
    opt("up", r.up);
    opt("gpu", r.gpu);
    opt("diskFree", r.diskFree);
    opt("diskTotal", r.diskTotal);
    return os;
}

// History

void SystemStatsHistory::push(std::vector<std::optional<double>>& series,
                              std::optional<double> value) {
    series.push_back(value);
    if (series.size() > static_cast<std::size_t>(capacity))
        series.erase(series.begin(), series.end() - capacity);
}

void SystemStatsHistory::append(const SystemStatsReading& reading, SystemStatsParts parts) {
    push(cpu, parts.contains(SystemStatsParts::cpu) ? reading.cpu : std::nullopt);
    push(memory,
         parts.contains(SystemStatsParts::memory) ? reading.memoryFraction() : std::nullopt);
    push(gpu, parts.contains(SystemStatsParts::gpu) ? reading.gpu : std::nullopt);
    bool network = parts.contains(SystemStatsParts::network);
    push(down, network ? reading.down : std::nullopt);
    push(up, network ? reading.up : std::nullopt);
}

void SystemStatsHistory::skip(int count) {
    if (count <= 0) return;
    if (count >= capacity) {
        for (auto* s : {&cpu, &memory, &gpu, &down, &up}) s->clear();
        return;
    }
    for (int i = 0; i < count; ++i)
        for (auto* s : {&cpu, &memory, &gpu, &down, &up}) push(*s, std::nullopt);
}

// Probe

namespace {

std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

template <class F>
void forEachLine(const std::string& text, F&& f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        f(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
    }
}

// The "avg10=" share of one line of a pressure file.
std::optional<double> avg10(std::string_view line) {
    for (auto w : words(line)) {
        if (w.substr(0, 6) != "avg10=") continue;
        std::string v(w.substr(6));
        char* end = nullptr;
        double d = std::strtod(v.c_str(), &end);
        if (end && *end == 0 && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

int pressureLevel(const fs::path& file) {
    auto text = sysfs::readText(file, 4096);
    if (!text) return 1;
    double some = 0, full = 0;
    forEachLine(*text, [&](std::string_view line) {
        if (line.substr(0, 5) == "some ") some = avg10(line).value_or(0);
        if (line.substr(0, 5) == "full ") full = avg10(line).value_or(0);
    });
    if (full >= 10 || some >= 50) return 4;
    if (some >= 10) return 2;
    return 1;
}

}  // namespace

SystemStatsProbe::SystemStatsProbe(SystemStatsRoots roots) : roots_(std::move(roots)) {}

std::optional<std::vector<std::uint32_t>> SystemStatsProbe::readTicks() const {
    auto text = sysfs::readText(roots_.proc / "stat");
    if (!text) return std::nullopt;
    std::vector<std::uint32_t> ticks;
    bool bad = false;
    forEachLine(*text, [&](std::string_view line) {
        if (bad || line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] == ' ') return;
        auto w = words(line);
        // cpuN user nice system idle iowait irq softirq ...
        if (w.size() < 8) {
            bad = true;
            return;
        }
        std::uint64_t v[7];
        for (int i = 0; i < 7; ++i) {
            auto n = parseUnsigned(w[static_cast<std::size_t>(i) + 1]);
            if (!n) {
                bad = true;
                return;
            }
            v[i] = *n;
        }
        ticks.push_back(static_cast<std::uint32_t>(v[0]));                // user
        ticks.push_back(static_cast<std::uint32_t>(v[2] + v[5] + v[6]));  // system, irq, softirq
        ticks.push_back(static_cast<std::uint32_t>(v[3] + v[4]));         // idle, iowait
        ticks.push_back(static_cast<std::uint32_t>(v[1]));                // nice
    });
    if (bad || ticks.empty()) return std::nullopt;
    return ticks;
}

std::optional<SystemStatsProbe::CPU> SystemStatsProbe::load(
    const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after) {
    if (before.size() != after.size() || after.size() % 4 != 0) return std::nullopt;
    CPU cpu;
    std::uint64_t userSum = 0, systemSum = 0, totalSum = 0;
    for (std::size_t i = 0; i < after.size(); i += 4) {
        auto d = [&](std::size_t k) -> std::uint64_t {
            return static_cast<std::uint32_t>(after[i + k] - before[i + k]);
        };
        std::uint64_t user = d(0) + d(3), system = d(1), total = user + system + d(2);
        cpu.cores.push_back(total == 0 ? 0.0 : double(user + system) / double(total));
        userSum += user;
        systemSum += system;
        totalSum += total;
    }
    if (totalSum == 0) return std::nullopt;
    cpu.user = double(userSum) / double(totalSum);
    cpu.system = double(systemSum) / double(totalSum);
    cpu.total = std::min(1.0, cpu.user + cpu.system);
    return cpu;
}

std::optional<SystemStatsProbe::CPU> SystemStatsProbe::readCPU(double now) {
    auto ticks = readTicks();
    if (!ticks) return std::nullopt;
    std::vector<std::uint32_t> old = std::move(previousTicks_);
    double oldTime = previousTicksTime_;
    previousTicks_ = std::move(*ticks);
    previousTicksTime_ = now;
    if (!(now - oldTime < 8.0)) return std::nullopt;
    return load(old, previousTicks_);
}

std::optional<SystemStatsProbe::Memory> SystemStatsProbe::readMemory() const {
    auto text = sysfs::readText(roots_.proc / "meminfo");
    if (!text) return std::nullopt;
    std::map<std::string, std::uint64_t, std::less<>> kb;
    forEachLine(*text, [&](std::string_view line) {
        auto w = words(line);
        if (w.size() < 2 || w[0].empty() || w[0].back() != ':') return;
        if (auto v = parseUnsigned(w[1])) kb[std::string(w[0].substr(0, w[0].size() - 1))] = *v;
    });
    auto get = [&](std::string_view key) -> std::optional<std::uint64_t> {
        auto it = kb.find(key);
        // A count of kB too large for its bytes to fit is no count (it would wrap).
        if (it == kb.end() || it->second > UINT64_MAX / 1024) return std::nullopt;
        return it->second * 1024;
    };
    auto total = get("MemTotal");
    auto available = get("MemAvailable");
    if (!total || !available) return std::nullopt;
    Memory m;
    m.total = *total;
    m.used = *total - std::min(*available, *total);
    m.pressure = systemStatsPressure(pressureLevel(roots_.proc / "pressure" / "memory"));
    auto swapTotal = get("SwapTotal"), swapFree = get("SwapFree");
    if (swapTotal && swapFree) m.swapUsed = *swapTotal - std::min(*swapFree, *swapTotal);
    return m;
}

std::optional<std::map<std::string, SystemStatsProbe::NetworkCount>>
SystemStatsProbe::readCounters() const {
    fs::path net = roots_.sys / "class" / "net";
    std::error_code ec;
    if (!fs::is_directory(net, ec)) return std::nullopt;
    std::map<std::string, NetworkCount> counts;
    for (const auto& name : sysfs::list(net)) {
        fs::path dir = net / name;
        auto flags = interfaceFlags(dir);
        if (!flags || (*flags & (kInterfaceLoopback | kInterfacePointToPoint))) continue;
        if (!interfaceHasLink(dir)) continue;
        if (!fs::exists(dir / "device", ec)) continue;
        fs::path stats = dir / "statistics";
        auto rx = sysfs::readInteger(stats / "rx_bytes"),
             tx = sysfs::readInteger(stats / "tx_bytes");
        auto rp = sysfs::readInteger(stats / "rx_packets"),
             tp = sysfs::readInteger(stats / "tx_packets");
        if (!rx || !tx || !rp || !tp || *rx < 0 || *tx < 0 || *rp < 0 || *tp < 0) continue;
        counts[name] = NetworkCount{std::uint64_t(*rx), std::uint64_t(*tx),
                                    std::uint64_t(*rp) + std::uint64_t(*tp), true};
    }
    return counts;
}

std::pair<double, double> SystemStatsProbe::rates(const std::map<std::string, NetworkCount>& before,
                                                  const std::map<std::string, NetworkCount>& after,
                                                  double seconds) {
    std::uint64_t received = 0, sent = 0;
    for (const auto& [name, now] : after) {
        auto it = before.find(name);
        if (it == before.end()) continue;
        const NetworkCount& old = it->second;
        if (now.wide && old.wide) {
            // 64-bit counters do not wrap: going back means a reset.
            if (now.packets < old.packets || now.received < old.received || now.sent < old.sent)
                continue;
            received += now.received - old.received;
            sent += now.sent - old.sent;
        } else {
            auto d32 = [](std::uint64_t a, std::uint64_t b) -> std::uint64_t {
                return static_cast<std::uint32_t>(static_cast<std::uint32_t>(a) -
                                                  static_cast<std::uint32_t>(b));
            };
            if (d32(now.packets, old.packets) >= 2147483647u) continue;
            received += d32(now.received, old.received);
            sent += d32(now.sent, old.sent);
        }
    }
    return {double(received) / seconds, double(sent) / seconds};
}

std::optional<std::pair<double, double>> SystemStatsProbe::readNetwork(double now) {
    auto counts = readCounters();
    if (!counts) return std::nullopt;
    double dt = now - previousNetworkTime_;
    std::map<std::string, NetworkCount> old = std::move(previousNetwork_);
    previousNetwork_ = std::move(*counts);
    previousNetworkTime_ = now;
    if (old.empty() || !(dt > 0.05 && dt < 8.0)) return std::nullopt;
    return rates(old, previousNetwork_, dt);
}

std::optional<double> SystemStatsProbe::readGPU() {
    if (!accelerators_) {
        accelerators_.emplace();
        fs::path drm = roots_.sys / "class" / "drm";
        for (const auto& name : sysfs::list(drm)) {
            if (name.rfind("card", 0) != 0 || name.find('-') != std::string::npos) continue;
            fs::path file = drm / name / "device" / "gpu_busy_percent";
            std::error_code ec;
            if (fs::exists(file, ec)) accelerators_->push_back(file);
        }
    }
    std::optional<double> best;
    for (const auto& file : *accelerators_) {
        auto v = sysfs::readInteger(file);
        if (!v) continue;
        double f = std::clamp(double(*v) / 100.0, 0.0, 1.0);
        best = best ? std::max(*best, f) : f;
    }
    return best;
}

std::optional<std::pair<std::int64_t, std::int64_t>> SystemStatsProbe::readDisk() const {
    struct statvfs s {};
    if (::statvfs(roots_.disk.c_str(), &s) != 0) return std::nullopt;
    auto total = static_cast<std::int64_t>(s.f_blocks) * static_cast<std::int64_t>(s.f_frsize);
    if (total < 1) return std::nullopt;
    auto available = static_cast<std::int64_t>(s.f_bavail) * static_cast<std::int64_t>(s.f_frsize);
    return std::pair{std::min(total, std::max<std::int64_t>(0, available)), total};
}

void SystemStatsProbe::reset() {
    previousTicks_.clear();
    previousNetwork_.clear();
    releaseAccelerators();
}

std::vector<SystemStatsCoreKind> SystemStatsProbe::coreKinds(const fs::path& sysRoot) {
    std::vector<SystemStatsCoreKind> kinds;
    auto mark = [&](const char* folder, SystemStatsCoreKind kind) {
        auto text = sysfs::readText(sysRoot / "devices" / folder / "cpus", 4096);
        if (!text) return;
        auto cpus = sysfs::parseCPUList(*text);
        if (!cpus) return;
        for (int id : *cpus) {
            if (static_cast<std::size_t>(id) >= kinds.size())
                kinds.resize(static_cast<std::size_t>(id) + 1, SystemStatsCoreKind::unknown);
            kinds[static_cast<std::size_t>(id)] = kind;
        }
    };
    mark("cpu_atom", SystemStatsCoreKind::efficiency);
    mark("cpu_core", SystemStatsCoreKind::performance);
    return kinds;
}

const std::vector<SystemStatsCoreKind>& SystemStatsProbe::coreKinds() {
    static platform::OnceValue<std::vector<SystemStatsCoreKind>> kinds;
    return kinds.get([] { return coreKinds("/sys"); });
}

std::pair<int, int> SystemStatsProbe::coreCounts() {
    const auto& kinds = coreKinds();
    auto count = [&](SystemStatsCoreKind k) {
        return static_cast<int>(std::count(kinds.begin(), kinds.end(), k));
    };
    return {count(SystemStatsCoreKind::efficiency), count(SystemStatsCoreKind::performance)};
}

bool SystemStatsProbe::gpuAvailable() {
    static platform::OnceValue<bool> available;
    return available.get([] {
        SystemStatsProbe probe;
        return probe.readGPU().has_value();
    });
}

}  // namespace orrinvel
