#pragma once
// Repaint planning of the player: how far out each group of a repaint must be
// drawn for the repainted area's pixels to be exact, the clips in force kept so a
// widened group can be clipped again, ops clear of the clip, and the clearing of
// an area before a play.

#include <cairo.h>

#include <optional>
#include <vector>

#include "view/render/display_list.h"
#include "view/render/occlusion.h"

namespace view::drawing {

// A repaint of part of a frame: the area and, per BeginGroup, how far out its
// content must be drawn for the area's pixels to be exact.
struct RepaintArea {
    const std::vector<Rect>* rects = nullptr;
    std::vector<Rect> allocations;         // per BeginGroup: its surface
    std::vector<std::vector<Rect>> needs;  // per BeginGroup: where its content is drawn
    double scale = 1;
};

// Per BeginGroup: the area its surface must cover, which holds what its own
// content needs and every nested group's surface.
void groupAllocations(const std::vector<DisplayOp>& ops, RepaintArea& repaint);

// Inside a group pushed for a repaint: its content is drawn only where it is needed.
void clipToNeed(cairo_t* cr, const std::vector<Rect>& need);

// A clip in force, kept so that a group widened past a repaint's area can be
// clipped by it again without the area: its outline (owned by the caller), or
// a rectangle.
struct ClipRecord {
    const Path* path = nullptr;
    Rect rect;
};

void applyClip(cairo_t* cr, const ClipRecord& c);
Rect snapToPixels(Rect r, double scale);

// Before a group's surface is pushed in a repaint: one more save, and the clip
// made of the real clips (`clips(apply)` applies each, outermost first) and the
// group's allocation instead of the area.
template <class Clips>
void widenClip(cairo_t* cr, Clips&& clips, Rect allocation, double scale) {
    cairo_save(cr);
    cairo_reset_clip(cr);
    clips([&](const ClipRecord& c) { applyClip(cr, c); });
    if (allocation.isNull()) allocation = Rect{0, 0, 0, 0};
    applyClip(cr, {nullptr, snapToPixels(allocation, scale)});
}

// Where a clip just set lets everything through (its coverage is whole), in the
// space of `cr` without its matrix: whole pixels inside it; null when unknown.
Rect clipCover(cairo_t* cr, const ClipRecord& c);

// A drawing op clear of the clip (a row scrolled away, most of a frame in a
// repaint) draws nothing and is skipped.
bool cullable(cairo_t* cr, const DisplayOp& o);

// Clears `area` (within the clip in force) before a play, but for what the
// plan knows later opaque drawing covers.
void clearUncovered(cairo_t* cr, const OcclusionPlan* plan, const std::vector<Rect>& area);

}  // namespace view::drawing
