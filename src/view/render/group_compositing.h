#pragma once
// Group compositing: a popped group's surface drawn through its effects and
// shadows, groups whose shadows come from one shape, and masks a clip can draw.
// Used by the player.

#include <cairo.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/display_list.h"
#include "view/render/shadow_cache.h"

namespace view::drawing {

// A group being drawn: its surface and where its content lies.
struct GroupFrame {
    op::BeginGroup group;
    CairoPattern content;  // set once the mask starts
    bool widened = false;  // its content is drawn past a repaint's area (one more save)
    size_t index = 0;      // of its BeginGroup
    Rect drawn = Rect::null();  // where its content lies, when its effects do not move it
    Rect opaque = Rect::null();  // without the matrix: where its content is certainly opaque, when known so
};

// The pixels of a popped group's surface.
double keptPixels(cairo_pattern_t* content);

// What a shadowed group's content is wherever it lies, and where it lies: for the
// masks of content that slides within a pixel.
MovingContent movingContent(cairo_t* cr, const std::vector<DisplayOp>& ops, size_t begin, size_t end,
                            Appearance appearance, Rect unclipped = Rect::null());

// Draws the image surface of a popped group through its effects.
void finishGroup(cairo_t* cr, GroupFrame& frame, CairoPattern mask, Appearance appearance, Rect covered,
                 const MovingContent* moving = nullptr);

// A group that only casts shadows of one filled shape in a plain colour: its
// shadows come from the shape itself, blurred once and kept, and the fill is
// drawn straight onto the target, with no offscreen surface for the content.
// False when the group is anything else (the general path draws it).
bool drawShapeShadowGroup(cairo_t* cr, const op::BeginGroup& g, const DisplayOp& content,
                          Appearance appearance, Rect covered);

// A mask made only of opaque plain fills is the union of their shapes, which a
// clip draws without the two offscreen surfaces a general mask needs. The pieces
// must all turn the same way, so that the non-zero rule on their sum is their
// union, and no two may meet on a pixel. Returns the clip path, or nothing when
// the group needs the general path.
std::optional<Path> maskClipPath(const std::vector<DisplayOp>& ops, size_t maskBegin,
                                 size_t end, Appearance appearance);

// A masked group that a clip can draw: where its mask starts and where it ends.
struct ClipMask {
    size_t maskBegin = 0;
    size_t end = 0;
    double opacity = 1;
    bool widened = false;
};

std::optional<ClipMask> clipMaskFor(const std::vector<DisplayOp>& ops, size_t begin,
                                    const op::BeginGroup& g);

// Where the mask of the masked group opened at `begin` starts and where the group ends.
std::optional<ClipMask> maskRange(const std::vector<DisplayOp>& ops, size_t begin,
                                  const op::BeginGroup& g);

}  // namespace view::drawing
