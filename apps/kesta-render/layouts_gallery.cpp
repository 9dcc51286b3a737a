#include "layouts_gallery.h"

#include "platform/clock.h"
#include "platform/sim/sim_desktop.h"
#include "settings_world.h"

namespace gallery {

using namespace kesta;

namespace {

// Editor and Mail running (Notes is not) on a built-in screen.
struct World : SettingsWorld {
    std::string uuid;

    World() : SettingsWorld({.name = "layouts", .builtInScreen = true, .prepare = [](SettingsWorld&) {
        auto desktop = platform::sim::SimDesktop::current();
        desktop->launch({.bundleIdentifier = "com.apple.TextEdit", .localizedName = "TextEdit"});
        desktop->launch({.bundleIdentifier = "com.apple.mail", .localizedName = "Mail"});
    }}) {
        uuid = controller->state->displays.empty() ? "" : controller->state->displays.front().uuid;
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

// Pages tall enough to show every window row.
std::vector<Entry> pictures() {
    std::vector<Entry> out;
    for (const Place& p : kPlaces)
        out.push_back({p.name, {820, p.open ? 1000.0 : 680.0}, [&p] {
                           World& w = world();
                           return settingsWindow(w, [&] {
                               if (p.filled)
                                   w.fill();
                               else
                                   w.clear();
                               w.router->setSection(KestaSettingsSection::layouts);
                               if (p.layout) w.router->setLayout(std::string(p.layout));
                               w.router->setIsOpen(p.open);
                           });
                       }});
    return out;
}

}  // namespace

std::vector<Entry> layoutsEntries() { return pictures(); }

}  // namespace gallery
