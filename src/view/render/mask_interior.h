#pragma once
// Where a blurred shadow mask holds one value: the inside of a translucent card's
// shadow is as even as its fill. Compositing a colour through such a part of the
// mask gives, pixel for pixel, what a plain box of that colour scaled by the value
// gives, and a box skips reading the mask. Found once, when a kept mask is made;
// read from any thread after that.

#include <cairo.h>

#include <optional>

#include "view/render/path.h"

namespace view {

// A rectangle of an A8 surface's pixels, [x0, x1) × [y0, y1), every one `value`.
struct MaskInterior {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    unsigned char value = 0;
    friend bool operator==(const MaskInterior&, const MaskInterior&) = default;
};

// The largest such rectangle through the centre of `mask` (A8) found along its
// middle row or its middle column; none for a mask whose centre is clear or too
// small to be worth a box.
std::optional<MaskInterior> findMaskInterior(cairo_surface_t* mask);

// Keeps what findMaskInterior finds with `mask`, for maskThroughInterior; done
// before the mask is shared.
void noteMaskInterior(cairo_surface_t* mask);
// What was kept with `mask`, or null.
const MaskInterior* maskInterior(cairo_surface_t* mask);
// Keeps with `to` what was kept with `from` (a surface over the same pixels).
void copyMaskInterior(cairo_surface_t* from, cairo_surface_t* to);

// The same pixels as cairo_mask_surface(cr, mask, x, y) with the solid source of
// `cr`: where the mask has an interior noted, the mask lands on whole device
// pixels and the clip is of whole pixels, that part is drawn as a plain box of
// the colour the mask would let through and the rest through the mask.
void maskThroughInterior(cairo_t* cr, cairo_surface_t* mask, double x, double y);

}  // namespace view
