#pragma once
// A world for the settings window's tests: a fresh simulated desktop with one screen,
// preferences in a temporary domain with the login item in a temporary autostart
// folder, a started controller on the logging engine, its own router, updater and
// relaunch.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/mac_tiling_test_support.h"
#include "app_model/stub_engine.h"
#include "platform/plist.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "ui/settings/window/settings_context.h"
#include "view/host.h"
#include "view/input.h"
#include "view/test_support.h"
#include "view/windows/application.h"

namespace kesta::testing_support {

inline void endTurn() { platform::RunLoop::main().runUntilIdle(); }

class SettingsWorld : public testing::Test {
  public:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        view::Application::reset();
        view::windowFrameAutosaves().clear();
        desktop->addScreen({.name = "Built-in Display", .frame = {0, 0, 1280, 800}, .visibleFrame = {0, 0, 1280, 720}});
        platform::Defaults::setStoreFolder(folder.path() / "prefs");
        platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
        std::filesystem::create_directories(folder.path() / "bin");
        std::ofstream(folder.path() / "bin" / "orrinvel-kesta") << "";
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta"),
            platform::LoginItem("app.quennorbask.kesta", folder.path() / "bin" / "orrinvel-kesta", autostart()));
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = tilingStore,
            .appDefaults = *platform::Defaults::domain("app.quennorbask.kesta"),
            .isLiveCopy = [](pid_t) { return false; }});
        controller = KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        engine = std::make_shared<KestaStubEngine>();
        controller->startController(engine);
        router = KestaSettingsRouter::make();
        updater = std::make_unique<KestaUpdater>(makeBundle({}));
        relaunch = std::make_unique<KestaRelaunch>();
        setBundleShortVersionForTesting("1.2");
        endTurn();
    }
    void TearDown() override {
        endTurn();
        controller->stop();
        endTurn();
        setBundleShortVersionForTesting(std::nullopt);
        platform::Defaults::setStoreFolder(std::nullopt);
    }

    SettingsContext context() { return {router.get(), controller.get(), updater.get(), relaunch.get()}; }
    std::filesystem::path autostart() const { return folder.path() / "autostart"; }

    // An OrrinvelKesta.app with the given extra information entries.
    platform::Bundle makeBundle(platform::PlistValue::Dictionary extra) {
        using platform::PlistValue;
        const auto contents = folder.path() / "OrrinvelKesta.app" / "Contents";
        std::filesystem::create_directories(contents / "MacOS");
        PlistValue::Dictionary info = {{"CFBundleIdentifier", PlistValue::string("app.quennorbask.kesta")},
                                       {"CFBundleShortVersionString", PlistValue::string("1.2")}};
        for (auto& [k, v] : extra) info[k] = v;
        std::ofstream(contents / "Info.plist") << platform::toXMLPropertyList(PlistValue::dictionary(info));
        std::ofstream(contents / "MacOS" / "orrinvel-kesta") << "";
        return platform::Bundle::forExecutable(contents / "MacOS" / "orrinvel-kesta");
    }
    static platform::PlistValue::Dictionary updateConfiguration() {
        using platform::PlistValue;
        return {{"KestaUpdateFeedURL", PlistValue::string("https://quennorbask.app/kesta/appcast.xml")},
                {"KestaUpdatePublicKey", PlistValue::string("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=")}};
    }

    // A host showing `v` at the settings window's size.
    std::unique_ptr<view::ViewHost> host(view::View v, view::Size size = {604, 680}) {
        auto h = std::make_unique<view::ViewHost>();
        h->setRoot(std::move(v));
        h->layout(size);
        return h;
    }
    static void click(view::ViewHost& h, view::Point p) {
        h.handlePointer({.kind = view::PointerEvent::Kind::down, .location = p});
        h.handlePointer({.kind = view::PointerEvent::Kind::up, .location = p});
        h.update();
    }
    static void clickID(view::ViewHost& h, std::string_view id) {
        const view::Element* e = h.find(id);
        ASSERT_NE(e, nullptr) << "no view " << id;
        click(h, e->frame.center());
    }
    // Every text the host shows, one per line.
    static std::string texts(const view::ViewHost& h) {
        std::string out;
        for (const view::Element* e : h.findAll("Text")) {
            const std::string dump = e->node().dumpProperties(*e);
            out += dump + "\n";
        }
        return out;
    }

    platform::testing_support::TemporaryFolder folder;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<MemoryTilingStore> tilingStore = std::make_shared<MemoryTilingStore>();
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaStubEngine> engine;
    std::shared_ptr<KestaSettingsRouter> router;
    std::unique_ptr<KestaUpdater> updater;
    std::unique_ptr<KestaRelaunch> relaunch;
};

}  // namespace kesta::testing_support
