#include "ui/settings/window/snapping_page.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "ui/panel/settings_controls.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "ui/settings/settings_topics.h"
#include "view/animation.h"
#include "view/state.h"

namespace kesta {

using namespace view;

namespace {
Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}
}  // namespace

std::string snapSkipKeyLabel(SnapSkipKey key) {
    switch (key) {
        case SnapSkipKey::none:
            return "None";
        case SnapSkipKey::command:
            return "⌘ Command";
        case SnapSkipKey::option:
            return "⌥ Option";
        case SnapSkipKey::control:
            return "⌃ Control";
        case SnapSkipKey::shift:
            return "⇧ Shift";
    }
    return "None";
}

std::string snapSkipKeySegmentTitle(SnapSkipKey key) {
    if (key == SnapSkipKey::none) return "None";
    // The key's symbol: the label up to its blank (one character, several bytes).
    const std::string label = snapSkipKeyLabel(key);
    return label.substr(0, label.find(' '));
}

std::string skipSnappingDetail(SnapSkipKey key) {
    if (key == SnapSkipKey::none)
        return "Choose a key to hold while dragging, to leave a window where you drop it.";
    return "Hold " + snapSkipKeyLabel(key) +
           " while dragging to leave the window where you drop it.";
}

ui::ScreenSceneOptions snappingSceneOptions(double aspect) {
    return {.places = {ui::pictogramRect(WindowAction::firstTwoThirds, aspect)},
            .aspect = aspect,
            .label = std::string("Left two-thirds"),
            .area = SnapDirectional::bottom,
            .gap = 10,
            .cornerRadius = 14};
}

void setSnapAreasOn(SettingsContext c, bool on) {
    c.preferences().setSnapAreasOn(on);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::snapAreas, c.preferences());
    c.controller->refreshMacTiling();
    // The handover changes the state's tiling flags, which the refresh above read before.
    c.controller->refreshState();
}

void chooseSkipKey(SettingsContext c, SnapSkipKey key) {
    c.preferences().setSkipKey(key);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::snapAreas, c.preferences());
}

View SnappingPage(SettingsContext c) {
    return Observing("SnappingPage", {&c.preferences(), c.controller}, [c](const Environment&) {
        const KestaPreferences& prefs = c.preferences();
        const bool on = prefs.snapAreasOn();
        const SnapSkipKey key = prefs.skipKey();
        const double aspect = ui::snapSceneAspect(c.controller->state->displays);
        Binding<bool> isOn{[on] { return on; }, [c](bool v) { setSnapAreasOn(c, v); }};
        std::vector<ui::KestaSegment<SnapSkipKey>> segments;
        for (SnapSkipKey k : SnapSkipKey::allCases())
            segments.push_back({k, snapSkipKeySegmentTitle(k), {}, {}});
        View picker = ui::KestaSegmented<SnapSkipKey>(key, segments, 30, false,
                                                      [c](SnapSkipKey k) { chooseSkipKey(c, k); })
                          .padding(Edge::leading, 46)
                          .id("snapping.skipKey");
        std::vector<View> content{
            KestaPageHead("rectangle.dashed", ColorValue(snapAreasTint()), "Snap areas",
                          "Drag a window by its title bar to an edge or a corner: a glass preview "
                          "shows where it will "
                          "go, and it goes there when you let go.",
                          KestaSwitch("Snap areas", isOn).id("snapping.switch")),
            ui::ScreenScene(snappingSceneOptions(aspect))
                .opacity(on ? 1 : 0.6)
                .id("snapping.scene"),
            ui::SettingModule("hand.raised", "Skip snapping", skipSnappingDetail(key), std::nullopt,
                              picker)
                .disabled(!on)
                .id("snapping.skip"),
            KestaNote("If macOS’s own tiling also moves windows dragged to an edge, turn off “Drag "
                      "windows to "
                      "screen edges to tile” in Desktop & Dock")};
        View page =
            KestaInspectorPage("Snap areas", on ? "On" : "Off", std::move(content), {}, *c.router);
        return animation(page, standardSpring(), on);
    });
}

}  // namespace kesta
