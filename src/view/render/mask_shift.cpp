#include "view/render/mask_shift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace view {

namespace {

// A double to 16.16 fixed point, rounded to nearest (ties to even), as the
// compositor converts a pattern's matrix.
std::int64_t fixed16(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v * 65536));
}

// The bilinear weight of the part of a pixel past `t` (16.16) away, in 1/256,
// as the compositor keeps it: to 1/128.
int weight(std::int64_t t) {
    return static_cast<int>((t >> 9) & 0x7f) << 1;
}

// One row where all four pixels lie in the mask: `a` the upper row, `b` the lower,
// from the left pixel of each pair. Moved one way only (the usual slide), the
// weights of the other are 0 and 256 and the mix takes 16 bits a lane, the same
// sums scaled down by 256. Vectorised as the blur is: it runs over every pixel
// of a moving shadow, frame after frame.
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) void mixRow(
    const unsigned char* __restrict a, const unsigned char* __restrict b, unsigned char* __restrict out, int n, int dx,
    int dy) {
    if (dx == 0) {
        const auto wa = static_cast<std::uint16_t>(256 - dy), wb = static_cast<std::uint16_t>(dy);
        for (int x = 0; x < n; ++x) out[x] = static_cast<unsigned char>((a[x] * wa + b[x] * wb) >> 8);
    } else if (dy == 0) {
        const auto wl = static_cast<std::uint16_t>(256 - dx), wr = static_cast<std::uint16_t>(dx);
        for (int x = 0; x < n; ++x) out[x] = static_cast<unsigned char>((a[x] * wl + a[x + 1] * wr) >> 8);
    } else {
        const std::uint32_t wTL = (256 - dx) * (256 - dy), wTR = dx * (256 - dy), wBL = (256 - dx) * dy, wBR = dx * dy;
        for (int x = 0; x < n; ++x)
            out[x] = static_cast<unsigned char>((a[x] * wTL + a[x + 1] * wTR + b[x] * wBL + b[x + 1] * wBR) >> 16);
    }
}

}  // namespace

bool shiftMaskBilinear(cairo_surface_t* mask, double fx, double fy, cairo_surface_t* out) {
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(mask, &ox, &oy);
    cairo_surface_get_device_scale(mask, &sx, &sy);
    if (cairo_image_surface_get_format(mask) != CAIRO_FORMAT_A8 || cairo_image_surface_get_format(out) != CAIRO_FORMAT_A8 ||
        (sx != 1 && sx != 2) || sy != sx || ox != std::floor(ox) || oy != std::floor(oy) || !(fx >= 0 && fx < 1) ||
        !(fy >= 0 && fy < 1))
        return false;
    const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    const int ow = cairo_image_surface_get_width(out), oh = cairo_image_surface_get_height(out);
    // Where the compositor samples the mask for the result's pixel 0: its matrix
    // (the pattern's, then the mask's device offset and scale), in 16.16.
    const std::int64_t tx = fixed16((-fx - ox) / sx * sx + ox), ty = fixed16((-fy - oy) / sy * sy + oy);
    // Sampled at the pixel's centre, less half a pixel: the left or top of the pair.
    const int x1 = static_cast<int>(tx >> 16), y1 = static_cast<int>(ty >> 16);
    const int dx = weight(tx), dy = weight(ty);
    const std::uint32_t wTL = (256 - dx) * (256 - dy), wTR = dx * (256 - dy), wBL = (256 - dx) * dy, wBR = dx * dy;
    cairo_surface_flush(mask);
    cairo_surface_flush(out);
    const unsigned char* src = cairo_image_surface_get_data(mask);
    unsigned char* dst = cairo_image_surface_get_data(out);
    const int from = cairo_image_surface_get_stride(mask), to = cairo_image_surface_get_stride(out);
    if (!src || !dst) return false;
    // Clear past the mask's edge.
    auto at = [&](int x, int y) -> std::uint32_t {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : src[static_cast<std::ptrdiff_t>(y) * from + x];
    };
    auto mix = [&](std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br) {
        return static_cast<unsigned char>((tl * wTL + tr * wTR + bl * wBL + br * wBR) >> 16);
    };
    // Where all four lie in the mask, read straight; at its edge, through `at`.
    const int inX0 = std::max(0, -x1), inX1 = std::min(ow, w - 1 - x1);
    for (int y = 0; y < oh; ++y) {
        unsigned char* row = dst + static_cast<std::ptrdiff_t>(y) * to;
        const int top = y + y1;
        const bool inside = top >= 0 && top + 1 < h;
        for (int x = 0; x < ow; ++x) {
            if (inside && x == inX0 && inX1 > inX0) {
                const unsigned char* a = src + static_cast<std::ptrdiff_t>(top) * from + x1;
                mixRow(a + x, a + x + from, row + x, inX1 - x, dx, dy);
                x = inX1;
                if (x >= ow) break;
            }
            const int left = x + x1;
            row[x] = mix(at(left, top), at(left + 1, top), at(left, top + 1), at(left + 1, top + 1));
        }
    }
    cairo_surface_mark_dirty(out);
    return true;
}

}  // namespace view
