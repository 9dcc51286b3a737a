// The program's own windows on a real X server (Xvfb and openbox): the menu-bar
// panel opened to its first frame on the screen, and a hover change in it to the
// frame put and flushed. Skips without Xvfb or openbox.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/kesta_controller.h"
#include "app_model/kesta_preferences.h"
#include "app_model/stub_engine.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_test_desktop.h"
#include "ui/panel/menu_bar_controller.h"
#include "view/host.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace {

using platform::RunLoop;
namespace x11 = platform::x11;

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Xvfb, openbox and this process's X11 desktop, with the controller on the logging
// engine and the menu-bar item installed. Each window's frames are counted as the
// desktop's painter is asked for them.
class FaceWorld {
  public:
    static std::unique_ptr<FaceWorld> make(std::string* why) {
        std::unique_ptr<FaceWorld> w(new FaceWorld());
        w->x_ = x11::testing::TestDesktop::start(x11::testing::DesktopSetup{1280, 900, {}, true},
                                                 why);
        if (!w->x_) return nullptr;
        auto desktop = x11::X11Desktop::open(w->x_->display());
        if (!desktop) {
            *why = desktop.error();
            return nullptr;
        }
        w->desktop_ = *desktop;
        platform::installDesktop(w->desktop_);
        view::Application::reset();
        w->store_ = std::filesystem::temp_directory_path() /
                    ("kesta-x11-face-bench-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(w->store_);
        w->preferences_ = std::make_unique<kesta::KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.x11facebench"));
        w->controller_ = kesta::KestaController::make({.preferences = w->preferences_.get()});
        w->controller_->startController(std::make_shared<kesta::KestaStubEngine>());
        kesta::MenuBarController::shared().install(*w->controller_);
        RunLoop::main().runUntilIdle();
        // The application's painter, counted: a frame is put once the painter has drawn it.
        FaceWorld* self = w.get();
        w->desktop_->setWindowPainter([self](void* context, platform::WindowID n) {
            auto* cr = static_cast<cairo_t*>(context);
            double sx = 1, sy = 0;
            cairo_user_to_device_distance(cr, &sx, &sy);
            ++self->painted_[n];
            return view::Application::shared().paintWindow(cr, n, std::max(1.0, std::hypot(sx, sy)));
        });
        return w;
    }

    ~FaceWorld() {
        if (controller_) {
            kesta::MenuBarController::resetShared();
            controller_->stop();
            RunLoop::main().runUntilIdle();
        }
        controller_.reset();
        preferences_.reset();
        view::Application::reset();
        platform::installDesktop(nullptr);
        desktop_.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(store_, ec);
    }

    int frames(platform::WindowID w) const {
        auto it = painted_.find(w);
        return it == painted_.end() ? 0 : it->second;
    }

    // Runs the main loop until `done` or `timeout` seconds.
    bool runUntil(const std::function<bool()>& done, double timeout = 2) {
        const double deadline = now() + timeout;
        while (!done()) {
            if (now() > deadline) return false;
            RunLoop::main().runUntil(platform::mediaTime() + 0.0005);
        }
        return true;
    }

    // Opens the menu-bar panel and runs until its first frame is painted; null when
    // none came.
    view::Window* showPanel() {
        auto& menuBar = kesta::MenuBarController::shared();
        menuBar.showPanel();
        view::Window* panel = menuBar.panelWindow();
        const platform::WindowID n = panel ? panel->windowNumber() : 0;
        return n && runUntil([&] { return frames(n) > 0; }) ? panel : nullptr;
    }

    // The server has handled every request the desktop sent (its pictures put).
    void sync() {
        xcb_connection_t* c = desktop_->connection().raw();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // Pixels put on the program's windows so far.
    std::uint64_t pixelsPut() const { return desktop_->ownWindows().pixelsPut(); }

    // Lets the window's animations run out.
    void settle(double seconds) { RunLoop::main().runUntil(platform::mediaTime() + seconds); }

  private:
    FaceWorld() = default;
    std::unique_ptr<x11::testing::TestDesktop> x_;
    std::shared_ptr<x11::X11Desktop> desktop_;
    std::filesystem::path store_;
    std::unique_ptr<kesta::KestaPreferences> preferences_;
    std::shared_ptr<kesta::KestaController> controller_;
    std::map<platform::WindowID, int> painted_;
};

std::unique_ptr<FaceWorld> world(benchmark::State& state) {
    platform::VirtualClock::uninstall();
    std::string why;
    auto w = FaceWorld::make(&why);
    if (!w) state.SkipWithError(("no X11 desktop: " + why).c_str());
    return w;
}

// From the click's call to open the panel to its first frame painted, put on its X
// window and handled by the server.
void BM_X11PanelOpenToFirstFrame(benchmark::State& state) {
    auto w = world(state);
    if (!w) return;
    auto& menuBar = kesta::MenuBarController::shared();
    std::vector<double> took;
    for (auto _ : state) {
        const double start = now();
        if (!w->showPanel()) {
            state.SkipWithError("the panel never showed a frame");
            return;
        }
        w->sync();
        took.push_back(now() - start);
        state.PauseTiming();
        menuBar.closePanel();
        w->settle(0.3);
        state.ResumeTiming();
    }
    state.counters["open_first_frame_median_ms"] = 1000 * percentile(took, 0.5);
    state.counters["open_first_frame_max_ms"] = 1000 * percentile(took, 1.0);
}
BENCHMARK(BM_X11PanelOpenToFirstFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

// The pointer moving from one tile to the next: from the move to the next frame of
// the panel put and handled by the server. The hover's transitions run out between
// moves, untimed.
void BM_X11PanelHoverToFrame(benchmark::State& state) {
    auto w = world(state);
    if (!w) return;
    view::Window* panel = w->showPanel();
    if (!panel) {
        state.SkipWithError("the panel never showed a frame");
        return;
    }
    const platform::WindowID n = panel->windowNumber();
    w->settle(1.0);
    const view::Element* a = panel->host().find("tile.leftHalf");
    const view::Element* b = panel->host().find("tile.rightHalf");
    if (!a || !b) {
        state.SkipWithError("no tiles");
        return;
    }
    const view::Point pa{a->frame.midX(), a->frame.midY()}, pb{b->frame.midX(), b->frame.midY()};
    std::vector<double> took, put;
    bool onA = false;
    for (auto _ : state) {
        onA = !onA;
        const int before = w->frames(n);
        const std::uint64_t putBefore = w->pixelsPut();
        const double start = now();
        panel->handlePointer({.kind = view::PointerEvent::Kind::move, .location = onA ? pa : pb});
        if (!w->runUntil([&] { return w->frames(n) > before; })) {
            state.SkipWithError("a hover change drew no frame");
            return;
        }
        w->sync();
        took.push_back(now() - start);
        put.push_back(static_cast<double>(w->pixelsPut() - putBefore));
        state.PauseTiming();
        w->settle(0.3);
        state.ResumeTiming();
    }
    state.counters["hover_frame_median_ms"] = 1000 * percentile(took, 0.5);
    state.counters["hover_frame_max_ms"] = 1000 * percentile(took, 1.0);
    state.counters["hover_frame_pixels_put_median"] = percentile(put, 0.5);
}
BENCHMARK(BM_X11PanelHoverToFrame)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
