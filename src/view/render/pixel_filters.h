#pragma once
// Pixel filters on ARGB32 image surfaces (premultiplied): the blur of groups and
// shadows, saturation and brightness. Any thread.

#include <cairo.h>

#include "view/render/cairo_handles.h"

namespace view {

// Pixel effects on an ARGB32 image surface (premultiplied), used by groups.
void gaussianBlur(cairo_surface_t* image, double sigmaPixels, bool alphaOnly);
// The alpha of `image` (ARGB32) blurred as gaussianBlur(…, true) blurs it, as an A8
// surface with its device offset and scale; without an ARGB32 copy. Null for
// another format or when no surface can be made.
CairoSurface gaussianBlurredAlpha(cairo_surface_t* image, double sigmaPixels);
void adjustSaturation(cairo_surface_t* image, double amount);
void adjustBrightness(cairo_surface_t* image, double amount);

}  // namespace view
