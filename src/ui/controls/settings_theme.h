#pragma once
// The settings window's colour set: light/dark pairs, each built once on first use
// (safe from any thread), resolving to the dark member in a dark appearance.

#include "view/render/color.h"

namespace ui::KestaSettingsTheme {

const view::ColorValue& accent();
const view::ColorValue& ink();
const view::ColorValue& inkSoft();
const view::ColorValue& inkFaint();
const view::ColorValue& inkMute();
const view::ColorValue& backdrop();
const view::ColorValue& sidebarBackdrop();
const view::ColorValue& cardFill();
const view::ColorValue& cardRim();
const view::ColorValue& hair();
const view::ColorValue& fieldWash();
const view::ColorValue& pillFill();
const view::ColorValue& pillRim();
const view::ColorValue& navFill();
const view::ColorValue& navRim();
const view::ColorValue& selectionWash();
const view::ColorValue& hoverWash();
const view::ColorValue& symbolWash();

}  // namespace ui::KestaSettingsTheme
