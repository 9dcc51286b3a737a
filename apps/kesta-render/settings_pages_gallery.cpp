#include "settings_pages_gallery.h"

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_context.h"
#include "ui/settings/window/settings_root_view.h"

namespace gallery {

using namespace kesta;

namespace {

// A small world for the pictures: one screen, trust given, a started controller.
struct World {
    std::filesystem::path folder;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    std::unique_ptr<KestaUpdater> updater;
    std::unique_ptr<KestaRelaunch> relaunch = std::make_unique<KestaRelaunch>();

    World() {
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.name = "Built-in Display", .frame = {0, 0, 1512, 982}, .visibleFrame = {0, 0, 1512, 944}});
        desktop->setTrusted(true);
        folder = std::filesystem::temp_directory_path() / ("kesta-render-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(*platform::Defaults::domain("app.quennorbask.kesta.gallery"),
                                                         platform::LoginItem("app.quennorbask.kesta.gallery", "",
                                                                             folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        updater = std::make_unique<KestaUpdater>(platform::Bundle::main());
        setBundleShortVersionForTesting("1.2");
        platform::RunLoop::main().runUntilIdle();
    }
    ~World() {
        controller->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SettingsContext context() { return {router.get(), controller.get(), updater.get(), relaunch.get()}; }
};

World& world() {
    static World w;
    return w;
}

struct Place {
    const char* name;
    void (*go)(KestaSettingsRouter&);
};

template <KestaGeneralTopic::Value T>
void general(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::general);
    r.setGeneralTopic(T);
}
template <KestaAboutTopic::Value T>
void about(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::about);
    r.setAboutTopic(T);
}
void generalList(KestaSettingsRouter& r) { r.setSection(KestaSettingsSection::general); }
void aboutList(KestaSettingsRouter& r) { r.setSection(KestaSettingsSection::about); }
void searchPort(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::general);
    r.setSearch("port");
}
void searchNothing(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::general);
    r.setSearch("zzz");
}

constexpr Place kPlaces[] = {
    {"settings-general", generalList},
    {"settings-general-kesta", general<KestaGeneralTopic::kesta>},
    {"settings-general-access", general<KestaGeneralTopic::access>},
    {"settings-general-stageManager", general<KestaGeneralTopic::stageManager>},
    {"settings-general-repeats", general<KestaGeneralTopic::repeats>},
    {"settings-general-startup", general<KestaGeneralTopic::startup>},
    {"settings-general-menuBar", general<KestaGeneralTopic::menuBar>},
    {"settings-about", aboutList},
    {"settings-about-app", about<KestaAboutTopic::app>},
    {"settings-about-updates", about<KestaAboutTopic::updates>},
    {"settings-about-privacy", about<KestaAboutTopic::privacy>},
    {"settings-about-software", about<KestaAboutTopic::software>},
    {"settings-about-family", about<KestaAboutTopic::family>},
    {"settings-search-port", searchPort},
    {"settings-search-none", searchNothing},
};

template <std::size_t I>
view::View make() {
    World& w = world();
    w.router->setSearch("");
    kPlaces[I].go(*w.router);
    platform::RunLoop::main().runUntilIdle();
    return KestaSettingsView(w.context());
}

template <std::size_t... I>
std::vector<Entry> all(std::index_sequence<I...>) {
    return {Entry{kPlaces[I].name, {820, 680}, make<I>}...};
}

}  // namespace

std::vector<Entry> settingsEntries() { return all(std::make_index_sequence<std::size(kPlaces)>{}); }

}  // namespace gallery
