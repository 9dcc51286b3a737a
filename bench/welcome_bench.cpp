// The welcome kit's costs: one follow tick of the System Settings guide over a
// window list of 200 windows of 20 applications, and one frame of a welcome
// window's glide to a taller step of 40 views. The welcome flow's costs: a step
// change (Continue: the new page built, measured, laid out and its first frame
// drawn), one frame of the transition between two pages, and one frame of the
// welcome window's glide to a page of another size.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>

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
#include "app/kesta_controller.h"
#include "app/mac_tiling_test_support.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/desktop_picture.h"
#include "platform/test_support.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_root.h"
#include "ui/welcome/welcome_window_controller.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/render/kept_layer.h"
#include "view/windows/application.h"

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


// A 1920 × 1200 desktop picture, so the pages' screen miniatures draw a real image.
void useDesktopPicture() {
    static const std::filesystem::path file = [] {
        auto file = std::filesystem::temp_directory_path() / "kesta-welcome-bench-desktop.png";
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1200);
        cairo_t* cr = cairo_create(s);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 1920, 1200);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.2, 0.4, 0.8);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.9, 0.5, 0.6);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, file.c_str());
        cairo_surface_destroy(s);
        return file;
    }();
    platform::DesktopPictures::setMainScreenImageURL("file://" + file.string());
}

// The welcome flow over a started controller, its root in a host of the window's size.
struct WelcomeFlow {
    platform::testing_support::TemporaryFolder folder;
    std::unique_ptr<kesta::KestaPreferences> preferences;
    std::shared_ptr<kesta::testing_support::MemoryTilingStore> store =
        std::make_shared<kesta::testing_support::MemoryTilingStore>();
    std::unique_ptr<kesta::KestaMacTiling> tiling;
    std::shared_ptr<kesta::KestaController> controller;
    std::shared_ptr<kesta::KestaWelcome> welcome;
    ViewHost host;
    Size size{620, 720};

    WelcomeFlow() {
        platform::VirtualClock::install();
        auto desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1470, 956}, .visibleFrame = {0, 76, 1470, 843}, .maximumFramesPerSecond = 120});
        useDesktopPicture();
        platform::Defaults::setStoreFolder(folder.path());
        const std::string domain = "app.quennorbask.kesta.welcomebench";
        preferences = std::make_unique<kesta::KestaPreferences>(
            *platform::Defaults::domain(domain), platform::LoginItem(domain, "", folder.path() / "autostart"));
        tiling = std::make_unique<kesta::KestaMacTiling>(kesta::KestaMacTiling::Options{
            .store = store, .appDefaults = *platform::Defaults::domain(domain), .isLiveCopy = [](pid_t) { return false; }});
        controller = kesta::KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        controller->startController(std::make_shared<kesta::KestaStubEngine>());
        welcome = kesta::KestaWelcome::make({.controller = controller.get(), .macTiling = tiling.get()});
        welcome->startWelcome();
        host.setRoot(kesta::KestaWelcomeRoot(*welcome, [](Size) {}));
        host.layout(size);
        settle();
    }
    ~WelcomeFlow() {
        controller->stop();
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    void settle() {
        platform::RunLoop::main().runUntilIdle();
        host.layout(size);
    }
    // Hello and access by turns: Continue, then Back.
    void change() {
        if (welcome->step.get() == kesta::KestaWelcomeStep::hello) welcome->continueStep();
        else welcome->backStep();
        settle();
    }
};

void BM_WelcomeStepChange(benchmark::State& state) {
    setAnimationsEnabled(false);
    WelcomeFlow flow;
    for (auto _ : state) {
        flow.change();
        CairoSurface s = flow.host.render(flow.size, 2);
        benchmark::DoNotOptimize(s.get());
    }
    setAnimationsEnabled(true);
}
BENCHMARK(BM_WelcomeStepChange)->Unit(benchmark::kMicrosecond);

void BM_WelcomeTransitionFrame(benchmark::State& state) {
    setAnimationsEnabled(true);
    WelcomeFlow flow;
    for (auto _ : state) {
        if (!flow.host.isAnimating()) {
            state.PauseTiming();
            flow.change();
            state.ResumeTiming();
        }
        // One display-link frame: both pages move and fade, and are drawn.
        platform::RunLoop::main().advance(1.0 / 120);
        CairoSurface s = flow.host.render(flow.size, 2);
        benchmark::DoNotOptimize(s.get());
    }
}
BENCHMARK(BM_WelcomeTransitionFrame)->Unit(benchmark::kMicrosecond);

// One frame of the welcome window's glide to a page of another size: the window
// moves on the display link and draws its page, card and outline.
void BM_WelcomeWindowRefitFrame(benchmark::State& state) {
    setAnimationsEnabled(true);
    WelcomeFlow flow;
    view::Application::reset();
    auto windows = kesta::KestaWelcomeWindowController::make(flow.welcome, {});
    flow.welcome->setWindowHost(windows);
    windows->showWelcomeWindow();
    windows->contentSizeChanged({560, 540});
    platform::RunLoop::main().advance(0.5);
    const auto window = windows->window();
    bool taller = true;
    const std::uint64_t layers = view::keptLayersDrawn();
    for (auto _ : state) {
        if (!windows->mover()->isMoving()) {
            state.PauseTiming();
            windows->contentSizeChanged(taller ? Size{580, 640} : Size{560, 540});
            taller = !taller;
            platform::RunLoop::main().runUntilIdle();
            state.ResumeTiming();
        }
        platform::RunLoop::main().advance(1.0 / 120);
        CairoSurface s = window->render(2);
        benchmark::DoNotOptimize(s.get());
    }
    // Pieces of frames composited from the page's kept pixels, per frame.
    state.counters["kept layers"] = benchmark::Counter(static_cast<double>(view::keptLayersDrawn() - layers),
                                                       benchmark::Counter::kAvgIterations);
    windows->closeWindow();
    platform::RunLoop::main().advance(0.5);
}
BENCHMARK(BM_WelcomeWindowRefitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
