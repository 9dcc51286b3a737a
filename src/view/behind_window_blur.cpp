#include "view/behind_window_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace view {

namespace {

// One box pass of half-width `r` along rows (stride 4 bytes a step) or columns.
void boxPass(std::uint8_t* data, int width, int height, int stride, int r, bool across) {
    const int lines = across ? height : width;
    const int length = across ? width : height;
    const int step = across ? 4 : stride;
    std::vector<std::uint8_t> line(static_cast<size_t>(length) * 4);
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        std::uint8_t* start = across ? data + static_cast<ptrdiff_t>(l) * stride : data + static_cast<ptrdiff_t>(l) * 4;
        for (int i = 0; i < length; ++i) std::memcpy(&line[static_cast<size_t>(i) * 4], start + static_cast<ptrdiff_t>(i) * step, 4);
        for (int c = 0; c < 4; ++c) {
            // A running sum, the edge pixels repeated past the ends.
            auto at = [&](int i) { return static_cast<int>(line[static_cast<size_t>(std::clamp(i, 0, length - 1)) * 4 + static_cast<size_t>(c)]); };
            int sum = 0;
            for (int i = -r; i <= r; ++i) sum += at(i);
            for (int i = 0; i < length; ++i) {
                start[static_cast<ptrdiff_t>(i) * step + c] = static_cast<std::uint8_t>((sum + span / 2) / span);
                sum += at(i + r + 1) - at(i - r);
            }
        }
    }
}

}  // namespace

void blurImageSurface(cairo_surface_t* image, double radius) {
    if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return;
    if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 &&
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24)
        return;
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    if (w <= 0 || h <= 0 || !(radius > 0)) return;
    // Three boxes of this width spread as a Gaussian whose sigma is half the radius.
    const double sigma = radius / 2;
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    cairo_surface_flush(image);
    std::uint8_t* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(data, w, h, stride, r, true);
        boxPass(data, w, h, stride, r, false);
    }
    cairo_surface_mark_dirty(image);
}

void blurBehindMaterials(cairo_t* cr, const DisplayList& list, platform::Point origin, double opacity,
                         double radius) {
    if (!(opacity > 0)) return;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    // The surface's own scale lies beyond the transformation: pixels are device units times it.
    double dsx = 1, dsy = 1;
    cairo_surface_get_device_scale(target, &dsx, &dsy);
    for (const auto& o : list.ops()) {
        const auto* m = std::get_if<op::Material>(&o);
        if (!m || m->style.blending != 0 || m->path.empty()) continue;
        // The material's box in pixels, widened by the radius so that its edge blurs
        // what lies beside it too, as the platform's does.
        const Rect box = m->path.boundingBox().offsetBy(origin.x, origin.y);
        double x0 = box.minX() - radius, y0 = box.minY() - radius, x1 = box.maxX() + radius, y1 = box.maxY() + radius;
        cairo_user_to_device(cr, &x0, &y0);
        cairo_user_to_device(cr, &x1, &y1);
        x0 *= dsx, x1 *= dsx, y0 *= dsy, y1 *= dsy;
        const double scale = std::abs(x1 - x0) / std::max(1e-9, box.width() + 2 * radius);
        const int px0 = std::clamp(static_cast<int>(std::floor(std::min(x0, x1))), 0, tw);
        const int py0 = std::clamp(static_cast<int>(std::floor(std::min(y0, y1))), 0, th);
        const int px1 = std::clamp(static_cast<int>(std::ceil(std::max(x0, x1))), 0, tw);
        const int py1 = std::clamp(static_cast<int>(std::ceil(std::max(y0, y1))), 0, th);
        if (px1 <= px0 || py1 <= py0) continue;
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px1 - px0, py1 - py0);
        if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(copy);
            continue;
        }
        cairo_surface_flush(target);
        const std::uint8_t* from = cairo_image_surface_get_data(target);
        const int fromStride = cairo_image_surface_get_stride(target);
        std::uint8_t* to = cairo_image_surface_get_data(copy);
        const int toStride = cairo_image_surface_get_stride(copy);
        for (int y = py0; y < py1; ++y)
            std::memcpy(to + static_cast<ptrdiff_t>(y - py0) * toStride,
                        from + static_cast<ptrdiff_t>(y) * fromStride + static_cast<ptrdiff_t>(px0) * 4,
                        static_cast<size_t>(px1 - px0) * 4);
        cairo_surface_mark_dirty(copy);
        blurImageSurface(copy, radius * scale);
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_translate(cr, origin.x, origin.y);
        m->path.addTo(cr);
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        cairo_surface_set_device_scale(copy, dsx, dsy);
        cairo_set_source_surface(cr, copy, px0 / dsx, py0 / dsy);
        if (opacity >= 1) {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
        } else {
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_restore(cr);
        cairo_surface_destroy(copy);
    }
}

}  // namespace view
