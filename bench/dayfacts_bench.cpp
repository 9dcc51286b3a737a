// Sun and moon days for every catalogue city on one date, and the city search as a name is
// typed letter by letter.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kit/dayfacts/lunar_calculator.h"
#include "kit/dayfacts/solar_calculator.h"
#include "kit/dayfacts/world_cities.h"

namespace {

struct Place {
    platform::Calendar calendar;
    double latitude, longitude;
};

const std::vector<Place>& places() {
    static const std::vector<Place> list = [] {
        std::vector<Place> out;
        for (const orrinvel::WorldCity& city : orrinvel::WorldCities::all())
            out.push_back({city.timeZone(), city.latitude, city.longitude});
        return out;
    }();
    return list;
}

// 2024-06-21 12:00 UTC.
constexpr double kInstant = 740664000.0;

void BM_SolarDayAllCities(benchmark::State& state) {
    for (auto _ : state)
        for (const Place& p : places())
            benchmark::DoNotOptimize(
                orrinvel::SolarCalculator::solarDay(kInstant, p.calendar, p.latitude, p.longitude));
    state.SetItemsProcessed(state.iterations() * std::int64_t(places().size()));
}
BENCHMARK(BM_SolarDayAllCities)->Unit(benchmark::kMicrosecond);

void BM_LunarDayAllCities(benchmark::State& state) {
    for (auto _ : state)
        for (const Place& p : places())
            benchmark::DoNotOptimize(
                orrinvel::LunarCalculator::lunarDay(kInstant, p.calendar, p.latitude, p.longitude));
    state.SetItemsProcessed(state.iterations() * std::int64_t(places().size()));
}
BENCHMARK(BM_LunarDayAllCities)->Unit(benchmark::kMicrosecond);

void BM_SearchTypedPrefixes(benchmark::State& state) {
    const std::vector<std::string> names = {
        "London",     "São Paulo", "Tokyo",    "New York",         "Reykjavík",
        "Düsseldorf", "Xi’an",     "Victoria", "Ho Chi Minh City", "Thiruvananthapuram"};
    std::vector<std::string> prefixes;
    for (const std::string& name : names)
        for (std::size_t n = 1; n <= name.size(); ++n)
            if (n == name.size() || (static_cast<unsigned char>(name[n]) & 0xC0) != 0x80)
                prefixes.push_back(name.substr(0, n));
    orrinvel::WorldCities::search("warm up");
    for (auto _ : state)
        for (const std::string& prefix : prefixes)
            benchmark::DoNotOptimize(orrinvel::WorldCities::search(prefix));
    state.SetItemsProcessed(state.iterations() * std::int64_t(prefixes.size()));
}
BENCHMARK(BM_SearchTypedPrefixes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
