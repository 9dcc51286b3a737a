#pragma once
// Large translucent shapes and rings (an outline less its inside, filled even-odd:
// a card's border and its top highlight) drawn through their kept coverage. The
// scan converter walks every row of a shape's box, card after card and frame after
// frame; the coverage of the same shape on the same place within a pixel is the
// same, so it is made once into an A8 mask, and each drawing composites the source
// through the mask around its middle: nothing where a ring is clear, a plain box
// where a card is whole. Any thread (one lock guards the kept masks).

#include <cairo.h>

#include <cstddef>

#include "view/render/path.h"

namespace view {

// Fills `ring` (user space of `cr`, even-odd) with the source and operator of
// `cr`, giving the same pixels cairo_fill gives, through a kept mask. False, with
// nothing drawn, where that is not known to be so: another target than an image,
// an operator other than OVER, an opaque source (the drawing library blends those
// its own way), a rasteriser other than the antialiased one, a rotated matrix, a
// clip other than one box of whole pixels, a ring without curves (the library
// fills boxes its own way), a small ring, or a vertex mapped inexactly to the edge
// of rounding to the library's 1/256 pixel. A clip cutting the ring is part of
// what its mask is kept by: the library's coverage changes along the clip's edges.
// A shape seen for the first time is left to the library too (false): a mask is
// made only for one seen again, so that one moving within a pixel from frame to
// frame makes none.
bool fillRingThroughMask(cairo_t* cr, const Path& ring);
// The same for `shape` filled by the non-zero rule.
bool fillShapeThroughMask(cairo_t* cr, const Path& shape);

struct CoverageMaskStats {
    std::size_t hits = 0;
    std::size_t misses = 0;
    std::size_t entries = 0;
    std::size_t bytes = 0;
};
CoverageMaskStats coverageMaskStats();
// Forgets every kept mask (tests).
void resetCoverageMasks();

}  // namespace view
