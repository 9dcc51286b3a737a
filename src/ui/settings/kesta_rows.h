#pragma once
// The rows and small controls of the settings pages: the card-like setting row with a
// symbol tile, its switch form, the switch, the tile; the clickable row of a section's
// list with its colour square; and the pill button style. They hold no settings: a page
// passes the values to show and the closures and bindings to act on. Main thread.

#include <functional>
#include <optional>
#include <string>

#include "view/binding.h"
#include "view/controls.h"
#include "view/view.h"

namespace kesta {

// The 28-point tile of a row's symbol: lit, the environment's setting tint (or the
// accent) with a white glyph; unlit, a faint wash with a soft glyph.
view::View KestaRowSymbol(std::string symbol, bool on);

struct KestaSettingRowOptions {
    std::optional<std::string> symbol;
    bool symbolOn = false;
    std::string title;
    std::optional<std::string> subtitle;  // only an absent one is left out
    std::function<void(bool)> onHoverChange;
};
// A card of its own: the tile (when there is a symbol), the texts and the control.
view::View KestaSettingRow(KestaSettingRowOptions options, view::View control = view::EmptyView());

// The platform switch with its label hidden; the title stays its accessibility label.
view::View KestaSwitch(std::string title, view::Binding<bool> isOn);

struct KestaSwitchRowOptions {
    std::optional<std::string> symbol;
    std::string title;
    std::optional<std::string> subtitle;
    view::Binding<bool> isOn;
    std::function<void(bool)> onHoverChange;
};
// A setting row whose tile is lit while the switch is on.
view::View KestaSwitchRow(KestaSwitchRowOptions options);

// A size × size rounded square of `color` (faint at 45 % when off) with a white symbol.
view::View KestaColourSquare(std::string symbol, view::ColorValue color, double size, bool isOn);

struct KestaColumnRowOptions {
    std::string symbol;
    view::ColorValue color;
    std::string title;
    std::optional<std::string> subtitle;
    bool selected = false;
    bool isOn = true;
    std::function<void()> choose;
    view::View trailing;  // outside the clickable area
    std::string id;       // names the row for tests and the demo; empty: the title
};
// A row of a section's list: a click on its square or texts (the empty stretch after
// them included) runs `choose`; the trailing view and the chevron do not. A wash
// comes in under the pointer.
view::View KestaColumnRow(KestaColumnRowOptions options);

// The pill-shaped buttons of the settings pages: prominent pills are accent-filled
// with white medium text, plain ones white with a rim and a one-point shadow. Pressed
// pills show at 70 %, disabled ones at 45 % (and do not dim further when pressed).
struct KestaPillStyle {
    bool prominent = false;
    view::View body(const view::ButtonConfiguration& configuration, const view::Environment& env) const;
    view::ButtonStyle style() const;
};
// A pill's label: an 11-point semibold icon 6 points before the title.
view::View KestaPillLabel(std::optional<std::string> symbol, std::string title);
// A button in the pill style.
view::View KestaPillButton(std::string title, std::function<void()> action, bool prominent = false,
                           std::optional<std::string> symbol = std::nullopt);

}  // namespace kesta
