#include "view/render/device_pixels.h"

#include <cmath>

namespace view::drawing {

void setColor(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

double deviceScale(cairo_t* cr) {
    double dx = 1, dy = 0;
    cairo_user_to_device_distance(cr, &dx, &dy);
    return std::hypot(dx, dy);
}

// `r` (in the space of `cr` without its matrix) shrunk to the whole pixels of the
// target it covers; null when it covers none.
Rect innerPixels(cairo_t* cr, Rect r) {
    if (r.isNull()) return r;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    const double x0 = std::ceil(r.minX() * sx + ox - 1e-6), y0 = std::ceil(r.minY() * sy + oy - 1e-6);
    const double x1 = std::floor(r.maxX() * sx + ox + 1e-6), y1 = std::floor(r.maxY() * sy + oy + 1e-6);
    if (x1 <= x0 || y1 <= y0) return Rect::null();
    return {(x0 - ox) / sx, (y0 - oy) / sy, (x1 - x0) / sx, (y1 - y0) / sy};
}

// `r` (user space) grown to the whole pixels of the target it touches; `r` itself
// under a rotating matrix.
Rect outerPixels(cairo_t* cr, Rect r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (r.isNull() || m.xy != 0 || m.yx != 0 || m.xx == 0 || m.yy == 0) return r;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    auto pixel = [](double v, double scale, double offset, bool up) {
        const double p = v * scale + offset;
        return ((up ? std::ceil(p - 1e-6) : std::floor(p + 1e-6)) - offset) / scale;
    };
    double px0 = pixel(std::min(x0, x1), sx, ox, false), py0 = pixel(std::min(y0, y1), sy, oy, false);
    double px1 = pixel(std::max(x0, x1), sx, ox, true), py1 = pixel(std::max(y0, y1), sy, oy, true);
    cairo_device_to_user(cr, &px0, &py0);
    cairo_device_to_user(cr, &px1, &py1);
    return {std::min(px0, px1), std::min(py0, py1), std::fabs(px1 - px0), std::fabs(py1 - py0)};
}

// `r` mapped by `m`, which neither rotates nor shears.
Rect mapped(const cairo_matrix_t& m, Rect r) {
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

// `r` in user space, mapped to the space of `cr` without its matrix.
Rect withoutMatrix(cairo_t* cr, Rect r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (r.isNull() || m.xy != 0 || m.yx != 0) return Rect::null();
    return mapped(m, r);
}

// `r` in the space of `cr` without its matrix, mapped to user space.
Rect withMatrix(cairo_t* cr, Rect r) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (r.isNull() || m.xy != 0 || m.yx != 0 || cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS)
        return Rect::null();
    return mapped(m, r);
}

}  // namespace view::drawing
