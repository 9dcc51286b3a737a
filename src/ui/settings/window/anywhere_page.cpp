#include "ui/settings/window/anywhere_page.h"

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "ui/panel/pictograms.h"
#include "ui/panel/settings_controls.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "view/animation.h"
#include "view/state.h"

namespace kesta {

using namespace view;

std::string anywhereSubtitle(const AnywhereSettings& a) {
    return a.isOn ? "Hold " + a.modifiers.symbols() + " and drag" : "Off";
}

bool anywhereNotListening(const AnywhereSettings& a, const KestaState& s) {
    return a.isOn && s.isEnabled && s.hasAccessibility && !s.isLocked &&
           !s.engine.anywhereListening;
}

void setAnywhere(SettingsContext c, bool on, KeyModifiers modifiers) {
    c.preferences().setAnywhere(on, modifiers);
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::anywhere, c.preferences());
}

View AnywherePage(SettingsContext c) {
    return Observing("AnywherePage", {c.controller, &c.preferences()}, [c](const Environment&) {
        const KestaState state = *c.controller->state;
        const AnywhereSettings a = c.preferences().anywhere();
        const KestaGeneralTopic topic = KestaGeneralTopic::anywhere;
        const double aspect = ui::snapSceneAspect(state.displays);
        const std::string subtitle = anywhereSubtitle(a);

        View scene =
            ui::ScreenScene({.places = {ui::pictogramRect(WindowAction::center, aspect)},
                             .aspect = aspect,
                             .label = a.isOn ? std::optional<std::string>(subtitle) : std::nullopt,
                             .symbol = std::string("arrow.up.and.down.and.arrow.left.and.right"),
                             .gap = 10,
                             .cornerRadius = 14})
                .id("anywhere.scene");
        Binding<bool> isOn{[a] { return a.isOn; },
                           [c, a](bool v) { setAnywhere(c, v, a.modifiers); }};
        View head = KestaPageHead(
            std::string(topic.symbol()), topic.color(), "Move and resize from anywhere",
            a.isOn ? "Hold " + a.modifiers.symbols() +
                         " and drag anywhere in a window to move it. Drag with the right "
                         "button to resize it from the nearest corner."
                   : "Off: windows move by their title bars, as usual.",
            KestaSwitch("Move and resize from anywhere", isOn).id("anywhere.switch"));
        std::vector<ui::KestaSegment<KeyModifiers>> segments;
        for (KeyModifiers m : AnywhereSettings::modifierChoices())
            segments.push_back({m, m.symbols(), {}, {}});
        View picker =
            ui::KestaSegmented<KeyModifiers>(a.modifiers, segments, 30, false,
                                             [c, a](KeyModifiers m) { setAnywhere(c, a.isOn, m); })
                .id("anywhere.keys")
                .disabled(!a.isOn);
        std::vector<View> content{
            scene, head,
            ui::SettingModule("keyboard", "Keys to hold",
                              "Held while you press, then let go of them whenever you like.",
                              std::nullopt, picker),
            KestaSettingRow({.symbol = std::string("rectangle.dashed"),
                             .symbolOn = false,
                             .title = "Snap areas work too",
                             .subtitle = std::string(
                                 "Move a window to an edge or a corner this way, and it snaps "
                                 "there as it does from its title bar")})};
        if (anywhereNotListening(a, state))
            content.push_back(
                transition(KestaSettingRow({.symbol = std::string("exclamationmark.circle"),
                                            .symbolOn = false,
                                            .title = "Not listening yet",
                                            .subtitle = std::string("It needs Accessibility, as "
                                                                    "snapping does")})
                               .id("anywhere.notListening"),
                           Transition::opacity()));
        content.push_back(
            KestaNote("Only presses with exactly these keys held are Orrinvel Kesta’s; every other "
                      "click goes to the app as usual"));
        View page =
            KestaInspectorPage("Move from anywhere", subtitle, std::move(content), {}, *c.router);
        return animation(page.environment(house::settingTint, topic.color()),
                         house::animation(house::OrrinvelMotion::standard()),
                         std::to_string(a.isOn) + ":" + std::to_string(a.modifiers.rawValue()));
    });
}

}  // namespace kesta
