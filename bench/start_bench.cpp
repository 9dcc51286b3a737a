// The program's start as its demo starts it: the demo tour's set-up steps (screens,
// applications, windows) played on the simulated desktop with a picture of each, then the
// program started on them. Measured from the play's start to the program having started
// and settled; the same start without any pictures is measured beside it, in the same run.
// The first play of the process is the cold one (fonts and caches not yet loaded).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "scenario/scenario.h"

namespace kesta {
namespace {

using Clock = std::chrono::steady_clock;

// The tour's steps up to the first one that needs the program.
std::vector<ScenarioStep> tourSetUp() {
    std::ifstream file(KESTA_DEMO_TOUR);
    std::stringstream text;
    text << file.rdbuf();
    auto steps = parseScenario(text.str());
    std::vector<ScenarioStep> setUp;
    if (!steps) return setUp;
    for (const ScenarioStep& step : *steps) {
        const std::string& name = step.words[0];
        if (name != "screen" && name != "app" && name != "window" && name != "activate" &&
            name != "grant" && name != "revoke" && name != "todo-app")
            break;
        setUp.push_back(step);
    }
    return setUp;
}

// Seconds from the play's start to the program's start, or none when it did not start.
std::optional<double> playToStart(const std::vector<ScenarioStep>& steps, bool pictures,
                                  const std::filesystem::path& folder) {
    ScenarioOptions options;
    options.outputFolder = folder;
    options.pictures = pictures;
    options.preferencesFolder = folder / "preferences";
    options.resourcesFolder = std::filesystem::path(KESTA_DEMO_TOUR).parent_path();
    std::error_code error;
    std::filesystem::remove_all(options.preferencesFolder, error);
    std::filesystem::create_directories(options.preferencesFolder, error);
    std::optional<double> started;
    const auto begin = Clock::now();
    options.onStarted = [&] {
        started = std::chrono::duration<double>(Clock::now() - begin).count();
    };
    const ScenarioOutcome outcome = playScenario(steps, options);
    if (outcome.failure) return std::nullopt;
    return started;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartToSettledProgram(benchmark::State& state) {
    const std::vector<ScenarioStep> steps = tourSetUp();
    if (steps.empty()) {
        state.SkipWithError("the demo tour has no set-up steps");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kesta-start-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Standard output carries each step; it is sent away while the plays run.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    if (std::FILE* sink = std::freopen("/dev/null", "w", stdout); !sink)
        state.SkipWithError("no /dev/null");
    std::vector<double> withPictures, withoutPictures;
    std::optional<double> cold;
    for (auto _ : state) {
        const auto a = playToStart(steps, true, folder);
        const auto b = playToStart(steps, false, folder);
        if (!a || !b) {
            state.SkipWithError("the program did not start");
            break;
        }
        if (!cold) cold = *a;
        withPictures.push_back(*a);
        withoutPictures.push_back(*b);
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    state.counters["cold_start_ms"] = 1e3 * cold.value_or(0);
    state.counters["start_ms"] = 1e3 * median(withPictures);
    state.counters["start_without_pictures_ms"] = 1e3 * median(withoutPictures);
}
BENCHMARK(BM_StartToSettledProgram)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace kesta

BENCHMARK_MAIN();
