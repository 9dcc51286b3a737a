#include "view/render/repaint_planning.h"

#include <algorithm>
#include <cmath>

#include "view/render/device_pixels.h"
#include "view/render/damage.h"
#include "view/render/group_extents.h"
#include "view/render/opaque_interior.h"

namespace view::drawing {

Rect snapToPixels(Rect r, double scale) {
    const double x0 = std::floor(r.minX() * scale), y0 = std::floor(r.minY() * scale);
    const double x1 = std::ceil(r.maxX() * scale), y1 = std::ceil(r.maxY() * scale);
    return {x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale};
}

// What a group's content must hold for its composite to be exact over `need`:
// the area mapped back through its scale, grown by what its blur and shadows
// gather from around each pixel.
Rect needInside(Rect need, const op::BeginGroup& g) {
    if (need.isNull()) return need;
    if (g.scale != 1 && g.scale > 0) {
        const Point a = g.scaleAnchor;
        auto map = [&](Point p) { return Point{a.x + (p.x - a.x) / g.scale, a.y + (p.y - a.y) / g.scale}; };
        const Point p0 = map(need.origin), p1 = map({need.maxX(), need.maxY()});
        need = Rect{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)}
                   .insetBy(-2, -2);
    }
    const double reach = groupReach(g) + 2;
    return need.insetBy(-reach, -reach);
}

void applyClip(cairo_t* cr, const ClipRecord& c) {
    cairo_new_path(cr);
    if (c.path) {
        c.path->addTo(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    } else {
        cairo_rectangle(cr, c.rect.minX(), c.rect.minY(), c.rect.width(), c.rect.height());
    }
    cairo_clip(cr);
}

// Per BeginGroup: the area its surface must cover, which holds what its own
// content needs and every nested group's surface.
void groupAllocations(const std::vector<DisplayOp>& ops, RepaintArea& repaint) {
    repaint.allocations.assign(ops.size(), Rect::null());
    repaint.needs.assign(ops.size(), {});
    std::vector<size_t> open;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (const auto* g = std::get_if<op::BeginGroup>(&ops[i])) {
            const std::vector<Rect>& outer = open.empty() ? *repaint.rects : repaint.needs[open.back()];
            std::vector<Rect> need;
            for (const Rect& r : outer) need.push_back(needInside(r, *g));
            need = coalesceDamage(std::move(need), repaint.scale);
            Rect box = Rect::null();
            for (const Rect& r : need) box = box.unionWith(r);
            repaint.allocations[i] = box;
            repaint.needs[i] = std::move(need);
            open.push_back(i);
        } else if (std::holds_alternative<op::EndGroup>(ops[i]) && !open.empty()) {
            const size_t done = open.back();
            open.pop_back();
            if (!open.empty())
                repaint.allocations[open.back()] =
                    repaint.allocations[open.back()].unionWith(repaint.allocations[done]);
        }
    }
}

// Inside a group pushed for a repaint: its content is drawn only where it is needed.
void clipToNeed(cairo_t* cr, const std::vector<Rect>& need) {
    cairo_new_path(cr);
    for (const Rect& r : need) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    if (need.empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

// Before a group's surface is pushed in a repaint: one more save, and the clip
// made of the real clips and the group's allocation instead of the area.

// Where a clip just set lets everything through (its coverage is whole), in the
// space of `cr` without its matrix: whole pixels inside it; null when unknown.
Rect clipCover(cairo_t* cr, const ClipRecord& c) {
    return innerPixels(cr, withoutMatrix(cr, c.path ? convexInterior(*c.path) : c.rect));
}

// A drawing op clear of the clip (a row scrolled away, most of a frame in a
// repaint) draws nothing and is skipped.
bool cullable(cairo_t* cr, const DisplayOp& o) {
    std::optional<Rect> bounds = drawnBounds(o);
    if (!bounds) return false;
    if (bounds->isNull()) return true;
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return !bounds->intersects(Rect{x0, y0, x1 - x0, y1 - y0});
}

// Clears `area` (within the clip in force) before a play, but for what the
// plan knows later opaque drawing covers.
void clearUncovered(cairo_t* cr, const OcclusionPlan* plan, const std::vector<Rect>& area) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    if (!plan || plan->uncovered == area) {
        cairo_paint(cr);
    } else if (!plan->uncovered.empty()) {
        cairo_new_path(cr);
        for (const Rect& r : plan->uncovered) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

}  // namespace view::drawing
