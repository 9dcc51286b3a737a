#include "shortcuts_gallery.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_context.h"
#include "ui/settings/window/shortcut_recorder.h"
#include "ui/settings/window/size_picker_scene.h"

namespace gallery {

using namespace kesta;
using namespace view;

namespace {

// Preferences and a controller of their own, on the desktop that is there (one screen is
// added when there is none).
struct World {
    std::filesystem::path folder;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();

    World() {
        auto desktop = platform::sim::SimDesktop::current();
        if (desktop->simScreens().empty())
            desktop->addScreen({.name = "Built-in Display",
                                .frame = {0, 0, 1512, 982},
                                .visibleFrame = {0, 0, 1512, 944}});
        folder = std::filesystem::temp_directory_path() /
                 ("kesta-render-shortcuts-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.gallery.shortcuts"),
            platform::LoginItem("app.quennorbask.kesta.gallery.shortcuts", "",
                                folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        platform::RunLoop::main().runUntilIdle();
    }
    ~World() {
        controller->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SettingsContext context() { return {router.get(), controller.get(), nullptr, nullptr}; }
};

World& world() {
    static World w;
    return w;
}

View recorderLine(const char* title, const ShortcutTarget& target) {
    return labelled(title, ShortcutRecorder(target, world().context()).frame({.width = 420}));
}

View recorderSheet() {
    World& w = world();
    const ShortcutTarget recording{WindowAction(WindowAction::rightHalf)};
    w.router->setRecording(recording);
    View sheet = VStack(
        {.spacing = 20, .alignment = HAlign::leading},
        recorderLine("At rest with keys", ShortcutTarget(WindowAction(WindowAction::leftHalf))),
        recorderLine("At rest without keys",
                     ShortcutTarget(WindowAction(WindowAction::almostMaximize))),
        recorderLine("Recording", recording));
    return backdrop(sheet.padding(24));
}

View miniature(PickerGrid grid, double aspect) {
    const double width = aspect >= 1 ? 320 : 150;
    return labelled(grid.title() + (aspect >= 1 ? ", landscape" : ", portrait"),
                    SizePickerScene(grid, aspect).frame({.width = width}));
}

View miniaturesSheet() {
    return backdrop(HStack({.spacing = 20, .alignment = VAlign::top},
                           VStack({.spacing = 20, .alignment = HAlign::leading},
                                  miniature({6, 4}, 1.6), miniature({4, 3}, 1.6)),
                           VStack({.spacing = 20, .alignment = HAlign::leading},
                                  miniature({8, 6}, 1.6), miniature({12, 8}, 1.6)),
                           miniature({6, 4}, 0.625))
                        .padding(24));
}

}  // namespace

std::vector<Entry> shortcutEntries() {
    return {
        {"shortcut-recorder", {520, 300}, recorderSheet},
        {"size-picker-scene", {900, 560}, miniaturesSheet},
    };
}

}  // namespace gallery
