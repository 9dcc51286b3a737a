// Screen time over a large activity database, and one steady-state sample of the top
// apps on this machine's real /proc.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <string>

#include "kit/system/mac_screen_time.h"
#include "kit/system/top_apps.h"
#include "platform/clock.h"

namespace {

using orrinvel::MacScreenTime;

// 200,000 usage rows of 40 apps over the last four weeks.
std::filesystem::path makeDatabase() {
    char pattern[] = "/tmp/kesta-bench-XXXXXX";
    std::filesystem::path folder = ::mkdtemp(pattern);
    auto path = folder / "knowledgeC.db";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const double now = platform::wallTime();
    std::string sql =
        "CREATE TABLE ZOBJECT (Z_PK INTEGER PRIMARY KEY, ZSTREAMNAME TEXT, ZVALUESTRING TEXT, "
        "ZSTARTDATE REAL, ZENDDATE REAL, ZSOURCE INTEGER);"
        "CREATE TABLE ZSOURCE (Z_PK INTEGER PRIMARY KEY, ZDEVICEID TEXT);"
        "INSERT INTO ZSOURCE VALUES (1, NULL);"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
        "INSERT INTO ZOBJECT (ZSTREAMNAME, ZVALUESTRING, ZSTARTDATE, ZENDDATE, ZSOURCE) "
        "SELECT '/app/usage', 'com.example.app' || (i % 40), " +
        std::to_string(now) + " - 27 * 86400 + i * 11.5, " + std::to_string(now) +
        " - 27 * 86400 + i * 11.5 + 30, 1 FROM n;";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void BM_RecentDays28(benchmark::State& state) {
    auto path = makeDatabase();
    MacScreenTime::setDatabaseURL(path);
    for (auto _ : state) {
        MacScreenTime::clearCache();
        std::promise<std::size_t> done;
        MacScreenTime::recentDays(28, [&](auto days) { done.set_value(days ? days->size() : 0); });
        benchmark::DoNotOptimize(done.get_future().get());
    }
    std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_RecentDays28)->Unit(benchmark::kMillisecond);

void BM_TopAppsSteadySample(benchmark::State& state) {
    orrinvel::TopAppsProbe probe;
    probe.sampleTopApps({}, {});
    int processes = 0;
    for (auto _ : state) processes = probe.sampleTopApps({}, {}).processCount;
    state.counters["processes"] = processes;
}
BENCHMARK(BM_TopAppsSteadySample)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
