// One shortcut press on the X11 desktop (Xvfb and openbox) beside the same press on the
// simulated desktop, in one binary, both on the real clock with a glide: how long from the
// key press to the first window write on X11 (the window manager's first answer, seen from
// a connection of its own), against the 60 Hz refresh interval, and the main thread's
// processor time per press on each desktop, with their ratio.
//
// Skips when Xvfb or openbox cannot be started.

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/snap_engine_assembly.h"
#include "app_model/displays.h"
#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_test_desktop.h"
#include "press_timing.h"

namespace kesta {
namespace {

using bench::mean;
using bench::percentile;
using platform::RunLoop;
namespace x11 = platform::x11;

constexpr int kRate = 60;  // Xvfb's mode has no timings: the back-end takes 60 Hz
constexpr double kFrame = 1.0 / kRate;
constexpr int kApplications = 3;

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The engine on whichever desktop is installed, its presses and the main thread's time.
class World {
  public:
    virtual ~World() = default;

    struct Press {
        double engineCPU = 0;  // main-thread processor seconds inside the main loop's work
        long loopCalls = 0;
        std::optional<double> firstWrite;  // seconds from the key press
    };

    Press press(WindowAction action, double phase) {
        waitUntilPhase(phase);
        const auto before = bench::lastMove(*engine_);
        timer_.reset();
        const double pressedAt = now();
        pressKeys(action);
        timer_.runUntilFinished(*engine_, before, now, pressedAt + 4);
        Press p;
        p.engineCPU = timer_.cpu();
        p.loopCalls = timer_.calls();
        if (auto at = firstWriteAfter(pressedAt)) p.firstWrite = *at - pressedAt;
        return p;
    }

    // The processor time of `calls` idle main-loop calls: the floor under the engine's share.
    // Only the loop's own calls: a glide's slices end in waits of every kind, woken by its
    // ticks or run out, alike on both desktops, so the ratio holds them on both sides.
    double idleLoopCPU(long calls) { return timer_.idleLoopCPU(calls, false); }

  protected:
    void startEngine(const std::string& name) {
        store_ = std::filesystem::temp_directory_path() /
                 ("kesta-" + name + "-bench-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(store_);
        preferences_ = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta." + name + "bench"));
        preferences_->setAnimates(true);
        engine_ = makeSnapEngine(*preferences_);
        engine_->startEngine(currentDisplays(), *preferences_);
        engine_->setActive(true, std::nullopt);
        RunLoop::main().runUntil(platform::mediaTime() + 0.2);
    }

    void stopEngine() {
        if (!engine_) return;
        engine_->stop();
        for (const auto& [pid, connection] : engine_->connections())
            connection->joinConnectionThread();
        RunLoop::main().runUntilIdle();
        engine_.reset();
        RunLoop::main().runUntilIdle();
        preferences_.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(store_, ec);
    }

    virtual void pressKeys(WindowAction action) = 0;
    virtual std::optional<double> firstWriteAfter(double pressedAt) = 0;

    std::unique_ptr<KestaPreferences> preferences_;
    std::shared_ptr<KestaSnapEngine> engine_;

  private:
    void waitUntilPhase(double phase) {
        RunLoop::main().runUntil(bench::nextAtPhase(platform::mediaTime(), phase, kFrame));
    }

    std::filesystem::path store_;
    bench::LoopTimer timer_;
};

// The simulated desktop with the X11 one's screen and as many applications.
class SimulatedWorld final : public World {
  public:
    SimulatedWorld() {
        desktop_ = platform::sim::SimDesktop::reset();
        platform::installDesktop(desktop_);
        desktop_->addScreen({.name = "screen",
                             .frame = {0, 0, 1280, 900},
                             .visibleFrame = {0, 0, 1280, 900},
                             .maximumFramesPerSecond = kRate});
        for (int a = kApplications - 1; a >= 0; --a) {
            const std::string name = "App" + std::to_string(a);
            const pid_t pid = desktop_->launch(
                {.bundleIdentifier = "com.example." + name, .localizedName = name});
            platform::sim::SimWindow window;
            window.pid = pid;
            window.bounds = {300, 200, 402, 325};
            window.title = "Untitled";
            window_ = desktop_->addWindow(window);
            desktop_->raiseWindow(window_);
            desktop_->activate(pid);
        }
        startEngine("x11sim");
    }
    ~SimulatedWorld() override {
        stopEngine();
        platform::installDesktop(nullptr);
    }

  private:
    void pressKeys(WindowAction action) override {
        desktop_->clearAXMessages();
        const auto keys = preferences_->actionShortcut(action);
        desktop_->pressKey(
            static_cast<std::uint16_t>(keys->key.rawValue),
            platform::EventModifierFlags::control | platform::EventModifierFlags::option);
    }
    std::optional<double> firstWriteAfter(double) override { return std::nullopt; }

    std::shared_ptr<platform::sim::SimDesktop> desktop_;
    platform::WindowID window_ = 0;
};

// Xvfb and openbox with a client window of each application, the last in front, and a
// watcher that notes when the window manager tells that window's changes.
class X11World final : public World {
  public:
    static std::unique_ptr<X11World> make(std::string* why) {
        std::unique_ptr<X11World> w(new X11World());
        w->x_ =
            x11::testing::TestDesktop::start(x11::testing::DesktopSetup{1280, 900, {}, true}, why);
        if (!w->x_) return nullptr;
        for (int a = 0; a < kApplications; ++a) {
            x11::testing::ClientSetup setup;
            setup.title = "Untitled";
            setup.className = "KestaBench" + std::to_string(a);
            setup.geometry = {300, 200, 400, 300};
            auto client = w->x_->launch(setup);
            if (!client) {
                *why = "a client did not come up";
                return nullptr;
            }
            w->clients_.push_back(std::move(client));
        }
        xcb_connection_t* input = w->x_->connection().raw();
        w->keys_ = {x11::testing::keycodeFor(input, XKB_KEY_Control_L),
                    x11::testing::keycodeFor(input, XKB_KEY_Alt_L),
                    x11::testing::keycodeFor(input, XKB_KEY_Left),
                    x11::testing::keycodeFor(input, XKB_KEY_Right)};
        if (!w->keys_.control || !w->keys_.alt || !w->keys_.left || !w->keys_.right) {
            *why = "the keyboard has no key for a shortcut's key";
            return nullptr;
        }
        const xcb_window_t front = w->clients_.back()->window();
        if (!w->x_->waitUntil([&] { return x11::activeClient(w->x_->connection()) == front; })) {
            *why = "the last client is not in front";
            return nullptr;
        }
        auto desktop = x11::X11Desktop::open(w->x_->display());
        if (!desktop) {
            *why = desktop.error();
            return nullptr;
        }
        w->desktop_ = *desktop;
        platform::installDesktop(w->desktop_);
        if (!w->watch(front, why)) return nullptr;
        w->startEngine("x11");
        return w;
    }

    ~X11World() override {
        stopEngine();
        if (watcher_.joinable()) {
            // A message to the watched window wakes the watcher to end.
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = watched_;
            ev.type = stopAtom_;
            xcb_send_event(x_->connection().raw(), 0, watched_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&ev));
            x_->connection().flush();
            watcher_.join();
        }
        platform::installDesktop(nullptr);
        desktop_.reset();
        observer_.reset();
        clients_.clear();
        x_.reset();
    }

  private:
    X11World() = default;

    bool watch(xcb_window_t window, std::string* why) {
        auto conn = x11::Connection::open(x_->display());
        if (!conn) {
            *why = conn.error();
            return false;
        }
        observer_ = std::move(*conn);
        watched_ = window;
        stopAtom_ = x_->connection().intern("KESTA_BENCH_STOP");
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(observer_->raw(), window, XCB_CW_EVENT_MASK, &mask);
        observer_->flush();
        watcher_ = std::thread([this] {
            while (xcb_generic_event_t* ev = xcb_wait_for_event(observer_->raw())) {
                const int type = ev->response_type & 0x7F;
                const bool stop =
                    type == XCB_CLIENT_MESSAGE &&
                    reinterpret_cast<xcb_client_message_event_t*>(ev)->type == stopAtom_;
                if (type == XCB_CONFIGURE_NOTIFY) {
                    std::lock_guard<std::mutex> g(mutex_);
                    configured_.push_back(now());
                }
                std::free(ev);
                if (stop) return;
            }
        });
        return true;
    }

    void pressKeys(WindowAction action) override {
        {
            std::lock_guard<std::mutex> g(mutex_);
            configured_.clear();
        }
        // The key codes were looked up beforehand: each lookup is a round trip for the whole
        // keyboard mapping, time of the harness's own that the press would otherwise count.
        xcb_connection_t* c = x_->connection().raw();
        const xcb_keycode_t arrow = action == WindowAction::leftHalf ? keys_.left : keys_.right;
        for (xcb_keycode_t k : {keys_.control, keys_.alt, arrow})
            xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (xcb_keycode_t k : {arrow, keys_.alt, keys_.control})
            xcb_test_fake_input(c, XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    std::optional<double> firstWriteAfter(double pressedAt) override {
        std::lock_guard<std::mutex> g(mutex_);
        for (double t : configured_)
            if (t >= pressedAt) return t;
        return std::nullopt;
    }

    std::unique_ptr<x11::testing::TestDesktop> x_;
    std::vector<std::unique_ptr<x11::testing::TestClient>> clients_;
    struct {
        xcb_keycode_t control = 0, alt = 0, left = 0, right = 0;
    } keys_;
    std::shared_ptr<x11::X11Desktop> desktop_;
    std::unique_ptr<x11::Connection> observer_;
    xcb_window_t watched_ = XCB_WINDOW_NONE;
    xcb_atom_t stopAtom_ = XCB_ATOM_NONE;
    std::thread watcher_;
    std::mutex mutex_;  // guards what follows
    std::vector<double> configured_;
};

struct Figures {
    std::vector<double> engine, firstWrite;
    long calls = 0;
    double idle = 0;  // per press
    double net() const { return mean(engine) - idle; }
};

// Left half and right half in turn, each at a random phase of a display frame.
Figures pressesOn(World& world, int presses) {
    std::mt19937 random(20261228);
    std::uniform_real_distribution<double> phase(0, 1);
    Figures f;
    for (int i = 0; i < presses; ++i) {
        const auto p = world.press(i % 2 == 0 ? WindowAction::leftHalf : WindowAction::rightHalf,
                                   phase(random));
        f.engine.push_back(p.engineCPU);
        if (p.firstWrite) f.firstWrite.push_back(*p.firstWrite);
        f.calls += p.loopCalls;
    }
    f.idle = world.idleLoopCPU(f.calls) / presses;
    return f;
}

void BM_X11PressAgainstSimulated(benchmark::State& state) {
    platform::VirtualClock::uninstall();
    const int presses = static_cast<int>(state.range(0));
    Figures simulated;
    {
        SimulatedWorld world;
        simulated = pressesOn(world, presses);
    }
    std::string why;
    auto world = X11World::make(&why);
    if (!world) {
        state.SkipWithError(("no X11 desktop: " + why).c_str());
        return;
    }
    Figures x11;
    for (auto _ : state) x11 = pressesOn(*world, presses);
    world.reset();
    if (x11.firstWrite.empty()) {
        state.SkipWithError("the window was never written on X11");
        return;
    }
    state.counters["x11_first_write_median_ms"] = 1000 * percentile(x11.firstWrite, 0.5);
    state.counters["x11_first_write_p90_ms"] = 1000 * percentile(x11.firstWrite, 0.9);
    state.counters["x11_first_write_max_ms"] = 1000 * percentile(x11.firstWrite, 1);
    state.counters["x11_first_write_max_frames"] = percentile(x11.firstWrite, 1) / kFrame;
    state.counters["x11_engine_net_cpu_us"] = 1e6 * x11.net();
    state.counters["sim_engine_net_cpu_us"] = 1e6 * simulated.net();
    state.counters["ratio_to_simulated"] = simulated.net() > 0 ? x11.net() / simulated.net() : 0;
}

BENCHMARK(BM_X11PressAgainstSimulated)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kesta

BENCHMARK_MAIN();
