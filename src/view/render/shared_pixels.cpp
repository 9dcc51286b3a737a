#include "view/render/shared_pixels.h"

namespace view {

namespace {
const cairo_user_data_key_t kHeldKey{};
}  // namespace

CairoSurface surfaceOverPixels(cairo_surface_t* image) {
    unsigned char* data = image && cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE
                              ? cairo_image_surface_get_data(image)
                              : nullptr;
    if (!data) return retainSurface(image);
    CairoSurface out(cairo_image_surface_create_for_data(data, cairo_image_surface_get_format(image),
                                                         cairo_image_surface_get_width(image),
                                                         cairo_image_surface_get_height(image),
                                                         cairo_image_surface_get_stride(image)));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return retainSurface(image);
    cairo_surface_t* held = cairo_surface_reference(image);
    if (cairo_surface_set_user_data(out.get(), &kHeldKey, held,
                                    [](void* s) { cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); }) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(held);
        return retainSurface(image);
    }
    placeLike(out.get(), image);
    return out;
}

void placeLike(cairo_surface_t* surface, cairo_surface_t* like) {
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(like, &ox, &oy);
    cairo_surface_get_device_scale(like, &sx, &sy);
    cairo_surface_set_device_scale(surface, sx, sy);
    cairo_surface_set_device_offset(surface, ox, oy);
}

}  // namespace view
