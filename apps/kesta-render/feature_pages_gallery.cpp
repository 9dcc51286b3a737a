#include "feature_pages_gallery.h"

#include <filesystem>
#include <fstream>

#include "app/mac_tiling_handover.h"
#include "platform/defaults.h"
#include "platform/plist.h"
#include "platform/sim/sim_desktop.h"
#include "settings_world.h"

namespace gallery {

using namespace kesta;

namespace {

// A started controller on a handover of its own, two installed apps (Tasks and
// Notes) and three running ones.
struct World : SettingsWorld {
    World() : SettingsWorld({.name = "features", .prepare = [](SettingsWorld& w) {
        w.tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = std::make_shared<PreferencesMacTilingStore>("com.apple.WindowManager.features"),
            .appDefaults = *platform::Defaults::domain(w.domain),
            .isLiveCopy = [](pid_t) { return false; }});
        install(w.folder, "Tasks", "com.example.Tasks");
        install(w.folder, "Notes", "com.example.Notes");
        auto desktop = platform::sim::SimDesktop::current();
        desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        desktop->launch({.bundleIdentifier = "com.example.Tasks", .localizedName = "Tasks"});
        desktop->launch({.bundleIdentifier = "com.example.Browser", .localizedName = "Browser"});
    }}) {}
    static void install(const std::filesystem::path& folder, const std::string& name, const std::string& id) {
        using platform::PlistValue;
        const auto app = folder / "Applications" / (name + ".app");
        std::filesystem::create_directories(app / "Contents");
        std::ofstream(app / "Contents" / "Info.plist") << platform::toXMLPropertyList(
            PlistValue::dictionary({{"CFBundleName", PlistValue::string(name)},
                                    {"CFBundleIdentifier", PlistValue::string(id)}}));
        platform::sim::SimDesktop::current()->installApplication(id,
                                                                 "file://" + app.string() + "/");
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

constexpr SettingsPlace<World> kPlaces[] = {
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

}  // namespace

std::vector<Entry> featurePagesEntries() { return settingsPictures(world, kPlaces); }

}  // namespace gallery
