#pragma once
// The welcome window's colours: each one a light and a dark value, resolved when
// drawn, so a switch of appearance repaints the window without rebuilding it.
// Every colour is made once, on first use (safe from any thread).

#include <string_view>
#include <vector>

#include "view/render/color.h"

namespace kesta::KestaWelcomePalette {

using view::ColorValue;

const ColorValue& ink();           // main text; the root's foreground
const ColorValue& inkSecondary();  // secondary text, ghost buttons, neutral status
const ColorValue& inkTertiary();   // body text and details
const ColorValue& accent();        // primary buttons, selection, the root's tint
const ColorValue& accentText();
const ColorValue& accentTint();  // accent backgrounds
const ColorValue& fill();        // quiet fills
const ColorValue& separator();
const ColorValue& card();  // the window's card
const ColorValue& cardBorder();
const ColorValue& whiteCard();
const ColorValue& whiteCardBorder();
const ColorValue& shadow();  // always used at a lower opacity
const ColorValue& dotDone();
const ColorValue& dotUpcoming();
const ColorValue& quiet();  // the unselected mark of a choice
const ColorValue& warning();
const ColorValue& success();
const ColorValue& successTint();
const ColorValue& successText();

// Every colour with its name, in the order above (the gallery shows them).
struct NamedColor {
    std::string_view name;
    const ColorValue& color;
};
const std::vector<NamedColor>& allColors();

}  // namespace kesta::KestaWelcomePalette
