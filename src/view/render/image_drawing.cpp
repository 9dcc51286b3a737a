#include "view/render/image_drawing.h"

#include <cmath>

#include "view/render/cairo_handles.h"
#include "view/render/device_pixels.h"
#include "view/render/drawing_frame.h"
#include "view/render/image.h"
#include "view/render/resampled_image.h"

namespace view::drawing {

namespace {

// A template image is its tint painted through its pixels; any other, its pixels.
void paintImage(cairo_t* cr, cairo_pattern_t* pattern, const op::Image& im, Appearance appearance) {
    if (im.tint) {
        setColor(cr, im.tint->resolve(appearance));
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
    }
}

void drawImageDirectly(cairo_t* cr, const op::Image& im, Appearance appearance) {
    if (!im.bitmap || !im.bitmap->surface()) return;
    cairo_surface_t* s = im.bitmap->surface();
    double w = im.bitmap->pixelSize().width, h = im.bitmap->pixelSize().height;
    if (w <= 0 || h <= 0 || im.rect.width() <= 0 || im.rect.height() <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, im.rect.minX(), im.rect.minY());
    cairo_scale(cr, im.rect.width() / w, im.rect.height() / h);
    CairoPattern pattern(cairo_pattern_create_for_surface(s));
    cairo_pattern_set_filter(pattern.get(), im.highQuality ? CAIRO_FILTER_BEST : CAIRO_FILTER_FAST);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    paintImage(cr, pattern.get(), im, appearance);
    cairo_restore(cr);
}

// A moving image from the kept resampling of a nearby placement: its pixels moved
// by less than one with a bilinear filter, a tiny blur no one sees while it moves.
void drawShifted(cairo_t* cr, const op::Image& im, Appearance appearance, const NearbyResampling& nearby, double ux,
                 double uy) {
    double ds = 1, dsy = 1;
    cairo_surface_get_device_scale(nearby.pixels.get(), &ds, &dsy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    CairoPattern pattern(cairo_pattern_create_for_surface(nearby.pixels.get()));
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -(ux + nearby.shiftX / ds), -(uy + nearby.shiftY / dsy));
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
    paintImage(cr, pattern.get(), im, appearance);
    cairo_restore(cr);
}

// Resampled images bigger than this are drawn directly.
constexpr double kMaxResampledPixels = 4096.0 * 4096.0;

// Draws an image that is resampled (drawn at another size than its pixels, or off
// the pixel grid) from the kept resampling of its placement, made on first use by
// the direct drawing into a surface on the target's pixel grid. False when the
// image is drawn directly. Without `reuse` (the plain reference) the resampling
// is made afresh and not kept, and no nearby one stands in.
bool drawImageResampled(cairo_t* cr, const op::Image& im, Appearance appearance, bool reuse) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double ox = 0, oy = 0, ds = 1, dsy = 1;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &ds, &dsy);
    const double sx = m.xx * ds, sy = m.yy * dsy;
    const double dx = m.x0 * ds + ox, dy = m.y0 * dsy + oy;
    const double x0 = im.rect.minX() * sx + dx, y0 = im.rect.minY() * sy + dy;
    const double w = im.rect.width() * sx, h = im.rect.height() * sy;
    const Size pixels = im.bitmap->pixelSize();
    if (w == pixels.width && h == pixels.height && x0 == std::floor(x0) && y0 == std::floor(y0)) return false;
    const double px0 = std::floor(x0), py0 = std::floor(y0);
    const double pw = std::ceil(x0 + w) - px0, ph = std::ceil(y0 + h) - py0;
    if (pw <= 0 || ph <= 0 || pw * ph > kMaxResampledPixels) return false;
    const ImagePlacement placement{w, h, x0 - px0, y0 - py0, ds, dsy, im.highQuality};
    CairoSurface kept = reuse ? findResampledImage(im.bitmap, placement) : CairoSurface();
    if (!kept && reuse) {
        if (auto nearby = findNearbyResampledImage(im.bitmap, placement)) {
            drawShifted(cr, im, appearance, *nearby, (px0 - ox) / ds, (py0 - oy) / dsy);
            noteStandIn();
            return true;
        }
    }
    if (!kept) {
        kept.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pw), static_cast<int>(ph)));
        if (cairo_surface_status(kept.get()) != CAIRO_STATUS_SUCCESS) return false;
        {
            CairoContext c(cairo_create(kept.get()));
            cairo_matrix_t placed;
            cairo_matrix_init(&placed, sx, 0, 0, sy, dx - px0, dy - py0);
            cairo_set_matrix(c.get(), &placed);
            op::Image plain = im;
            plain.tint.reset();
            drawImageDirectly(c.get(), plain, appearance);
        }
        cairo_surface_flush(kept.get());
        cairo_surface_set_device_scale(kept.get(), ds, dsy);
        if (reuse) keepResampledImage(im.bitmap, placement, retainSurface(kept.get()));
    }
    // Copied one pixel to one pixel: user space without the matrix.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const double ux = (px0 - ox) / ds, uy = (py0 - oy) / dsy;
    if (im.tint) {
        setColor(cr, im.tint->resolve(appearance));
        cairo_mask_surface(cr, kept.get(), ux, uy);
    } else {
        cairo_set_source_surface(cr, kept.get(), ux, uy);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    return true;
}

}  // namespace

void drawImage(cairo_t* cr, const op::Image& im, Appearance appearance, bool fast) {
    if (!im.bitmap || !im.bitmap->surface()) return;
    if (im.rect.width() <= 0 || im.rect.height() <= 0) return;
    if (drawImageResampled(cr, im, appearance, fast)) return;
    drawImageDirectly(cr, im, appearance);
}

}  // namespace view::drawing
