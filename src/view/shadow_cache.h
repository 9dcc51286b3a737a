#pragma once
// Blurred shadow masks, kept for reuse: a group's shadow is its content's alpha,
// blurred. Rows of a list cast the same shadow again and again, and a repaint
// casts the same ones as the last frame, so a mask is made once per distinct
// content (its exact pixels, size and device placement within a pixel) and blur,
// and the last few stay. Any thread (one lock guards the cache).

#include <cairo.h>

#include <cstddef>

#include "view/cairo_handles.h"

namespace view {

// The alpha of `image` (an ARGB32 surface) blurred by `sigmaPixels`, in a surface
// with the same device offset and scale, so it lines up pixel for pixel.
CairoSurface blurredAlphaMask(cairo_surface_t* image, double sigmaPixels);

struct ShadowCacheStats {
    std::size_t hits = 0;
    std::size_t misses = 0;
    std::size_t entries = 0;
};
ShadowCacheStats shadowCacheStats();
// Forgets every kept mask (tests).
void resetShadowCache();

}  // namespace view
