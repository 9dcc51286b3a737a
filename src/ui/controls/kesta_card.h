#pragma once
// The settings card look: a continuous rounded face of `cardFill` behind the
// content, a 0.5-point rim of `cardRim` inside its edge over it, and a faint
// shadow (black 3 %, blur 1, one point down) under the whole.

#include "view/view.h"

namespace ui {

view::View kestaCard(view::View content, double radius);

}  // namespace ui
