#pragma once
// How fast the disks are read and written: cumulative byte counters of every physical
// disk, turned into read and write rates (bytes per second, summed over the disks) by
// two successive samples; a rolling history for a graph and the top of its scale.
//
// On Linux the counters are proc/diskstats of the whole physical disks: a disk whose
// sys/block/<name> has a `device` link (partitions, loop and mapper devices are left
// out, so nothing counts twice); its id is its dev_t; bytes = sectors × 512. The caller
// passes its own clock; a probe is not thread-safe.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orrinvel {

struct DiskActivityCounts {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    friend bool operator==(const DiskActivityCounts&, const DiskActivityCounts&) = default;
};

using DiskCounters = std::map<std::uint64_t, DiskActivityCounts>;

struct DiskActivityRoots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
};

class DiskActivityProbe {
  public:
    static constexpr double maxGap = 8;

    explicit DiskActivityProbe(DiskActivityRoots roots = {}) : roots_(std::move(roots)) {}

    // (read, write) bytes per second since the previous sample; none for the first
    // sample and for one 8 s or more after the previous.
    std::optional<std::pair<double, double>> sample(double now);
    void reset();

    static DiskCounters readDiskCounters(const DiskActivityRoots& roots = {});

  private:
    DiskActivityRoots roots_;
    DiskCounters previous_;
    double previousTime_ = 0;
};

struct DiskActivityRates {
    static constexpr double busyRate = 500000;
    // None when `elapsed` is not above 0.05 s; a disk whose counters went back counts
    // nothing; with no common disk (0, 0).
    static std::optional<std::pair<double, double>> rates(const DiskCounters& from,
                                                          const DiskCounters& to, double elapsed);
    // (busy, total): busy from 500,000 bytes per second.
    static std::pair<bool, double> total(double read, double write);
};

struct DiskActivityHistory {
    explicit DiskActivityHistory(int capacity = 60) : capacity(capacity < 2 ? 2 : capacity) {}

    int capacity;
    std::vector<std::optional<double>> read, write;

    void append(std::optional<double> readRate, std::optional<double> writeRate);
    void appendGaps(int count);

    friend bool operator==(const DiskActivityHistory&, const DiskActivityHistory&) = default;
};

struct DiskActivityScale {
    static constexpr double minimumTop = 1000000;
    static double top(const std::vector<std::vector<std::optional<double>>>& series);
};

}  // namespace orrinvel
