// The welcome kit's costs: one follow tick of the System Settings guide over a
// window list of 200 windows of 20 applications, and one frame of a welcome
// window's glide to a taller step of 40 views.
#include <benchmark/benchmark.h>

#include <string>

#include "kit/house/palette.h"
#include "kit/house/settings_guide.h"
#include "kit/house/welcome_motion.h"
#include "kit/house/welcome_resizer.h"
#include "kit/house/welcome_stage.h"
#include "kit/house/welcome_steps.h"
#include "kit/house/welcome_window.h"
#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace {

using namespace view;
using platform::sim::SimDesktop;

void BM_GuideFollowTick(benchmark::State& state) {
    auto desktop = SimDesktop::reset();
    Application::reset();
    desktop->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 876}});
    pid_t settings = 0;
    for (int a = 0; a < 20; ++a) {
        std::string id = a == 0 ? house::SystemSettingsGuide::settingsBundleIdentifier : "com.example.app" + std::to_string(a);
        pid_t pid = desktop->launch({.bundleIdentifier = id, .localizedName = "App " + std::to_string(a)});
        if (a == 0) settings = pid;
        for (int w = 0; w < 10; ++w)
            desktop->addWindow({.pid = pid, .bounds = {20.0 * w, 40.0 + 10 * a, 400.0 + 20 * w, 300.0 + 10 * w}});
    }
    desktop->activate(settings);
    auto guide = house::SystemSettingsGuide::make();
    guide->showGuidePanel("Orrinvel Kesta", "Turn on Orrinvel Kesta", "Switch it on.", "Orrinvel Kesta is on");
    guide->followSettingsWindow();
    for (auto _ : state) guide->followSettingsWindow();
    guide->close();
    state.counters["windows"] = 200;
}
BENCHMARK(BM_GuideFollowTick)->Unit(benchmark::kMicrosecond);

View fortyViewStep() {
    std::vector<View> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(house::HouseFeatureRow(house::House::accent(), "Feature " + std::to_string(i),
                                              "What it does, on one line", "keyboard"));
    return VStack(VStackOptions{.spacing = 6, .alignment = HAlign::leading},
                  house::HouseStepTitle("A step of forty views"), VStack(VStackOptions{.spacing = 6}, rows))
        .padding(24);
}

void BM_WelcomeGlideFrame(benchmark::State& state) {
    platform::VirtualClock::install();
    auto desktop = SimDesktop::reset();
    Application::reset();
    desktop->addScreen({.frame = {0, 0, 1470, 956}, .visibleFrame = {0, 76, 1470, 843}});
    auto window = std::make_shared<house::HouseWelcomeWindow>("Welcome");
    auto stage = std::make_shared<house::HouseWelcomeStage>(fortyViewStep());
    window->setContentView(stage);
    window->setFrame({519, 251, 432, 560});
    window->orderFront();
    auto resizer = house::HouseWelcomeResizer::make(window, {});
    resizer->reducesMotion = [] { return false; };
    bool taller = true;
    double elapsed = 0;
    for (auto _ : state) {
        if (elapsed == 0) {
            state.PauseTiming();
            resizer->move(true, taller ? Rect{519, 111, 432, 700} : Rect{519, 251, 432, 560});
            taller = !taller;
            state.ResumeTiming();
        }
        // One display-link frame: the window moves and its content is drawn.
        platform::RunLoop::main().advance(1.0 / 60);
        CairoSurface s = window->render(2);
        benchmark::DoNotOptimize(s.get());
        elapsed += 1.0 / 60;
        if (elapsed > house::HouseWelcomeMotion::resizeDuration + 0.05) elapsed = 0;
    }
    resizer->stop();
}
BENCHMARK(BM_WelcomeGlideFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
