#pragma once
// Images drawn by the player: template images through their tint, resampled
// images from the kept resampling of their placement (or a nearby one while they
// move), any other directly.

#include <cairo.h>

#include "view/render/display_list.h"

namespace view::drawing {

void drawImage(cairo_t* cr, const op::Image& im, Appearance appearance, bool fast = true);

}  // namespace view::drawing
