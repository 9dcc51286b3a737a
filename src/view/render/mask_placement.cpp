#include "view/render/mask_placement.h"

#include <cmath>

namespace view {

namespace {

const cairo_user_data_key_t kPixelsOwner{};

void releaseOwner(void* surface) {
    cairo_surface_destroy(static_cast<cairo_surface_t*>(surface));
}

}  // namespace

CairoSurface onWholeDeviceOffset(cairo_surface_t* mask, double& x, double& y) {
    if (!mask || cairo_surface_get_type(mask) != CAIRO_SURFACE_TYPE_IMAGE)
        return retainSurface(mask);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(mask, &ox, &oy);
    cairo_surface_get_device_scale(mask, &sx, &sy);
    const double wx = std::floor(ox + 1e-9), wy = std::floor(oy + 1e-9);
    if (ox - wx < 1e-9 && oy - wy < 1e-9) return retainSurface(mask);
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    if (!data) return retainSurface(mask);
    // A surface of its own over the same pixels: the kept one may be placed
    // elsewhere by another drawing meanwhile, and holds its pixels for this one.
    CairoSurface alias(cairo_image_surface_create_for_data(
        data, cairo_image_surface_get_format(mask), cairo_image_surface_get_width(mask),
        cairo_image_surface_get_height(mask), cairo_image_surface_get_stride(mask)));
    if (cairo_surface_status(alias.get()) != CAIRO_STATUS_SUCCESS) return retainSurface(mask);
    cairo_surface_reference(mask);
    if (cairo_surface_set_user_data(alias.get(), &kPixelsOwner, mask, releaseOwner) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return retainSurface(mask);
    }
    cairo_surface_set_device_offset(alias.get(), wx, wy);
    cairo_surface_set_device_scale(alias.get(), sx, sy);
    // Mask pixel p lies at (p − offset) / scale + x in user space: the part of the
    // offset given up is made good by the distance.
    x -= (ox - wx) / sx, y -= (oy - wy) / sy;
    return alias;
}

}  // namespace view
