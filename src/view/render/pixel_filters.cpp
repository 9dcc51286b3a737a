#include "view/render/pixel_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "view/render/blur_scratch.h"
#include "view/render/shared_pixels.h"

namespace view {

namespace {

// A box blur of `radius` down every column (edges clamped), with each column's
// running sum in double: the columns advance side by side, row by row, so the
// image is read in memory order and the sums are added in vectors.
// (Vectorised even where the build's optimisation level would not: the blur is
// the renderer's hottest loop.)
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) void boxBlurColumns(
    const float* __restrict in, float* __restrict out, int w, int h, int radius,
                    double* __restrict sums) {
    const size_t width = static_cast<size_t>(w);
    auto row = [&](int y) { return in + static_cast<size_t>(y) * width; };
    if (radius <= 0) {
        std::copy(in, in + width * static_cast<size_t>(h), out);
        return;
    }
    const double span = 2 * radius + 1;
    for (size_t x = 0; x < width; ++x) sums[x] = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float* __restrict r = row(std::clamp(i, 0, h - 1));
        for (size_t x = 0; x < width; ++x) sums[x] += r[x];
    }
    for (int i = 0; i < h; ++i) {
        float* __restrict o = out + static_cast<size_t>(i) * width;
        const float* __restrict add = row(std::min(i + radius + 1, h - 1));
        const float* __restrict sub = row(std::max(i - radius, 0));
        for (size_t x = 0; x < width; ++x) {
            o[x] = static_cast<float>(sums[x] / span);
            sums[x] += add[x] - sub[x];
        }
    }
}

// `out` (w × h) is `in` (h × w) turned about its diagonal, in cache-sized tiles.
void transpose(const float* __restrict in, float* __restrict out, int w, int h) {
    constexpr int tile = 32;
    for (int y0 = 0; y0 < h; y0 += tile)
        for (int x0 = 0; x0 < w; x0 += tile)
            for (int y = y0; y < std::min(y0 + tile, h); ++y)
                for (int x = x0; x < std::min(x0 + tile, w); ++x)
                    out[static_cast<size_t>(x) * h + y] = in[static_cast<size_t>(y) * w + x];
}

int boxRadius(double sigma) {
    // Three box passes approximate a Gaussian of this sigma.
    return std::max(1, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
}

// One channel of a w × h image blurred by three box passes: `load(y, row)` gives
// row y of it as floats, `store(y, row)` takes it back blurred.
template <class Load, class Store>
void blurChannel(const BlurScratch& scratch, int w, int h, int radius, Load load, Store store) {
    float* const a = scratch.image(0);
    float* const b = scratch.image(1);
    float* const t = scratch.image(2);
    double* const sums = scratch.line();
    for (int y = 0; y < h; ++y) load(y, a + static_cast<size_t>(y) * w);
    // Each pass blurs the rows (as the columns of the turned image), then the columns.
    for (int pass = 0; pass < 3; ++pass) {
        transpose(a, b, w, h);
        boxBlurColumns(b, t, h, w, radius, sums);
        transpose(t, b, h, w);
        boxBlurColumns(b, a, w, h, radius, sums);
    }
    for (int y = 0; y < h; ++y) store(y, a + static_cast<size_t>(y) * w);
}

// Rounds half up like lround for these non-negative values, without its call.
uint32_t toByte(float v) {
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

void gaussianBlur(cairo_surface_t* image, double sigma, bool alphaOnly) {
    if (sigma <= 0.1 || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) return;
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || w == 0 || h == 0) return;
    const BlurScratch scratch(static_cast<size_t>(w) * h, static_cast<size_t>(std::max(w, h)));
    int channels = alphaOnly ? 1 : 4;
    for (int ch = 0; ch < channels; ++ch) {
        int shift = alphaOnly ? 24 : ch * 8;
        blurChannel(
            scratch, w, h, boxRadius(sigma),
            [&](int y, float* out) {
                const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) out[x] = static_cast<float>((row[x] >> shift) & 0xff);
            },
            [&](int y, const float* in) {
                auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = toByte(in[x]);
                    if (alphaOnly)
                        row[x] = v << 24;
                    else
                        row[x] = (row[x] & ~(0xffu << shift)) | (v << shift);
                }
            });
    }
}

CairoSurface gaussianBlurredAlpha(cairo_surface_t* image, double sigma) {
    if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) return {};
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return {};
    cairo_surface_flush(image);
    const int from = cairo_image_surface_get_stride(image), to = cairo_image_surface_get_stride(out.get());
    const unsigned char* src = cairo_image_surface_get_data(image);
    unsigned char* dst = cairo_image_surface_get_data(out.get());
    if (!src || !dst) return {};
    auto alphaRow = [&](int y) { return reinterpret_cast<const uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * from); };
    if (sigma <= 0.1 || w == 0 || h == 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) dst[static_cast<std::ptrdiff_t>(y) * to + x] = static_cast<unsigned char>(alphaRow(y)[x] >> 24);
    } else {
        const BlurScratch scratch(static_cast<size_t>(w) * h, static_cast<size_t>(std::max(w, h)));
        blurChannel(
            scratch, w, h, boxRadius(sigma),
            [&](int y, float* row) {
                const uint32_t* in = alphaRow(y);
                for (int x = 0; x < w; ++x) row[x] = static_cast<float>(in[x] >> 24);
            },
            [&](int y, const float* row) {
                unsigned char* o = dst + static_cast<std::ptrdiff_t>(y) * to;
                for (int x = 0; x < w; ++x) o[x] = static_cast<unsigned char>(toByte(row[x]));
            });
    }
    cairo_surface_mark_dirty(out.get());
    placeLike(out.get(), image);
    return out;
}

namespace {
// Calls `f(pixel)` for every premultiplied ARGB32 pixel of the image, in place.
template <typename F>
void forEachPixel(cairo_surface_t* image, F f) {
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    if (!data) return;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) f(row[x]);
    }
}
uint32_t pack(double a, uint32_t r, uint32_t g, uint32_t b) {
    return (static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b;
}
}  // namespace

void adjustSaturation(cairo_surface_t* image, double s) {
    forEachPixel(image, [s](uint32_t& p) {
        double a = (p >> 24) & 0xff, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, bl = p & 0xff;
        double lum = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        auto mix = [&](double c) {
            return static_cast<uint32_t>(std::clamp(lum + (c - lum) * s, 0.0, a));
        };
        p = pack(a, mix(r), mix(g), mix(bl));
    });
}

void adjustBrightness(cairo_surface_t* image, double amount) {
    forEachPixel(image, [amount](uint32_t& p) {
        double a = (p >> 24) & 0xff;
        auto shift = [&](int bit) {
            return static_cast<uint32_t>(std::clamp(((p >> bit) & 0xff) + amount * a, 0.0, a));
        };
        p = pack(a, shift(16), shift(8), shift(0));
    });
}

}  // namespace view
