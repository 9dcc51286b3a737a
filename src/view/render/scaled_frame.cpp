#include "view/render/scaled_frame.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "view/render/damage.h"
#include "view/render/group_extents.h"

namespace view {

namespace {

// A scaled group with nothing else to composite (full opacity, no mask, shadow,
// blur or colour change) that opens the list and closes at its end.
const op::BeginGroup* plainScaledWhole(const std::vector<DisplayOp>& ops) {
    if (ops.size() < 2 || !std::holds_alternative<op::EndGroup>(ops.back())) return nullptr;
    const auto* g = std::get_if<op::BeginGroup>(&ops.front());
    if (!g || g->scale == 1 || !(g->scale > 0) || !std::isfinite(g->scale) || g->opacity < 1 ||
        g->masked || !g->shadows.empty() || g->blurRadius > 0 || g->saturation != 1 ||
        g->brightness != 0)
        return nullptr;
    int depth = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (std::holds_alternative<op::BeginGroup>(ops[i]))
            ++depth;
        else if (std::holds_alternative<op::EndGroup>(ops[i]) && --depth == 0 &&
                 i + 1 != ops.size())
            return nullptr;
    }
    return depth == 0 ? g : nullptr;
}

void clipTo(cairo_t* cr, Rect r) {
    cairo_new_path(cr);
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cr);
}

}  // namespace

bool ScaledFrame::draw(cairo_t* cr, const DisplayList& list, double scale, Appearance appearance) {
    if (!fastPaths()) return false;
    const std::vector<DisplayOp>& ops = list.ops();
    const op::BeginGroup* g = plainScaledWhole(ops);
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const bool plainTarget = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                             ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0 &&
                             ctm.x0 == 0 && ctm.y0 == 0 && scale > 0;
    const Rect extent = g && plainTarget ? groupExtents(ops).front() : Rect::null();
    // The group's surface, as the renderer makes it: its content area rounded out
    // to whole pixels, within the frame.
    const int fw = plainTarget ? cairo_image_surface_get_width(target) : 0;
    const int fh = plainTarget ? cairo_image_surface_get_height(target) : 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!extent.isNull()) {
        auto px = [&](double v, bool up) {
            const double p = up ? std::ceil(v * scale) : std::floor(v * scale);
            return static_cast<int>(std::clamp(p, -1e6, 1e6));
        };
        x0 = std::max(0, px(extent.minX(), false)), y0 = std::max(0, px(extent.minY(), false));
        x1 = std::min(fw, px(extent.maxX(), true)), y1 = std::min(fh, px(extent.maxY(), true));
    }
    if (!g || extent.isNull() || x1 <= x0 || y1 <= y0) {
        content_.reset();
        inner_.clear();
        return false;
    }
    DisplayList inner;
    for (size_t i = 1; i + 1 < ops.size(); ++i) inner.add(ops[i]);

    const bool keeps = content_ && x0 == x_ && y0 == y_ &&
                       cairo_image_surface_get_width(content_.get()) == x1 - x0 &&
                       cairo_image_surface_get_height(content_.get()) == y1 - y0 &&
                       scale_ == scale && appearance_ == appearance;
    if (!keeps) {
        content_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0));
        if (cairo_surface_status(content_.get()) != CAIRO_STATUS_SUCCESS) {
            content_.reset();
            inner_.clear();
            return false;
        }
    }
    cairo_surface_set_device_scale(content_.get(), scale, scale);
    cairo_surface_set_device_offset(content_.get(), -x0, -y0);
    {
        CairoContext c(cairo_create(content_.get()));
        clipTo(c.get(), extent);
        const Rect box{x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale};
        repaint(c.get(), inner, appearance,
                keeps ? repaintAreas(inner_, inner, box, scale) : std::nullopt, keeps);
    }
    cairo_surface_flush(content_.get());
    inner_ = std::move(inner);
    x_ = x0, y_ = y0, scale_ = scale, appearance_ = appearance;

    // Composited as the group is: under its content area's clip, scaled about
    // the anchor, on a cleared frame.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    clipTo(cr, extent);
    CairoPattern pattern(cairo_pattern_create_for_surface(content_.get()));
    cairo_matrix_t about, both;
    const Point a = g->scaleAnchor;
    cairo_matrix_init_translate(&about, a.x, a.y);
    cairo_matrix_scale(&about, 1 / g->scale, 1 / g->scale);
    cairo_matrix_translate(&about, -a.x, -a.y);
    cairo_matrix_multiply(&both, &about, &ctm);
    cairo_pattern_set_matrix(pattern.get(), &both);
    cairo_set_source(cr, pattern.get());
    cairo_paint_with_alpha(cr, g->opacity);
    cairo_restore(cr);
    return true;
}

}  // namespace view
