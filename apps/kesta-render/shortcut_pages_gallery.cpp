#include "shortcut_pages_gallery.h"

#include "settings_world.h"

namespace gallery {

using namespace kesta;

namespace {

constexpr const char* kLayoutID = "5B0D3C7E-2A14-4F6B-8E9D-1C2B3A4D5E6F";
const KeyShortcut kCommandK{KeyCode::k, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command};

// Two changed shortcuts (one of them held by another app), a saved layout and the
// Todo strip on the left, on the desktop that is there, so the views drawn before
// keep theirs.
SettingsWorld& world() {
    static SettingsWorld w({.name = "shortcutPages", .freshDesktop = false, .prepare = [](SettingsWorld& w) {
        const ShortcutTarget topRight(WindowAction(WindowAction::topRight));
        w.preferences->setShortcut(kCommandK, topRight);
        w.preferences->setShortcut(KeyShortcut{KeyCode{96}, KeyModifiers{}},
                                   ShortcutTarget(WindowAction(WindowAction::almostMaximize)));
        w.preferences->setTodoStrip(TodoStrip::Side::left, 0.25);
        SavedLayout layout;
        layout.id = kLayoutID;
        layout.name = "Writing";
        layout.shortcut = KeyShortcut{KeyCode::l, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command};
        layout.display = {.id = "D", .name = "Built-in Display", .frame = {0, 0, 1512, 982}, .area = {0, 0, 1512, 944}};
        layout.windows = {{.bundleID = "com.example.Notes", .appName = "Notes", .frame = {0, 0, 756, 944}},
                          {.bundleID = "com.example.Browser", .appName = "Browser", .frame = {756, 472, 756, 472}}};
        w.preferences->addLayout(layout);
        KestaEngineReport report = w.engine->report();
        report.shortcutsTaken = {topRight};
        w.engine->setReport(report);
    }});
    return w;
}

void list(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::shortcuts);
    w.router->setShortcut(ShortcutTarget(WindowAction(WindowAction::topRight)));
    w.router->setIsOpen(false);
}
void actionPage(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::shortcuts);
    w.router->setShortcut(ShortcutTarget(WindowAction(WindowAction::topRight)));
}
void todoPage(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::shortcuts);
    w.router->setShortcut(ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)));
}
void layoutPage(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::shortcuts);
    w.router->setShortcut(ShortcutTarget::layout(kLayoutID));
}
void sizePickerPage(SettingsWorld& w) {
    w.router->setSection(KestaSettingsSection::shortcuts);
    w.router->setShortcut(ShortcutTarget::sizePicker());
}

constexpr SettingsPlace<SettingsWorld> kPlaces[] = {
    {"settings-shortcuts", list},
    {"settings-shortcuts-action", actionPage},
    {"settings-shortcuts-todo", todoPage},
    {"settings-shortcuts-layout", layoutPage},
    {"settings-shortcuts-sizePicker", sizePickerPage},
};

}  // namespace

std::vector<Entry> shortcutPagesEntries() { return settingsPictures(world, kPlaces); }

}  // namespace gallery
