#pragma once
// Damage: what changed between two frames of one view tree. The host keeps the
// last frame's display list and its pixels; the next frame compares its list with
// that one and repaints only the areas whose pixels can differ, so a hover or a
// flipped switch does not draw the whole window again.
//
// Ops the two lists share at their start and at their end (the same op under the
// same clips and groups) are unchanged; every other op counts with all it can
// reach: the clips it is drawn under bound it, and the blur, shadows and scale of
// the groups around it spread it.

#include <cstdint>
#include <optional>
#include <vector>

#include "view/render/display_list.h"

namespace view {

struct Damage {
    bool everything = false;  // an op without bounds changed: repaint it all
    std::vector<Rect> rects;  // in points, may overlap; empty: nothing changed
};

// Per op of a list: the area of the finished frame it can change (points) and a
// hash of the clips and groups it stands under, as a walk of the list finds them.
struct Footprint {
    Rect rect = Rect::null();
    bool unbounded = false;
    std::uint64_t context = 0;
    friend bool operator==(const Footprint&, const Footprint&) = default;
};

// The areas whose pixels may differ when `before` and `after` are played in the
// same appearance at the same size and scale.
Damage damageBetween(const DisplayList& before, const DisplayList& after);

// The same, walking each list once over a run of frames: `carried` holds the
// footprints of `before` (or nothing, when they are not known) and is left
// holding those of `after` (or nothing), for the next frame's comparison.
Damage damageBetween(const DisplayList& before, const DisplayList& after,
                     std::optional<std::vector<Footprint>>& carried);

// Whether two ops draw the same (colour values, paths and layouts compared as
// values; images and laid-out texts by identity).
bool sameOp(const DisplayOp& a, const DisplayOp& b);

// Where a drawing op can change pixels before any clip (points; null: nowhere).
// None for ops that reach as far as their clip (unbounded operators) and for the
// ops that only open or close clips and groups.
std::optional<Rect> drawnBounds(const DisplayOp& o);

// `rects` grown to whole device pixels at `scale` (and one more for antialiasing),
// merged where that wastes little, at most `limit` of them.
std::vector<Rect> coalesceDamage(std::vector<Rect> rects, double scale, int limit = 12);

// Beyond this share of a surface a partial repaint costs more than a whole one:
// drawn rectangle by rectangle, a repaint costs about the area it covers.
inline constexpr double kWholeRepaintShare = 0.9;

// The areas within `box` (points; a surface's whole pixels) to draw again after
// `before`, merged at `scale`; none when all of it should be drawn: an op without
// bounds changed, or the areas cover more than kWholeRepaintShare of the box.
// `carried`, when given, carries footprints from frame to frame as damageBetween does.
std::optional<std::vector<Rect>> repaintAreas(const DisplayList& before, const DisplayList& after,
                                              Rect box, double scale,
                                              std::optional<std::vector<Footprint>>* carried = nullptr);

// Plays `list` on `cr` over `area`, one pass per rectangle, so the offscreen
// surfaces of the groups each crosses cover what it needs, not the box around all
// of them (a hover dirties a tile and a caption far apart); the rectangles do not
// overlap, so no pixel is drawn twice. None: the whole target, cleared first when
// `clear` (it holds an older frame).
void repaint(cairo_t* cr, const DisplayList& list, Appearance appearance,
             const std::optional<std::vector<Rect>>& area, bool clear);

}  // namespace view
