#pragma once
// The machine's own counters: processor load (total, user, system, per core),
// memory use with its pressure grade and swap, network throughput, the graphics
// processor's utilisation and the start-up volume's free space, plus which
// logical processors are efficiency or performance cores.
//
// On Linux the probe reads, under its roots (default "/proc", "/sys" and "/"):
// - processor ticks from proc/stat, per processor four counters taken as their
//   low 32 bits, so a counter that passes 2^32 between reads still gives a small
//   positive difference: user, system (system + irq + softirq), idle
//   (idle + iowait) and nice;
// - memory from proc/meminfo: total = MemTotal, used = MemTotal − MemAvailable,
//   swap used = SwapTotal − SwapFree;
// - the pressure level from proc/pressure/memory: 4 when the "full" avg10 share is
//   at least 10 % or the "some" avg10 share at least 50 %, 2 when the "some" avg10
//   share is at least 10 %, else 1 (a missing file reads as 1);
// - network counters from sys/class/net/<if>/statistics of interfaces that are
//   neither loopback nor point-to-point, up with a link (IFF_UP, `operstate` and
//   `carrier`: the sysfs flags never show IFF_RUNNING) and have a `device` link (a
//   physical interface, wired or Wi-Fi). These counters are 64-bit;
// - the graphics processor from sys/class/drm/card*/device/gpu_busy_percent;
// - the disk from statvfs of the disk root, free = f_bavail blocks;
// - core kinds from sys/devices/cpu_core/cpus (performance) and
//   sys/devices/cpu_atom/cpus (efficiency).
//
// A probe keeps the previous counters, so load and rates are differences between
// two reads. It is not thread-safe: one thread or serial queue at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orrinvel {

// Which counters to read; a set of bits.
struct SystemStatsParts {
    int rawValue = 0;

    static const SystemStatsParts cpu, memory, network, gpu, disk, all;

    constexpr bool contains(SystemStatsParts other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr SystemStatsParts operator|(SystemStatsParts o) const {
        return {rawValue | o.rawValue};
    }
    constexpr SystemStatsParts operator&(SystemStatsParts o) const {
        return {rawValue & o.rawValue};
    }
    constexpr SystemStatsParts subtracting(SystemStatsParts o) const {
        return {rawValue & ~o.rawValue};
    }
    friend constexpr bool operator==(SystemStatsParts, SystemStatsParts) = default;
};
inline constexpr SystemStatsParts SystemStatsParts::cpu{1}, SystemStatsParts::memory{2},
    SystemStatsParts::network{4}, SystemStatsParts::gpu{8}, SystemStatsParts::disk{16},
    SystemStatsParts::all{31};

enum class SystemStatsPressure { normal, warning, critical };
// The grade of a kernel pressure level: above 3 critical, above 1 warning.
SystemStatsPressure systemStatsPressure(int level);
std::string_view rawValue(SystemStatsPressure p);
std::optional<SystemStatsPressure> systemStatsPressure(std::string_view raw);

enum class SystemStatsCoreKind { efficiency, performance, unknown };

struct SystemStatsReading {
    std::optional<double> cpu;
    std::optional<double> cpuUser;
    std::optional<double> cpuSystem;
    std::vector<double> cores;
    std::optional<std::uint64_t> memoryUsed;
    std::uint64_t memoryTotal = 0;
    SystemStatsPressure pressure = SystemStatsPressure::normal;
    std::uint64_t swapUsed = 0;
    std::optional<double> down;
    std::optional<double> up;
    std::optional<double> gpu;
    std::optional<std::int64_t> diskFree;
    std::optional<std::int64_t> diskTotal;

    // Every optional absent, memoryTotal the physical memory.
    static SystemStatsReading makeDefault();

    std::optional<double> memoryFraction() const;
    std::optional<double> diskUsedFraction() const;

    friend bool operator==(const SystemStatsReading&, const SystemStatsReading&) = default;
};
std::ostream& operator<<(std::ostream& os, const SystemStatsReading& r);

// Rolling series for charts, oldest first; an absent entry is a moment without a value.
struct SystemStatsHistory {
    static constexpr int defaultCapacity = 60;

    SystemStatsHistory() : SystemStatsHistory(defaultCapacity) {}
    explicit SystemStatsHistory(int capacity) : capacity(capacity < 2 ? 2 : capacity) {}

    int capacity;
    std::vector<std::optional<double>> cpu, memory, gpu, down, up;

    void append(const SystemStatsReading& reading, SystemStatsParts parts);
    void skip(int count);

    friend bool operator==(const SystemStatsHistory&, const SystemStatsHistory&) = default;

  private:
    void push(std::vector<std::optional<double>>& series, std::optional<double> value);
};

struct SystemStatsRoots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
    std::filesystem::path disk = "/";
};

class SystemStatsProbe {
  public:
    // One interface's counters. `wide` counters are 64-bit (a decrease means the
    // counter was reset); narrow ones are 32-bit and wrap.
    struct NetworkCount {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        std::uint64_t packets = 0;
        bool wide = true;
        friend bool operator==(const NetworkCount&, const NetworkCount&) = default;
    };
    struct Memory {
        std::uint64_t used = 0;
        std::uint64_t total = 0;
        SystemStatsPressure pressure = SystemStatsPressure::normal;
        std::uint64_t swapUsed = 0;
        friend bool operator==(const Memory&, const Memory&) = default;
    };
    struct CPU {
        double total = 0;
        double user = 0;
        double system = 0;
        std::vector<double> cores;
        friend bool operator==(const CPU&, const CPU&) = default;
    };

    explicit SystemStatsProbe(SystemStatsRoots roots = {});

    // `now` is the caller's clock in seconds (the sampler passes the uptime).
    std::optional<CPU> readCPU(double now);
    std::optional<Memory> readMemory() const;
    std::optional<std::pair<double, double>> readNetwork(double now);
    std::optional<double> readGPU();
    std::optional<std::pair<std::int64_t, std::int64_t>> readDisk() const;

    // Forgets the processor and network baselines and the graphics devices.
    void reset();
    void releaseAccelerators() { accelerators_.reset(); }

    // One entry per logical processor id; empty when the kernel does not say.
    static const std::vector<SystemStatsCoreKind>& coreKinds();
    static std::vector<SystemStatsCoreKind> coreKinds(const std::filesystem::path& sysRoot);
    static std::pair<int, int> coreCounts();
    static bool gpuAvailable();

    // The load of two tick lists (four counters per processor: user, system, idle,
    // nice, 32-bit wrapping); none when their sizes differ or nothing ticked.
    static std::optional<CPU> load(const std::vector<std::uint32_t>& before,
                                   const std::vector<std::uint32_t>& after);
    // Bytes per second received and sent over `seconds` across the interfaces both
    // reads know; an interface whose counters went back is left out.
    static std::pair<double, double> rates(const std::map<std::string, NetworkCount>& before,
                                           const std::map<std::string, NetworkCount>& after,
                                           double seconds);

    const SystemStatsRoots& roots() const { return roots_; }

  private:
    std::optional<std::vector<std::uint32_t>> readTicks() const;
    std::optional<std::map<std::string, NetworkCount>> readCounters() const;

    SystemStatsRoots roots_;
    std::vector<std::uint32_t> previousTicks_;
    double previousTicksTime_ = 0;
    std::map<std::string, NetworkCount> previousNetwork_;
    double previousNetworkTime_ = 0;
    std::optional<std::vector<std::filesystem::path>> accelerators_;
};

}  // namespace orrinvel
