#pragma once
// Helpers of the renderer's tests: pixels of rendered surfaces, a picture with
// detail in every pixel.

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "view/render/image.h"

namespace view::testing_support {

// One pixel of an ARGB32 surface, unpremultiplied, components 0…255.
struct Pixel {
    int r, g, b, a;
};
inline Pixel pixelAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    int a = (p >> 24) & 0xff;
    auto un = [a](uint32_t c) { return a ? static_cast<int>(std::lround(c * 255.0 / a)) : 0; };
    return {un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), a};
}

// Every pixel of an ARGB32 surface as stored, row by row without the stride's
// padding: what two renders are compared by, bit for bit.
inline std::vector<std::uint32_t> pixelsOf(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<std::uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w], data + y * stride, w * 4u);
    return out;
}

// A picture with detail in every pixel, so one drawn a fraction of a pixel off
// shows in its pixels.
inline BitmapRef detailedPicture() {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 97, 61));
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) {
            const std::uint32_t r = (x * 37 + y * 11) % 256, g = (y * 53) % 256, b = ((x ^ y) * 29) % 256;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = 0xffu << 24 | r << 16 | g << 8 | b;
        }
    cairo_surface_mark_dirty(s.get());
    return std::make_shared<const Bitmap>(std::move(s));
}

}  // namespace view::testing_support
