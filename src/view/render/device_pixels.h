#pragma once
// Where drawing lands on a Cairo target's device pixels: the scale, user-space
// rectangles shrunk or grown to whole pixels, and rectangles mapped in and out of
// the matrix. Shared by the renderer's player and what it composites.

#include <cairo.h>

#include "view/render/color.h"
#include "view/render/path.h"

namespace view::drawing {

void setColor(cairo_t* cr, Color c);

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

double deviceScale(cairo_t* cr);

// `r` (in the space of `cr` without its matrix) shrunk to the whole pixels of the
// target it covers; null when it covers none.
Rect innerPixels(cairo_t* cr, Rect r);

// `r` (user space) grown to the whole pixels of the target it touches; `r` itself
// under a rotating matrix.
Rect outerPixels(cairo_t* cr, Rect r);

// `r` mapped by `m`, which neither rotates nor shears.
Rect mapped(const cairo_matrix_t& m, Rect r);

// `r` in user space, mapped to the space of `cr` without its matrix.
Rect withoutMatrix(cairo_t* cr, Rect r);

// `r` in the space of `cr` without its matrix, mapped to user space.
Rect withMatrix(cairo_t* cr, Rect r);

}  // namespace view::drawing
