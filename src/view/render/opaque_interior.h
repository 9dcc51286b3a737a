#pragma once
// Where a group's content is certainly opaque: there the content, composited
// over its own shadow, hides the shadow entirely, so the renderer composites a
// shadow only around that area. Both answers are conservative: every pixel they
// name is fully covered; they may leave covered pixels out.

#include <cairo.h>

#include <vector>

#include "view/render/path.h"

namespace view {

// Which square tiles of `image` (ARGB32) have alpha 255 in every pixel: row by
// row, `columns` × `rows` flags; tiles at the right and bottom edges may be cut short.
struct OpaqueTiles {
    static constexpr int size = 16;
    int columns = 0, rows = 0;
    std::vector<bool> opaque;
    bool any() const;
};
OpaqueTiles opaqueTiles(cairo_surface_t* image);

// For a path of one convex closed piece: a rectangle inside it (its bounding box
// inset alike on every side, as little as keeps the corners inside). Null for
// any other path.
Rect convexInterior(const Path& path);

// For a path of one convex closed piece: that rectangle, and the widest and the
// tallest inside it (a rounded card is solid from edge to edge between its
// corners), each kept a quarter point clear of the outline. Empty for any other path.
std::vector<Rect> convexInteriors(const Path& path);

}  // namespace view
