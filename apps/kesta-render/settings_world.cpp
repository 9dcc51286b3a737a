#include "settings_world.h"

#include <unistd.h>

#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_root_view.h"

namespace gallery {

using namespace kesta;

SettingsWorld::SettingsWorld(Options o)
    : router(KestaSettingsRouter::make()), relaunch(std::make_unique<KestaRelaunch>()) {
    auto desktop = platform::sim::SimDesktop::current();
    if (o.freshDesktop || !desktop) desktop = platform::sim::SimDesktop::reset();
    if (desktop->simScreens().empty())
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1512, 982},
                            .visibleFrame = {0, 0, 1512, 944},
                            .builtIn = o.builtInScreen});
    if (o.trusted) desktop->setTrusted(true);
    folder = std::filesystem::temp_directory_path() /
             ("kesta-render-" + o.name + "-" + std::to_string(::getpid()));
    platform::Defaults::setStoreFolder(folder);
    domain = "app.quennorbask.kesta.gallery." + o.name;
    preferences = std::make_unique<KestaPreferences>(
        *platform::Defaults::domain(domain), platform::LoginItem(domain, "", folder / "autostart"));
    if (o.prepare) o.prepare(*this);
    controller = KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
    controller->startController(engine);
    updater = std::make_unique<KestaUpdater>(platform::Bundle::main());
    setBundleShortVersionForTesting("1.2");
    platform::RunLoop::main().runUntilIdle();
}

SettingsWorld::~SettingsWorld() {
    controller->stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

SettingsContext SettingsWorld::context() {
    return {router.get(), controller.get(), updater.get(), relaunch.get()};
}

view::View settingsWindow(SettingsWorld& w, const std::function<void()>& go) {
    w.router->setSearch("");
    go();
    platform::RunLoop::main().runUntilIdle();
    return KestaSettingsView(w.context());
}

}  // namespace gallery
