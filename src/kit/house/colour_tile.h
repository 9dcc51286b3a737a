#pragma once
// The House colour square: a continuous rounded square of one colour with a white system
// symbol on it, the common icon of sidebars, rows, page heads and the app's own views. It is
// decoration beside a title, so accessibility skips it.

#include <string>

#include "view/view.h"

namespace house {

// s × s, corner radius 0.3 × s, the symbol semibold at 0.48 × s; grey when off (a grey that
// follows the appearance), with a white top-edge highlight either way.
view::View ColourTile(std::string symbol, view::ColorValue color, double size, bool isOn);

// The grey of a tile that is off: opaque white 0.78 in the light appearance, 0.32 in the dark.
const view::ColorValue& colourTileOffGrey();

}  // namespace house
