#include "ui/settings/window/mac_tiling_page.h"

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "ui/settings/kesta_page_kit.h"
#include "ui/settings/kesta_rows.h"
#include "view/animation.h"
#include "view/state.h"

namespace kesta {

using namespace view;

namespace {

Animation standardSpring() {
    return house::animation(house::OrrinvelMotion::standard());
}

struct OptionRow {
    MacTilingKey key;
    const char* symbol;
    const char* title;
};
constexpr OptionRow kOptionRows[] = {
    {MacTilingKey::edgeDrag, "rectangle.lefthalf.inset.filled",
     "Drag windows to the left or right edge"},
    {MacTilingKey::topEdgeDrag, "rectangle.tophalf.inset.filled", "Drag windows to the top edge"},
    {MacTilingKey::optionAccelerator, "option", "Hold Option while dragging"},
};

}  // namespace

std::string macTilingSubtitle(const KestaState& state) {
    if (state.macTilingHeld) return "Off while snap areas are on";
    return state.macTilingOn ? "On: it tiles windows too" : "Off";
}

std::string macTilingOptionText(MacTilingKey key, bool held, MacTilingStore& store,
                                const std::optional<MacTilingRecord>& saved) {
    if (!held) return store.isOn(key) ? "On" : "Off";
    bool wasOff = false;
    if (saved)
        if (auto it = saved->find(key); it != saved->end())
            wasOff = it->second == MacTilingSavedValue::off;
    return std::string("Off for now. Yours: ") + (wasOff ? "off" : "on");
}

void setMacTilingHandover(SettingsContext c, bool on) {
    c.preferences().setMacTilingHandover(on);
    c.controller->refreshMacTiling();
    c.controller->refreshState();
}

View MacTilingPage(SettingsContext c) {
    View body =
        Observing("MacTilingPage", {c.controller, &c.preferences()}, [c](const Environment&) {
            const KestaState state = *c.controller->state;
            const bool handover = c.preferences().macTilingHandover();
            KestaMacTiling& tiling = c.controller->macTiling();
            const std::optional<MacTilingRecord> saved =
                state.macTilingHeld ? tiling.saved() : std::nullopt;

            Binding<bool> isOn{[handover] { return handover; },
                               [c](bool v) { setMacTilingHandover(c, v); }};
            std::vector<View> content{KestaPageHead(
                std::string(KestaGeneralTopic(KestaGeneralTopic::macTiling).symbol()),
                KestaGeneralTopic(KestaGeneralTopic::macTiling).color(),
                "Hand edge tiling to Orrinvel Kesta",
                "macOS tiles a window you drag to a screen’s edge too, which fights snap areas. "
                "Orrinvel Kesta can "
                "turn that off while snap areas are on, and put it back when you quit.",
                KestaSwitch("Hand edge tiling to Orrinvel Kesta", isOn).id("macTiling.switch"))};
            for (const OptionRow& row : kOptionRows)
                content.push_back(
                    KestaSettingRow({.symbol = std::string(row.symbol),
                                     .symbolOn = false,
                                     .title = row.title,
                                     .subtitle = macTilingOptionText(row.key, state.macTilingHeld,
                                                                     tiling.store(), saved)})
                        .id("macTiling.option." + std::string(row.key.rawValue())));
            if (!c.preferences().snapAreasOn() && handover) {
                KestaSettingsRouter* router = c.router;
                content.push_back(transition(
                    KestaSettingRow(
                        {.symbol = std::string("info.circle"),
                         .symbolOn = false,
                         .title = "Snap areas are off",
                         .subtitle = std::string("So macOS’s own tiling is on, as you had it")},
                        KestaPillButton(
                            "Snap Areas…",
                            [router] { router->setSection(KestaSettingsSection::snapAreas); })
                            .id("macTiling.snapAreas"))
                        .id("macTiling.info"),
                    Transition::opacity()));
            }
            content.push_back(KestaNote(
                "Your own settings come back when you quit Orrinvel Kesta or turn snap areas off, "
                "and if it ever stops by accident. You can also change them in System Settings "
                "› Desktop & Dock"));
            View page = KestaInspectorPage("macOS tiling", macTilingSubtitle(state),
                                           std::move(content), {}, *c.router);
            return animation(animation(page, standardSpring(),
                                       std::string(state.macTilingHeld ? "held" : "free")),
                             standardSpring(), std::string(handover ? "handover" : "kept"));
        });
    // Each showing reads the tiling facts again; it never takes the tiling over.
    KestaController* controller = c.controller;
    return onAppear(body, [controller] { controller->recheck(); });
}

}  // namespace kesta
