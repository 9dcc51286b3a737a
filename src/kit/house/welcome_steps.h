#pragma once
// The views an onboarding flow builds its steps from: a step heading, the body
// text style, a footer with position dots and the step's buttons, a capsule
// button style, a feature row with a coloured tile, a selectable choice card and
// its round check mark. Each is a view of its fields; only the button and the
// choice card keep a hover flag of their own. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "view/render/color.h"
#include "view/controls.h"
#include "view/view.h"

namespace house {

// A step heading: 22-point bold, wrapping as it needs, 4 points of air above.
view::View HouseStepTitle(std::string text);
// Body text: 13-point, line spacing 3, the soft ink, wrapping as it needs.
view::View houseStepBody(view::View content);
// Dots for `count` steps with `index` current (from 0); read out as "Step 3 of 5".
view::View HouseStepDots(int count, int index);
// The dots, a spacer and the buttons in a 72-point row.
view::View HouseStepFooter(int count, int index, view::View buttons);

// The welcome's capsule button: accent-filled when prominent, a raised module
// otherwise, 32 points high, at least `minWidth` wide.
struct HouseWelcomeButtonStyle {
    static constexpr double defaultMinWidth = 64;
    bool prominent = false;
    std::optional<double> minWidth = defaultMinWidth;

    static HouseWelcomeButtonStyle make(bool prominent) { return {prominent, defaultMinWidth}; }
    // The button's body for its configuration (the label and the pressed state).
    view::View body(const view::ButtonConfiguration& c) const;
    view::ButtonStyle style() const;
};

// A 50-point row on a raised module: a 28-point tile in `color` holding `tile`
// (drawn white), the title and the detail on one line each.
view::View HouseFeatureRow(view::ColorValue color, std::string title, std::string detail, view::View tile);
view::View HouseFeatureRow(view::ColorValue color, std::string title, std::string detail, std::string symbol);
// A system symbol at 13-point semibold, for a feature row's tile.
view::View HouseFeatureSymbol(std::string name);

// A card to choose: a round icon, the title, the wrapping detail and an accessory
// under it, and a check mark; a click runs `choose`.
view::View HouseChoiceCard(std::string symbol, std::string title, std::string detail, bool selected,
                           std::function<void()> choose, view::View accessory = view::EmptyView());
// The round check mark of a choice card, 20 × 20.
view::View HouseCheckMark(bool selected);

}  // namespace house
