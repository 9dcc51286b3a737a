#include "ui/settings/window/power_page.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "ui/panel/pictograms.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "view/animation.h"
#include "view/state.h"
#include "view/windows/application.h"

namespace kesta {

using namespace view;

void setKestaEnabled(SettingsContext c, bool on) {
    c.preferences().setEnabled(on);
    c.controller->refreshMacTiling();
    c.controller->refreshState();
}

View KestaPowerPage(SettingsContext c) {
    return Observing("KestaPowerPage", {c.controller}, [c](const Environment&) {
        const KestaState state = *c.controller->state;
        const bool enabled = state.isEnabled;
        const double aspect = ui::snapSceneAspect(state.displays);
        Binding<bool> isOn{[enabled] { return enabled; }, [c](bool v) { setKestaEnabled(c, v); }};
        View head = KestaPageHead(
            "rectangle.split.2x2", house::House::accent(), "Shortcuts and snap areas",
            enabled ? "Press a shortcut or drag a window to an edge, and it goes to a half, a third, a corner or "
                      "the whole screen."
                    : "Off for now: shortcuts and drags leave your windows where they are.",
            KestaSwitch("Shortcuts and snap areas", isOn).id("power.switch"));
        ui::ScreenSceneOptions scene{.places = {ui::pictogramRect(WindowAction::leftHalf, aspect),
                                                ui::pictogramRect(WindowAction::topRight, aspect),
                                                ui::pictogramRect(WindowAction::bottomRight, aspect)},
                                     .aspect = aspect,
                                     .label = std::string(WindowAction(WindowAction::leftHalf).title()),
                                     .gap = 10,
                                     .cornerRadius = 14};
        View quit = KestaSettingRow(
            {.symbol = "xmark.circle",
             .symbolOn = false,
             .title = "Quit Orrinvel Kesta",
             .subtitle = "Your windows stay where they are; shortcuts and snap areas stop until you open it again"},
            KestaPillButton("Quit", [] { Application::shared().terminate(); }).id("power.quit"));
        View page = KestaInspectorPage("Orrinvel Kesta", state.statusLine(),
                                       {head, ui::ScreenScene(scene).id("power.scene"), quit}, {}, *c.router);
        return animation(page, house::animation(house::OrrinvelMotion::standard()), enabled);
    });
}

}  // namespace kesta
