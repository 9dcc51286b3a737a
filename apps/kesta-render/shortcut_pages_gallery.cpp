#include "shortcut_pages_gallery.h"

#include <unistd.h>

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

constexpr const char* kLayoutID = "5B0D3C7E-2A14-4F6B-8E9D-1C2B3A4D5E6F";
const KeyShortcut kCommandK{KeyCode::k, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command};

// One screen, two changed shortcuts (one of them held by another app), a saved
// layout and the Todo strip on the left.
struct World {
    std::filesystem::path folder;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaStubEngine> engine = std::make_shared<KestaStubEngine>();
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    std::unique_ptr<KestaUpdater> updater;
    std::unique_ptr<KestaRelaunch> relaunch = std::make_unique<KestaRelaunch>();

    World() {
        // The desktop that is there, so the views drawn before keep theirs.
        auto desktop = platform::sim::SimDesktop::current();
        if (desktop->simScreens().empty())
            desktop->addScreen(
                {.name = "Built-in Display", .frame = {0, 0, 1512, 982}, .visibleFrame = {0, 0, 1512, 944}});
        desktop->setTrusted(true);
        folder = std::filesystem::temp_directory_path() / ("kesta-render-shortcut-pages-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.gallery.shortcutPages"),
            platform::LoginItem("app.quennorbask.kesta.gallery", "", folder / "autostart"));
        const ShortcutTarget topRight(WindowAction(WindowAction::topRight));
        preferences->setShortcut(kCommandK, topRight);
        preferences->setShortcut(KeyShortcut{KeyCode{96}, KeyModifiers{}},
                                 ShortcutTarget(WindowAction(WindowAction::almostMaximize)));
        preferences->setTodoStrip(TodoStrip::Side::left, 0.25);
        SavedLayout layout;
        layout.id = kLayoutID;
        layout.name = "Writing";
        layout.shortcut = KeyShortcut{KeyCode::l, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command};
        layout.display = {.id = "D", .name = "Built-in Display", .frame = {0, 0, 1512, 982}, .area = {0, 0, 1512, 944}};
        layout.windows = {{.bundleID = "com.example.Notes", .appName = "Notes", .frame = {0, 0, 756, 944}},
                          {.bundleID = "com.example.Browser", .appName = "Browser", .frame = {756, 472, 756, 472}}};
        preferences->addLayout(layout);
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(engine);
        KestaEngineReport report = engine->report();
        report.shortcutsTaken = {topRight};
        engine->setReport(report);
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

void list(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::shortcuts);
    r.setShortcut(ShortcutTarget(WindowAction(WindowAction::topRight)));
    r.setIsOpen(false);
}
void actionPage(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::shortcuts);
    r.setShortcut(ShortcutTarget(WindowAction(WindowAction::topRight)));
}
void todoPage(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::shortcuts);
    r.setShortcut(ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)));
}
void layoutPage(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::shortcuts);
    r.setShortcut(ShortcutTarget::layout(kLayoutID));
}
void sizePickerPage(KestaSettingsRouter& r) {
    r.setSection(KestaSettingsSection::shortcuts);
    r.setShortcut(ShortcutTarget::sizePicker());
}

constexpr Place kPlaces[] = {
    {"settings-shortcuts", list},
    {"settings-shortcuts-action", actionPage},
    {"settings-shortcuts-todo", todoPage},
    {"settings-shortcuts-layout", layoutPage},
    {"settings-shortcuts-sizePicker", sizePickerPage},
};

template <std::size_t I>
view::View make() {
    World& w = world();
    kPlaces[I].go(*w.router);
    platform::RunLoop::main().runUntilIdle();
    return KestaSettingsView(w.context());
}

template <std::size_t... I>
std::vector<Entry> all(std::index_sequence<I...>) {
    return {Entry{kPlaces[I].name, {820, 680}, make<I>}...};
}

}  // namespace

std::vector<Entry> shortcutPagesEntries() { return all(std::make_index_sequence<std::size(kPlaces)>{}); }

}  // namespace gallery
