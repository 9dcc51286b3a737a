#pragma once
// An opaque fill of a large convex shape (a card, a window's background) as its
// interior's whole pixels, filled as one box, and the ring between that box and
// the outline: the same pixels as the shape filled whole, most of them set by
// the drawing library's fast box fill instead of its scan converter.

#include <cairo.h>

#include "view/render/color.h"
#include "view/render/path.h"

namespace view {

// Fills `path` (non-zero rule) in `colour` with `mode` that way and returns true;
// false, having drawn nothing, when the fill is not one it can split exactly:
// translucent, another mode, a shape without a known interior, a clip that is not
// one box of whole pixels, a rotating matrix, or too small to gain.
bool fillThroughInterior(cairo_t* cr, const Path& path, Color colour, cairo_operator_t mode);

}  // namespace view
