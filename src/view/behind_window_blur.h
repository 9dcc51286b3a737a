#pragma once
// What a material that blends behind its window shows: the pixels under the window,
// blurred. The desktop's pictures draw each window over what lies below it; before a
// window's own pixels go down, this blurs that backdrop inside the window's materials.
// Owned by whoever composites windows (the application's window painter). Main thread.

#include <cairo.h>

#include "platform/geometry.h"
#include "view/render/display_list.h"

namespace view {

// How far a behind-window material spreads what lies under it, in points.
inline constexpr double kMaterialBlurRadius = 20;

// Blurs, in the image surface `cr` draws into, what lies under every material of
// `list` that blends behind the window (its blending 0), clipped to the material's
// shape. `origin` is where the window's top-left corner stands in `cr`'s user space.
// A window fading in or out (`opacity` under 1) blurs as much less. Other surfaces
// and lists without such materials are left alone.
void blurBehindMaterials(cairo_t* cr, const DisplayList& list, platform::Point origin, double opacity = 1,
                         double radius = kMaterialBlurRadius);

// Three box blurs across and down (close to a Gaussian of that radius) of an ARGB32
// image surface, in place; `radius` in pixels.
void blurImageSurface(cairo_surface_t* image, double radius);

}  // namespace view
