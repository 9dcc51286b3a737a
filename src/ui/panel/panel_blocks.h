#pragma once
// The menu-bar panel's building blocks: the frosted glass the panel sits on (with
// its outer shadow and top-edge highlight), the hairline between sections, the
// capsule push button and its press fade, a shortcut as one line of glyphs, and a
// row of small key caps. None keeps state: the pressed flag comes from the caller.
// Rounded rectangles have continuous corners. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "geometry/key_shortcut.h"
#include "view/view.h"

namespace ui {

// `content` on the panel glass of a continuous rounded rectangle of `cornerRadius`.
view::View KestaPanelGlass(view::View content, double cornerRadius);
namespace KestaPanelGlassParts {
// Two stacked shadows that show only outside the shape (the fills never do).
view::View OuterShadow(double cornerRadius);
// A 1-point highlight along the top edge, fading out within the top corners.
view::View TopEdge(double cornerRadius);
}  // namespace KestaPanelGlassParts

// A 0.5-point line as wide as it is offered.
view::View KestaPanelHair();

// The press style of the panel's buttons: the label at 72 % while pressed.
view::View KestaPanelPressFade(view::View label, bool pressed);

// A capsule push button that keeps its ideal size.
struct KestaPanelButton {
    std::string title;  // shown verbatim
    bool primary = false;
    std::function<void()> action;

    view::View body(bool pressed = false) const;
    // What a click does.
    void press() const {
        if (action) action();
    }
};

// The shortcut's modifier symbols and key label, or the empty text, announced as
// its modifier names and key, or "No shortcut".
view::View KestaPanelGlyphs(std::optional<kesta::KeyShortcut> shortcut, double size, bool onAccent);
// The text and the accessibility label KestaPanelGlyphs shows.
std::string panelGlyphsText(const std::optional<kesta::KeyShortcut>& shortcut);
std::string panelGlyphsLabel(const std::optional<kesta::KeyShortcut>& shortcut);

// One small cap per text, 3 points apart, read as one element.
view::View KestaPanelKeyCaps(std::vector<std::string> keys);

}  // namespace ui
