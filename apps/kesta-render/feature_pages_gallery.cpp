#include "feature_pages_gallery.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/kesta_controller.h"
#include "app/mac_tiling_handover.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/plist.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_context.h"
#include "ui/settings/window/settings_root_view.h"

namespace gallery {

using namespace kesta;

namespace {

// One screen, trust given, a started controller on a handover of its own, two
// installed apps (Tasks and Notes) and three running ones.
struct World {
    std::filesystem::path folder;
    std::unique_ptr<KestaPreferences> preferences;
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    std::unique_ptr<KestaUpdater> updater;
    std::unique_ptr<KestaRelaunch> relaunch = std::make_unique<KestaRelaunch>();

    World() {
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1512, 982},
                            .visibleFrame = {0, 0, 1512, 944}});
        desktop->setTrusted(true);
        folder = std::filesystem::temp_directory_path() /
                 ("kesta-render-features-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(folder / "prefs");
        const std::string domain = "app.quennorbask.kesta.features";
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain(domain),
            platform::LoginItem(domain, "", folder / "autostart"));
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store =
                std::make_shared<PreferencesMacTilingStore>("com.apple.WindowManager.features"),
            .appDefaults = *platform::Defaults::domain(domain),
            .isLiveCopy = [](pid_t) { return false; }});
        install("Tasks", "com.example.Tasks");
        install("Notes", "com.example.Notes");
        desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        desktop->launch({.bundleIdentifier = "com.example.Tasks", .localizedName = "Tasks"});
        desktop->launch({.bundleIdentifier = "com.example.Browser", .localizedName = "Browser"});
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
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
    void install(const std::string& name, const std::string& id) {
        using platform::PlistValue;
        const auto app = folder / "Applications" / (name + ".app");
        std::filesystem::create_directories(app / "Contents");
        std::ofstream(app / "Contents" / "Info.plist") << platform::toXMLPropertyList(
            PlistValue::dictionary({{"CFBundleName", PlistValue::string(name)},
                                    {"CFBundleIdentifier", PlistValue::string(id)}}));
        platform::sim::SimDesktop::current()->installApplication(id,
                                                                 "file://" + app.string() + "/");
    }
    SettingsContext context() {
        return {router.get(), controller.get(), updater.get(), relaunch.get()};
    }

    // The settings the pictures change, back to where they start.
    void settle(bool handover, bool snapAreas) {
        preferences->setSnapAreasOn(snapAreas);
        preferences->setMacTilingHandover(handover);
        controller->refreshMacTiling();
        controller->refreshState();
    }
    void general(KestaGeneralTopic topic) {
        router->setSection(KestaSettingsSection::general);
        router->setGeneralTopic(topic);
    }
};

World& world() {
    static World w;
    return w;
}

void macTiling(World& w) {
    w.settle(false, true);
    w.general(KestaGeneralTopic::macTiling);
}
void macTilingHeld(World& w) {
    w.settle(true, true);
    w.general(KestaGeneralTopic::macTiling);
}
void macTilingSnapAreasOff(World& w) {
    w.settle(true, false);
    w.general(KestaGeneralTopic::macTiling);
}
void anywhere(World& w) {
    w.settle(false, true);
    w.preferences->setAnywhere(true, KeyModifiers(5));
    w.general(KestaGeneralTopic::anywhere);
}
void anywhereOff(World& w) {
    w.settle(false, true);
    w.preferences->setAnywhere(false, KeyModifiers(3));
    w.general(KestaGeneralTopic::anywhere);
}
void welcome(World& w) {
    w.general(KestaGeneralTopic::welcome);
}
void todoEmpty(World& w) {
    w.preferences->setTodoApp(std::nullopt);
    w.general(KestaGeneralTopic::todo);
}
void todo(World& w) {
    w.preferences->setTodoApp("com.example.Tasks");
    w.preferences->setTodoOn(true);
    w.preferences->setTodoStrip(TodoStrip::Side::left, 0.3);
    w.controller->refreshState();
    w.general(KestaGeneralTopic::todo);
}
void clearIgnored(World& w) {
    for (auto id : std::vector<std::string>(w.preferences->ignoredApps()))
        w.preferences->setIgnored(id, false);
}
void ignoreSome(World& w) {
    clearIgnored(w);
    for (const char* id : {"com.example.Notes", "com.example.Tasks", "com.example.Gone"})
        w.preferences->setIgnored(id, true);
    w.router->setSection(KestaSettingsSection::apps);
}
void appsEmpty(World& w) {
    clearIgnored(w);
    w.router->setSection(KestaSettingsSection::apps);
}
void apps(World& w) {
    ignoreSome(w);
}
void appPage(World& w) {
    ignoreSome(w);
    w.router->setApp("com.example.Notes");
}
void appPageGone(World& w) {
    ignoreSome(w);
    w.router->setApp("com.example.Gone");
}
void appPageEmpty(World& w) {
    appsEmpty(w);
    w.router->setApp(std::nullopt);
    w.router->setIsOpen(true);
}

struct Place {
    const char* name;
    void (*go)(World&);
};

constexpr Place kPlaces[] = {
    {"settings-general-macTiling", macTiling},
    {"settings-general-macTiling-held", macTilingHeld},
    {"settings-general-macTiling-snapAreasOff", macTilingSnapAreasOff},
    {"settings-general-anywhere", anywhere},
    {"settings-general-anywhere-off", anywhereOff},
    {"settings-general-welcome", welcome},
    {"settings-general-todo-empty", todoEmpty},
    {"settings-general-todo", todo},
    {"settings-apps-empty", appsEmpty},
    {"settings-apps", apps},
    {"settings-apps-app", appPage},
    {"settings-apps-app-gone", appPageGone},
    {"settings-apps-app-empty", appPageEmpty},
};

template <std::size_t I>
view::View make() {
    World& w = world();
    w.router->setSearch("");
    kPlaces[I].go(w);
    platform::RunLoop::main().runUntilIdle();
    return KestaSettingsView(w.context());
}

template <std::size_t... I>
std::vector<Entry> all(std::index_sequence<I...>) {
    return {Entry{kPlaces[I].name, {820, 680}, make<I>}...};
}

}  // namespace

std::vector<Entry> featurePagesEntries() {
    return all(std::make_index_sequence<std::size(kPlaces)>{});
}

}  // namespace gallery
