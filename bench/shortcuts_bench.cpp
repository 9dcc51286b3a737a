// The Shortcuts section: building and laying out its list (45 rows, each with a
// pictogram), a page switch (a row chosen to the new page laid out) and one recorded
// key (saved, then the list and the page rebuilt and laid out). Each should stay well
// inside one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_root_view.h"
#include "ui/settings/window/shortcut_inspector.h"
#include "ui/settings/window/shortcut_texts.h"
#include "ui/settings/window/shortcuts_column.h"
#include "view/host.h"

namespace {

using namespace kesta;

struct World {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kesta-shortcuts-bench";
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    std::unique_ptr<KestaUpdater> updater = std::make_unique<KestaUpdater>(platform::Bundle::main());
    std::unique_ptr<KestaRelaunch> relaunch = std::make_unique<KestaRelaunch>();
    World() {
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1512, 982}, .visibleFrame = {0, 0, 1512, 944}});
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.shortcutsbench"),
            platform::LoginItem("app.quennorbask.kesta.shortcutsbench", "", folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        router->setSection(KestaSettingsSection::shortcuts);
        platform::RunLoop::main().runUntilIdle();
    }
    SettingsContext context() { return {router.get(), controller.get(), updater.get(), relaunch.get()}; }
};

World& world() {
    static World w;
    return w;
}

constexpr view::Size kDetail{604, 680};

void BM_ShortcutsListBuildAndLayout(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        view::ViewHost host;
        host.setRoot(ShortcutsColumn(w.context()));
        host.layout(kDetail);
        benchmark::DoNotOptimize(host.find("shortcut-row:sizePicker"));
    }
}
BENCHMARK(BM_ShortcutsListBuildAndLayout)->Unit(benchmark::kMillisecond);

void BM_ShortcutsPageSwitch(benchmark::State& state) {
    World& w = world();
    view::ViewHost host;
    host.setRoot(KestaSettingsView(w.context()));
    host.layout({820, 680});
    const ShortcutTarget left(WindowAction(WindowAction::leftHalf));
    const ShortcutTarget picker = ShortcutTarget::sizePicker();
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        w.router->setShortcut(toggle ? picker : left);
        platform::RunLoop::main().runUntilIdle();
        host.update();
        host.layout({820, 680});
    }
}
BENCHMARK(BM_ShortcutsPageSwitch)->Unit(benchmark::kMillisecond);

void BM_ShortcutsRecordedKey(benchmark::State& state) {
    World& w = world();
    const ShortcutTarget almost(WindowAction(WindowAction::almostMaximize));
    w.router->setShortcut(almost);
    platform::RunLoop::main().runUntilIdle();
    view::ViewHost list;
    list.setRoot(ShortcutsColumn(w.context()));
    list.layout(kDetail);
    view::ViewHost page;
    page.setRoot(ShortcutInspector(w.context(), almost));
    page.layout(kDetail);
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        w.preferences->setShortcut(KeyShortcut{KeyCode{toggle ? 96u : 97u}, KeyModifiers{}}, almost);
        shortcutsChanged(w.context());
        platform::RunLoop::main().runUntilIdle();
        list.update();
        list.layout(kDetail);
        page.update();
        page.layout(kDetail);
    }
}
BENCHMARK(BM_ShortcutsRecordedKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
