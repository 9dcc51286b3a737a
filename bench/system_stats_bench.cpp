// One sample of the system counters on this machine's real /proc and /sys: all five
// parts together, and each part alone. The sampler's shortest interval is 0.5 s.
#include <benchmark/benchmark.h>

#include "kit/system/mac_sensors.h"
#include "kit/system/system_stats.h"

namespace {

using orrinvel::SystemStatsProbe;

double now = 0;

void BM_SampleAllParts(benchmark::State& state) {
    SystemStatsProbe probe;
    for (auto _ : state) {
        now += 1;
        benchmark::DoNotOptimize(probe.readCPU(now));
        benchmark::DoNotOptimize(probe.readMemory());
        benchmark::DoNotOptimize(probe.readNetwork(now));
        benchmark::DoNotOptimize(probe.readGPU());
        benchmark::DoNotOptimize(probe.readDisk());
    }
}
BENCHMARK(BM_SampleAllParts)->Unit(benchmark::kMicrosecond);

void BM_CPU(benchmark::State& state) {
    SystemStatsProbe probe;
    for (auto _ : state) benchmark::DoNotOptimize(probe.readCPU(now += 1));
}
BENCHMARK(BM_CPU)->Unit(benchmark::kMicrosecond);

void BM_Memory(benchmark::State& state) {
    SystemStatsProbe probe;
    for (auto _ : state) benchmark::DoNotOptimize(probe.readMemory());
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMicrosecond);

void BM_Network(benchmark::State& state) {
    SystemStatsProbe probe;
    for (auto _ : state) benchmark::DoNotOptimize(probe.readNetwork(now += 1));
}
BENCHMARK(BM_Network)->Unit(benchmark::kMicrosecond);

void BM_GPU(benchmark::State& state) {
    SystemStatsProbe probe;
    for (auto _ : state) benchmark::DoNotOptimize(probe.readGPU());
}
BENCHMARK(BM_GPU)->Unit(benchmark::kMicrosecond);

void BM_Disk(benchmark::State& state) {
    SystemStatsProbe probe;
    for (auto _ : state) benchmark::DoNotOptimize(probe.readDisk());
}
BENCHMARK(BM_Disk)->Unit(benchmark::kMicrosecond);

// A sensors reading on hwmon, after the first choice of sources.
void BM_SensorsRead(benchmark::State& state) {
    orrinvel::MacSensorsReader reader(orrinvel::MacChip::current());
    reader.read(0);
    for (auto _ : state) benchmark::DoNotOptimize(reader.read(1));
}
BENCHMARK(BM_SensorsRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
