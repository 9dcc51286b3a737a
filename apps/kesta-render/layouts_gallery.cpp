#include "layouts_gallery.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_context.h"
#include "ui/settings/window/settings_root_view.h"

namespace gallery {

using namespace kesta;

namespace {

// One screen, trust given, Editor and Mail running (Notes is not), and a started
// controller over a preference domain of its own.
struct World {
    std::filesystem::path folder;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    std::unique_ptr<KestaUpdater> updater;
    std::unique_ptr<KestaRelaunch> relaunch = std::make_unique<KestaRelaunch>();
    std::string uuid;

    World() {
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1512, 982},
                            .visibleFrame = {0, 0, 1512, 944},
                            .builtIn = true});
        desktop->setTrusted(true);
        desktop->launch({.bundleIdentifier = "com.apple.TextEdit", .localizedName = "TextEdit"});
        desktop->launch({.bundleIdentifier = "com.apple.mail", .localizedName = "Mail"});
        folder = std::filesystem::temp_directory_path() /
                 ("kesta-render-layouts-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.gallery.layouts"),
            platform::LoginItem("app.quennorbask.kesta.gallery.layouts", "", folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        updater = std::make_unique<KestaUpdater>(platform::Bundle::main());
        setBundleShortVersionForTesting("1.2");
        platform::RunLoop::main().runUntilIdle();
        uuid = controller->state->displays.empty() ? "" : controller->state->displays.front().uuid;
    }
    ~World() {
        controller->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SettingsContext context() {
        return {router.get(), controller.get(), updater.get(), relaunch.get()};
    }

    SavedLayout layout(std::string id, std::string name, std::vector<LayoutWindow> windows,
                       double age) {
        SavedLayout l;
        l.id = std::move(id);
        l.name = std::move(name);
        l.display = {.id = uuid,
                     .name = "Built-in Display",
                     .frame = {0, 0, 1512, 982},
                     .area = {0, 0, 1512, 944}};
        l.windows = std::move(windows);
        l.savedAt = platform::wallTime() - age;
        return l;
    }
    // Three layouts, the first with a shortcut and brought back on plug-in.
    void fill() {
        clear();
        SavedLayout work =
            layout("WORK", "Writing",
                   {{"com.apple.TextEdit", "TextEdit", "Chapter 3.rtf", {0, 0, 1008, 944}, 0},
                    {"com.apple.mail", "Mail", "Inbox", {1008, 472, 504, 472}, 0},
                    {"com.example.notes", "Notes", std::nullopt, {1008, 0, 504, 472}, 0},
                    {"com.apple.TextEdit", "TextEdit", "", {200, 100, 640.6, 400.2}, 1}},
                   600);
        work.shortcut = KeyShortcut{KeyCode::l, KeyModifiers(3)};
        work.restoresOnConnect = true;
        preferences->addLayout(work);
        preferences->addLayout(
            layout("MAIL", "Mail and TextEdit",
                   {{"com.apple.mail", "Mail", "Inbox", {0, 0, 756, 944}, 0},
                    {"com.apple.TextEdit", "TextEdit", "Notes.txt", {756, 0, 756, 944}, 0}},
                   86400 * 40));
        SavedLayout away =
            layout("DESK", "Desk", {{"com.apple.mail", "Mail", "Inbox", {0, 0, 1280, 1440}, 0}}, 0);
        away.display = {.id = "STUDIO",
                        .name = "Studio Display",
                        .frame = {0, 0, 2560, 1440},
                        .area = {0, 0, 2560, 1415}};
        away.savedAt = 0;
        preferences->addLayout(away);
    }
    void clear() {
        for (const auto& l : std::vector<SavedLayout>(preferences->layouts()))
            preferences->deleteLayout(l.id);
    }
};

World& world() {
    static World w;
    return w;
}

struct Place {
    const char* name;
    bool filled;
    bool open;
    const char* layout;
};

constexpr Place kPlaces[] = {
    {"settings-layouts-empty", false, false, nullptr},
    {"settings-layouts-page-empty", false, true, nullptr},
    {"settings-layouts", true, false, "MAIL"},
    {"settings-layouts-page", true, true, "WORK"},
    {"settings-layouts-page-away", true, true, "DESK"},
};

template <std::size_t I>
view::View make() {
    World& w = world();
    const Place& p = kPlaces[I];
    if (p.filled)
        w.fill();
    else
        w.clear();
    w.router->setSearch("");
    w.router->setSection(KestaSettingsSection::layouts);
    if (p.layout) w.router->setLayout(std::string(p.layout));
    w.router->setIsOpen(p.open);
    platform::RunLoop::main().runUntilIdle();
    return KestaSettingsView(w.context());
}

template <std::size_t... I>
std::vector<Entry> all(std::index_sequence<I...>) {
    // Pages tall enough to show every window row.
    return {Entry{kPlaces[I].name, {820, kPlaces[I].open ? 1000.0 : 680.0}, make<I>}...};
}

}  // namespace

std::vector<Entry> layoutsEntries() {
    return all(std::make_index_sequence<std::size(kPlaces)>{});
}

}  // namespace gallery
