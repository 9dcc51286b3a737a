#pragma once
// Blurred shadow masks, kept for reuse: a group's shadow is its content's alpha,
// blurred. Rows of a list cast the same shadow again and again, and a repaint
// casts the same ones as the last frame, so a mask is made once per distinct
// content (its exact coverage, size and device placement within a pixel) and blur,
// and the last few stay. Any thread (one lock guards the cache).

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "view/render/cairo_handles.h"
#include "view/render/path.h"

namespace view {

// What a group's content is wherever it lies (content_digest.h), and where its
// origin lies in the device space the group is composited in.
struct MovingContent {
    std::uint64_t digest = 0;
    double x = 0, y = 0;
};

// The alpha of `image` (an ARGB32 surface) blurred by `sigmaPixels`, in an A8 surface
// with the same device offset and scale, so it lines up pixel for pixel.
//
// With `moving`: content that slides within a pixel from frame to frame has, while
// it moves, the kept mask of the same content from an earlier frame stand in,
// placed (by its device offset, within a pixel) where the content lies now; a
// mask so blurred moved so little is within a unit or two of the one made in
// place. Content at rest (the same pixels in the frame before) or new gets its own.
CairoSurface blurredAlphaMask(cairo_surface_t* image, double sigmaPixels, const MovingContent* moving = nullptr);

// The shadow mask of one filled path, made without drawing the content offscreen:
// `path` (user space) mapped to device pixels by x·sx + dx, y·sy + dy, filled at
// `alpha` and blurred by `sigmaPixels`. The mask covers the blur's reach around
// the path; `x`, `y` is the device pixel of its top left. Kept by the mapped path's
// shape and placement within a pixel, so a list of equal rows makes one.
//
// A shape that moves within a pixel from one frame to the next (a page sliding
// into place) has, while it moves, the kept mask of the same shape and blur at
// the nearest place within a pixel stand in: it is to be drawn moved by `shiftX`,
// `shiftY` device pixels (less than one each way), and a blurred mask moved so
// little is within a unit of the one made in place. A shape at rest (placed the
// same in the frame before) or without a mask kept from an earlier frame gets its
// own. Frames are those of drawing_frame.h.
struct ShapeMask {
    CairoSurface mask;
    int x = 0, y = 0;
    double shiftX = 0, shiftY = 0;
};
ShapeMask blurredShapeMask(const Path& path, double sx, double sy, double dx, double dy,
                           double alpha, double sigmaPixels);

// `mask` (A8, as the functions above give) moved right and down by `fx`, `fy` of a
// device pixel (0…1) with a bilinear filter: the same pixels compositing `mask`
// that far off the pixel grid samples, kept, so that a shadow whose offset falls
// within a pixel is composited on whole pixels (a fast path) instead of filtered
// at every drawing. One pixel larger each way; the same device offset and scale.
// Kept only for a shift also asked for in an earlier frame (frames of
// drawing_frame.h): a moving shadow would need a new one every frame. Null only
// when no surface can be made.
CairoSurface shiftedMask(cairo_surface_t* mask, double fx, double fy);

struct ShadowCacheStats {
    std::size_t hits = 0;
    std::size_t misses = 0;
    std::size_t entries = 0;
};
ShadowCacheStats shadowCacheStats();
// Forgets every kept mask (tests).
void resetShadowCache();

}  // namespace view
