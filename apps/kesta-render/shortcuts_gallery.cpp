#include "shortcuts_gallery.h"

#include "settings_world.h"
#include "ui/settings/window/shortcut_recorder.h"
#include "ui/settings/window/size_picker_scene.h"

namespace gallery {

using namespace kesta;
using namespace view;

namespace {

// Preferences and a controller of their own, on the desktop that is there (one screen is
// added when there is none).
SettingsWorld& world() {
    static SettingsWorld w({.name = "shortcuts", .freshDesktop = false, .trusted = false});
    return w;
}

View recorderLine(const char* title, const ShortcutTarget& target) {
    return labelled(title, ShortcutRecorder(target, world().context()).frame({.width = 420}));
}

View recorderSheet() {
    SettingsWorld& w = world();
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
