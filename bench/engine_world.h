#pragma once
// A small world for the gesture benchmarks, on the virtual clock: one 1440 × 900 screen at
// 120 Hz, Notes with one 800 × 600 window in front, and an active engine.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/snap_engine_assembly.h"
#include "app_model/displays.h"
#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace kesta::bench {

class EngineWorld {
  public:
    // `name` keeps each benchmark's preference store apart.
    EngineWorld(const std::string& name, const std::string& windowTitle) {
        platform::VirtualClock::install();
        desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 875},
                            .maximumFramesPerSecond = 120});
        store_ = std::filesystem::temp_directory_path() /
                 ("kesta-" + name + "-bench-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(store_);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta." + name + "bench"));
        pid = desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        platform::sim::SimWindow w;
        w.pid = pid;
        w.bounds = {200, 150, 800, 600};
        w.title = windowTitle;
        window = desktop->addWindow(w);
        desktop->activate(pid);
        engine = makeSnapEngine(*preferences);
        engine->startEngine(currentDisplays(), *preferences);
        engine->setActive(true, std::nullopt);
        settle();
    }
    EngineWorld(const EngineWorld&) = delete;
    EngineWorld& operator=(const EngineWorld&) = delete;
    ~EngineWorld() {
        engine->stop();
        engine.reset();
        platform::RunLoop::main().runUntilIdle();
        preferences.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(store_, ec);
        platform::VirtualClock::uninstall();
    }
    // Lets every connection and the main loop finish what they were given.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            for (const auto& [p, c] : engine->connections())
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            platform::RunLoop::main().runUntilIdle();
        }
    }

    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaSnapEngine> engine;
    pid_t pid = 0;
    platform::WindowID window = 0;

  private:
    std::filesystem::path store_;
};

}  // namespace kesta::bench
