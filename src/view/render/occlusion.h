#pragma once
// Overdraw: what later opaque drawing hides. A fill, stroke, text or image drawn
// straight onto the target and then painted over by an opaque op need not be
// drawn where it is hidden, and a repaint need not clear what an opaque op will
// cover. Opaque means: every pixel of a whole-pixel box ends at alpha 1 whatever
// was beneath (a plain colour or an opaque picture, OVER or SOURCE, inside its
// clips' rectangular interiors, in groups that composite it unchanged).
// Every box is conservative, so the pixels come out exactly as a full play gives.

#include <optional>
#include <vector>

#include "view/render/display_list.h"
#include "view/render/image.h"

namespace view {

// The pixel grid a list is played onto: user space in points, `scale` device
// pixels per point, the device origin `originX`, `originY` pixels from user space's.
struct PixelGrid {
    double scale = 1;
    double originX = 0, originY = 0;
};

// How one play of a list spares hidden drawing.
struct OcclusionPlan {
    // Per op (by index): nothing when drawn as it is; otherwise what is left of it:
    // none when it is hidden entirely, or, for the fill of a rectangle in a plain
    // colour under no clip but boxes of whole pixels, the boxes (points, whole
    // pixels) of it that show, each drawn as the rectangle cut to it (a clip
    // instead would take the drawing library another way to the same picture,
    // with other roundings at the edges).
    std::vector<std::optional<std::vector<Rect>>> visible;
    // The parts of the repaint area (points) that no opaque op covers: only they
    // need clearing.
    std::vector<Rect> uncovered;

    const std::optional<std::vector<Rect>>* at(size_t index) const {
        return index < visible.size() && visible[index] ? &visible[index] : nullptr;
    }
};

// The plan for playing `ops` in `appearance` on `grid`, over `area` (points, on
// whole pixels; empty: everywhere, with nothing to clear). An area off the
// pixel grid spares nothing.
OcclusionPlan planOcclusion(const std::vector<DisplayOp>& ops, Appearance appearance, PixelGrid grid,
                            const std::vector<Rect>& area);

// The whole pixels of `grid` inside `r` (points), as a box in points; null when
// none lies wholly inside.
Rect wholePixelsInside(const PixelGrid& grid, Rect r);

// The grid `cr` plays onto, when its matrix maps user space onto it unrotated and
// unscaled (beyond the target's device scale) on whole pixels; nothing otherwise.
std::optional<PixelGrid> pixelGridOf(cairo_t* cr);

// A rectangle inside `path` whose every point the fill covers with the non-zero
// rule (the exact box for an axis-aligned rectangle); null when none is known.
// Unlike a flattened test, it needs no drawing context.
Rect interiorBox(const Path& path);

// The rectangle a path of one axis-aligned rectangle outlines; nothing for any other.
std::optional<Rect> rectangleOf(const Path& path);

// The rectangle outlined by `rectangle` (a path rectangleOf knows) cut to `box`,
// its edges inside the box kept exactly as they were.
Path cutRectangle(const Path& rectangle, Rect box);

// Whether every pixel of `bitmap` is opaque (kept per bitmap, safe from any thread).
bool isOpaqueBitmap(const BitmapRef& bitmap);

// `a` less `b`, as at most four boxes.
std::vector<Rect> subtractRect(Rect a, Rect b);

// Turns sparing hidden drawing off and on (on by default), for comparing the
// pixels of the two.
void setOcclusionCulling(bool on);
bool occlusionCulling();

}  // namespace view
