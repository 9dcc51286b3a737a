#pragma once
// A surface object of its own over a kept image surface's pixels. A cache hands
// out the same pixels to every drawing, and each places them anew (device offset
// and scale); drawings on several threads at once must not move each other's.

#include <cairo.h>

#include "view/render/cairo_handles.h"

namespace view {

// A new image surface over the pixels of `image` (same format, size and stride),
// which it holds until it is destroyed, placed as `image` is now. `image` itself
// when it is not an image surface with pixels or no surface can be made. Its
// pixels are only read.
CairoSurface surfaceOverPixels(cairo_surface_t* image);

// Gives `surface` the device offset and scale of `like`: placed as it is.
void placeLike(cairo_surface_t* surface, cairo_surface_t* like);

}  // namespace view
