#pragma once
// Images drawn by the player: template images through their tint, resampled
// images through a resampling onto the target's pixel grid (kept per placement,
// or a nearby one while they move), any other directly.

#include <cairo.h>

#include "view/render/display_list.h"

namespace view::drawing {

// `fast` false: the plain reference, with nothing kept or reused.
void drawImage(cairo_t* cr, const op::Image& im, Appearance appearance, bool fast = true);

}  // namespace view::drawing
