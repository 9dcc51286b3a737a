#pragma once
// A shadow mask moved by part of a device pixel, as compositing it that far off
// the pixel grid with a bilinear filter samples it: each pixel of the result
// mixes four of the mask's with the compositor's own weights (sevenths of a
// pixel, to 1/128) and rounding. The weights are the same for every pixel, so
// the mixing is done here, without the compositor's general filtered path.

#include <cairo.h>

#include <optional>

namespace view {

// The pixels of `mask` (A8) moved right and down by `fx`, `fy` of a device pixel
// (0…1) into `out` (A8, one pixel larger each way), exactly as painting `mask`
// through a bilinear pattern moved so far gives them. False, with `out` left
// alone, where that cannot be promised (a scale other than 1 or 2, a device
// offset off the pixel grid): the caller paints through the pattern.
bool shiftMaskBilinear(cairo_surface_t* mask, double fx, double fy, cairo_surface_t* out);

}  // namespace view
