#include "view/render/interior_fill.h"

#include "view/render/occlusion.h"

namespace view {

namespace {

// Below this many interior pixels the scan converter is as quick.
constexpr double kLeastInteriorPixels = 4096;

// Whether the clip in force is one box of whole pixels (or none), under which the
// box and the ring come out as the whole shape does. (Under several, the drawing
// library cuts the ring's edges where they cross, rounding them otherwise.)
bool clipIsWholePixels(cairo_t* cr) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    const bool boxes = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1;
    cairo_rectangle_list_destroy(list);
    return boxes;
}

}  // namespace

bool fillThroughInterior(cairo_t* cr, const Path& path, Color colour, cairo_operator_t mode) {
    if (colour.alpha < 1 || (mode != CAIRO_OPERATOR_OVER && mode != CAIRO_OPERATOR_SOURCE)) return false;
    const std::optional<PixelGrid> grid = pixelGridOf(cr);
    if (!grid) return false;
    const Rect interior = interiorBox(path);
    if (interior.isNull()) return false;
    // The interior's whole pixels, in user space.
    const Rect box = wholePixelsInside(*grid, interior);
    if (box.isNull() || box.width() * box.height() * grid->scale * grid->scale < kLeastInteriorPixels) return false;
    if (!clipIsWholePixels(cr)) return false;
    const double ux0 = box.minX(), uy0 = box.minY(), ux1 = box.maxX(), uy1 = box.maxY();
    auto addBox = [&] {
        cairo_move_to(cr, ux0, uy0);
        cairo_line_to(cr, ux1, uy0);
        cairo_line_to(cr, ux1, uy1);
        cairo_line_to(cr, ux0, uy1);
        cairo_close_path(cr);
    };
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_set_operator(cr, mode);
    const cairo_fill_rule_t rule = cairo_get_fill_rule(cr);
    cairo_new_path(cr);
    addBox();
    cairo_fill(cr);
    // The ring: the outline and the box, the box cut out (the shape is one convex
    // piece, so even-odd is its own rule less the box).
    path.addTo(cr);
    addBox();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, rule);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return true;
}

}  // namespace view
