#include "kit/system/disk_activity.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/sysfs.h"

namespace orrinvel {

DiskCounters DiskActivityProbe::readDiskCounters(const DiskActivityRoots& roots) {
    DiskCounters counters;
    auto text = platform::sysfs::readText(roots.proc / "diskstats");
    if (!text) return counters;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        unsigned major = 0, minor = 0;
        std::string name;
        std::uint64_t reads, readsMerged, sectorsRead, readTime, writes, writesMerged,
            sectorsWritten;
        if (!(fields >> major >> minor >> name >> reads >> readsMerged >> sectorsRead >>
              readTime >> writes >> writesMerged >> sectorsWritten))
            continue;
        std::error_code ec;
        if (name.find('/') != std::string::npos ||
            !std::filesystem::exists(roots.sys / "block" / name / "device", ec))
            continue;
        counters[std::uint64_t(makedev(major, minor))] = {sectorsRead * 512, sectorsWritten * 512};
    }
    return counters;
}

std::optional<std::pair<double, double>> DiskActivityProbe::sample(double now) {
    auto counters = readDiskCounters(roots_);
    double elapsed = now - previousTime_;
    auto old = std::move(previous_);
    previous_ = std::move(counters);
    previousTime_ = now;
    if (old.empty() || !(elapsed < maxGap)) return std::nullopt;
    return DiskActivityRates::rates(old, previous_, elapsed);
}

void DiskActivityProbe::reset() {
    previous_.clear();
    previousTime_ = 0;
}

std::optional<std::pair<double, double>> DiskActivityRates::rates(const DiskCounters& from,
                                                                  const DiskCounters& to,
                                                                  double elapsed) {
    if (!(elapsed > 0.05)) return std::nullopt;
    std::uint64_t read = 0, written = 0;
    for (const auto& [id, now] : to) {
        auto before = from.find(id);
        if (before == from.end()) continue;
        if (now.read < before->second.read || now.written < before->second.written) continue;
        read += now.read - before->second.read;
        written += now.written - before->second.written;
    }
    return std::make_pair(double(read) / elapsed, double(written) / elapsed);
}

std::pair<bool, double> DiskActivityRates::total(double read, double write) {
    double total = read + write;
    return {total >= busyRate, total};
}

void DiskActivityHistory::append(std::optional<double> readRate, std::optional<double> writeRate) {
    read.push_back(readRate);
    write.push_back(writeRate);
    for (auto* series : {&read, &write})
        if (series->size() > std::size_t(capacity))
            series->erase(series->begin(), series->end() - capacity);
}

void DiskActivityHistory::appendGaps(int count) {
    if (count <= 0) return;
    if (count >= capacity) {
        read.clear();
        write.clear();
        return;
    }
    for (int i = 0; i < count; ++i) append(std::nullopt, std::nullopt);
}

double DiskActivityScale::top(const std::vector<std::vector<std::optional<double>>>& series) {
    double largest = 0;
    for (const auto& s : series)
        for (const auto& v : s)
            if (v && std::isfinite(*v)) largest = std::max(largest, *v);
    return std::max(largest, minimumTop);
}

}  // namespace orrinvel
