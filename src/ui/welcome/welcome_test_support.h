#pragma once
// The welcome pages' tests: a desktop with one 1440 × 900 screen, preferences on a
// temporary domain, the tiling handover over a store in memory, a started
// controller with an engine whose report the test sets, and the welcome model.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/kesta_controller.h"
#include "app/mac_tiling_test_support.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/login_item.h"
#include "platform/run_loop.h"
#include "platform/sim/os_version.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "ui/welcome/kesta_welcome.h"

namespace kesta::testing_support {

class WelcomeWorld : public testing::Test {
  public:
    static constexpr std::string_view domain = "app.quennorbask.kesta.welcomeviewtests";

    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        platform::Defaults::setStoreFolder(folder.path() / "preferences");
        desktop->addScreen({.name = "Studio",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 875},
                            .maximumFramesPerSecond = 60});
        desktop->activate(desktop->ownPid());
        desktop->setTrusted(false);
        platform::sim::setOSMajorVersion(platform::sim::defaultOSMajorVersion);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain(domain),
            platform::LoginItem("app.quennorbask.kesta", "/usr/bin/true", folder.path() / "autostart"));
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = tilingStore, .appDefaults = *platform::Defaults::domain(domain), .isLiveCopy = [](pid_t) {
                return false;
            }});
        controller = KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        controller->startController(engine);
        welcome = KestaWelcome::make({.controller = controller.get(), .macTiling = tiling.get()});
        platform::RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        welcome.reset();
        controller->stop();
        controller.reset();
        platform::RunLoop::main().runUntilIdle();
        platform::sim::setOSMajorVersion(platform::sim::defaultOSMajorVersion);
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    // Another app holds these targets' hot keys.
    void setTaken(std::vector<ShortcutTarget> targets) {
        KestaEngineReport report = engine->report();
        report.shortcutsTaken = std::move(targets);
        engine->setReport(report);
        platform::RunLoop::main().runUntilIdle();
    }
    // The platform's own tiling on or off, as the controller sees it.
    void setMacTiling(bool on) {
        using MacTilingKey = kesta::MacTilingKey;
        kesta::testing_support::TilingValues values;
        for (MacTilingKey key : MacTilingKey::allCases()) values[key] = on;
        kesta::testing_support::writeTilingValues(*tilingStore, values);
        controller->recheck();
        platform::RunLoop::main().runUntilIdle();
    }
    void startAt(KestaWelcomeStep step) {
        welcome->startWelcome();
        if (step != KestaWelcomeStep::hello) welcome->goToStep(step, StepDirection::forward);
        platform::RunLoop::main().runUntilIdle();
    }

    platform::testing_support::TemporaryFolder folder;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<kesta::testing_support::MemoryTilingStore> tilingStore =
        std::make_shared<kesta::testing_support::MemoryTilingStore>();
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaStubEngine> engine = std::make_shared<KestaStubEngine>();
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaWelcome> welcome;
};

}  // namespace kesta::testing_support
