#pragma once
// The settings window's views for kesta-render.

#include "view/view.h"

namespace gallery {

// An 820 × 700 settings window: glass, a column page, an inspector page with
// every row kind on its panel, the rim.
view::View settingsWindowSheet();
// The desktop picture's cases: a picture, the dawn in two spaces, the plain colour.
view::View desktopPictureSheet();

}  // namespace gallery
