// Paints set as a Cairo source: colours resolved for the appearance, gradients
// mapped onto their rectangle.
#include "view/render/display_list.h"

#include "view/render/cairo_handles.h"
#include "view/render/device_pixels.h"

namespace view {

using namespace drawing;

void setPaint(cairo_t* cr, const Paint& paint, Rect rect, Appearance appearance) {
    if (const auto* c = std::get_if<ColorValue>(&paint)) {
        setColor(cr, c->resolve(appearance));
        return;
    }
    const auto& g = std::get<Gradient>(paint);
    auto unit = [&](Point p) {
        return Point{rect.minX() + p.x * rect.width(), rect.minY() + p.y * rect.height()};
    };
    CairoPattern pattern;
    if (g.kind == Gradient::Kind::linear) {
        Point a = unit(g.start), b = unit(g.end);
        pattern.reset(cairo_pattern_create_linear(a.x, a.y, b.x, b.y));
    } else {
        Point c = unit(g.start);
        pattern.reset(cairo_pattern_create_radial(c.x, c.y, g.startRadius, c.x, c.y, g.endRadius));
    }
    for (const auto& s : g.stops) {
        Color c = s.color.resolve(appearance);
        cairo_pattern_add_color_stop_rgba(pattern.get(), s.location, c.red, c.green, c.blue,
                                          c.alpha);
    }
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern.get());
}

}  // namespace view
