#pragma once
// The colour tile lives in the House kit; this name stays for the app's views.

#include "kit/house/colour_tile.h"

namespace ui {

using house::ColourTile;

}  // namespace ui
