#pragma once
// What the settings-window pictures stand on: a preference domain and folder of
// their own, a started controller over the logging engine, a router, an updater
// and a relaunch. Each sheet keeps one world and moves its router per picture.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "gallery.h"
#include "ui/settings/window/settings_context.h"

namespace gallery {

struct SettingsWorld {
    struct Options {
        std::string name;           // the last part of the folder's and the domain's names
        bool freshDesktop = true;   // a new desktop; else the one up (a screen added when it has none)
        bool trusted = true;        // Accessibility granted
        bool builtInScreen = false;
        // With the preferences made and before the controller starts: what the
        // pictures need set or running.
        std::function<void(SettingsWorld&)> prepare = {};
    };

    explicit SettingsWorld(Options options);
    ~SettingsWorld();
    SettingsWorld(const SettingsWorld&) = delete;
    SettingsWorld& operator=(const SettingsWorld&) = delete;

    kesta::SettingsContext context();

    std::filesystem::path folder;
    std::string domain;
    std::unique_ptr<kesta::KestaPreferences> preferences;
    std::unique_ptr<kesta::KestaMacTiling> tiling;  // when `prepare` makes one
    std::shared_ptr<kesta::KestaStubEngine> engine = std::make_shared<kesta::KestaStubEngine>();
    std::shared_ptr<kesta::KestaController> controller;
    std::shared_ptr<kesta::KestaSettingsRouter> router;
    std::unique_ptr<kesta::KestaUpdater> updater;
    std::unique_ptr<kesta::KestaRelaunch> relaunch;
};

// The settings window after `go` has moved the world's router (its search cleared
// first), once the changes have run.
view::View settingsWindow(SettingsWorld& world, const std::function<void()>& go);

// One picture of the settings window per place, `world` made on first use.
template <class World>
struct SettingsPlace {
    const char* name;
    void (*go)(World&);
};
template <class World, std::size_t N>
std::vector<Entry> settingsPictures(World& (*world)(), const SettingsPlace<World> (&places)[N],
                                    view::Size size = {820, 680}) {
    std::vector<Entry> out;
    for (const auto& p : places)
        out.push_back({p.name, size, [world, go = p.go] {
                           World& w = world();
                           return settingsWindow(w, [&] { go(w); });
                       }});
    return out;
}

}  // namespace gallery
