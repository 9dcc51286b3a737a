#pragma once
// A kept shadow mask standing in for content that moved within a pixel is placed
// by a device offset off the pixel grid, and a mask so placed is composited
// through the compositor's filtered path, slowly, pixel by pixel. The same
// pixels come from the mask's own pixels under the whole part of that offset,
// composited that much further off the grid, which the renderer then moves
// within a pixel once on its fast path (shiftedMask). Any thread: the mask is
// only read, never placed anew.

#include <cairo.h>

#include "view/render/cairo_handles.h"

namespace view {

// `mask` (an image surface) about to be composited `x`, `y` away (user space, no
// matrix): when its device offset lies off the pixel grid, the same pixels under
// the whole part of its offset, with `x`, `y` moved by the rest so that every
// pixel lands where it did; else `mask` itself, `x`, `y` unchanged (also when no
// surface can be made).
CairoSurface onWholeDeviceOffset(cairo_surface_t* mask, double& x, double& y);

}  // namespace view
