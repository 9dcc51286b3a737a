#pragma once
// The menu-bar panel's own colours and fonts. Each value is made once, on first
// read, under the language's once-only guard, and never changes. Pairs resolve to
// their dark value when the drawing appearance best matches dark, so a change of
// appearance recolours without rebuilding any view.

#include "view/render/color.h"
#include "view/text.h"

namespace ui::KestaPanelTheme {

using view::ColorValue;
using view::Font;

const ColorValue& ink();
const ColorValue& inkSoft();
const ColorValue& inkFaint();
const ColorValue& accent();
const ColorValue& accentText();
const ColorValue& accentWash();
const ColorValue& glassTint();
const ColorValue& topGlint();
const ColorValue& glassRim();
const ColorValue& glassEdge();
const ColorValue& shadowFar();
const ColorValue& shadowNear();
const ColorValue& hair();
const ColorValue& wash();
const ColorValue& capFill();
const ColorValue& capRim();
// Plain colours, the same in both appearances.
const ColorValue& onAccent();
const ColorValue& onAccentSoft();
const ColorValue& onAccentWash();

const Font& titleFont();
const Font& statusFont();
const Font& sectionFont();
const Font& rowTitleFont();
const Font& rowDetailFont();
const Font& commandFont();
const Font& commandKeyFont();
const Font& captionFont();
const Font& buttonFont();

}  // namespace ui::KestaPanelTheme
