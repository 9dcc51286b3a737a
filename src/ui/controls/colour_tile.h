#pragma once
// A square tile of one colour with a white symbol: a size × size continuous
// rounded tile (radius 0.3 × size), the symbol semibold at 0.48 × size; hidden from
// accessibility. The lit tile carries a soft top highlight and a shade below.

#include <string>

#include "view/view.h"

namespace ui {

view::View ColourTile(std::string symbol, view::ColorValue color, double size, bool isOn);

}  // namespace ui
