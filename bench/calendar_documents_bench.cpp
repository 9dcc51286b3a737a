// The calendar documents as every app reads and writes them on each change: the
// timers value decoded and encoded, its timeline, and the countdowns ordered for
// display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/calendar/shared_countdowns.h"
#include "kit/calendar/shared_timers.h"
#include "kit/calendar/timelines.h"
#include "kit/shared/shared_json.h"

namespace {

constexpr double kNow = 800000000.0;

std::string uuid(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

orrinvel::SharedTimers timers(int count) {
    orrinvel::SharedTimers value;
    for (int i = 0; i < count; ++i) {
        auto t = *orrinvel::SharedTimer::started(std::nullopt, 60.0 + i, std::nullopt, uuid(i), kNow);
        if (i % 3 == 1) t.pause(kNow + 1);
        value.timers.push_back(t);
    }
    return value;
}

void BM_TimersRoundTrip(benchmark::State& state) {
    const auto bytes = *orrinvel::shared_json::encode(timers(static_cast<int>(state.range(0))).encode());
    for (auto _ : state) {
        auto value = orrinvel::SharedTimers::decode(*orrinvel::shared_json::parse(bytes));
        benchmark::DoNotOptimize(orrinvel::shared_json::encode(value->encode()));
    }
}
BENCHMARK(BM_TimersRoundTrip)->Arg(4)->Arg(64);

void BM_TimersTimeline(benchmark::State& state) {
    const auto value = timers(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(orrinvel::moments(value, kNow, kNow + 86400, 100));
}
BENCHMARK(BM_TimersTimeline)->Arg(4)->Arg(64);

void BM_CountdownsOrdered(benchmark::State& state) {
    const auto calendar = *platform::Calendar::create("Europe/Berlin", "en_US");
    orrinvel::SharedCountdowns value;
    for (int i = 0; i < 50; ++i) {
        char day[16];
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", 2020 + i % 10, 1 + i % 12, 1 + i % 28);
        value.save({uuid(i), "T", day, i % 2 == 0, std::nullopt, std::nullopt, 0});
    }
    for (auto _ : state) benchmark::DoNotOptimize(value.ordered(kNow, calendar));
}
BENCHMARK(BM_CountdownsOrdered);

}  // namespace

BENCHMARK_MAIN();
