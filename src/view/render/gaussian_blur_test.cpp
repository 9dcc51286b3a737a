// The blur gives, bit for bit, what three box passes of one line at a time give:
// rows, then columns, each with its running sum in double and edges clamped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/pixel_filters.h"

namespace view {
namespace {

void lineBlur(const float* in, float* out, int n, int stride, int radius) {
    double sum = 0;
    const double span = 2 * radius + 1;
    for (int i = -radius; i <= radius; ++i) sum += in[std::clamp(i, 0, n - 1) * stride];
    for (int i = 0; i < n; ++i) {
        out[i * stride] = static_cast<float>(sum / span);
        const int add = std::min(i + radius + 1, n - 1), sub = std::max(i - radius, 0);
        sum += in[add * stride] - in[sub * stride];
    }
}

// One line at a time, in the order the blur's definition gives.
void referenceBlur(std::vector<uint32_t>& px, int w, int h, double sigma, bool alphaOnly) {
    const int radius =
        std::max(1, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
    std::vector<float> a(px.size()), b(px.size());
    for (int ch = 0; ch < (alphaOnly ? 1 : 4); ++ch) {
        const int shift = alphaOnly ? 24 : ch * 8;
        for (size_t i = 0; i < px.size(); ++i) a[i] = static_cast<float>((px[i] >> shift) & 0xff);
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < h; ++y) lineBlur(&a[y * w], &b[y * w], w, 1, radius);
            for (int x = 0; x < w; ++x) lineBlur(&b[x], &a[x], h, w, radius);
        }
        for (size_t i = 0; i < px.size(); ++i) {
            const auto v = static_cast<uint32_t>(std::clamp(a[i], 0.0f, 255.0f) + 0.5f);
            px[i] = alphaOnly ? v << 24 : (px[i] & ~(0xffu << shift)) | (v << shift);
        }
    }
}

TEST(GaussianBlur, MatchesLineByLineBoxPassesBitForBit) {
    struct Case {
        int w, h;
        double sigma;
        bool alphaOnly;
    };
    const Case cases[] = {
        {1, 1, 3, true},    {7, 3, 5, true},     // smaller than the box
        {64, 40, 1.8, true}, {333, 121, 5, true}, // odd widths, the welcome's blurs
        {50, 90, 2, false},  {129, 33, 7.5, false},
    };
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h));
        const int stride = cairo_image_surface_get_stride(s.get());
        unsigned char* data = cairo_image_surface_get_data(s.get());
        std::vector<uint32_t> expected(static_cast<size_t>(c.w) * c.h);
        // Opaque blocks, clear gaps and noisy edges, premultiplied.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint32_t alpha = (x / 9 + y / 5) % 3 == 0 ? 0 : (x + y) % 4 ? 255 : random() % 256;
                uint32_t p = alpha << 24;
                for (int shift : {0, 8, 16}) p |= (random() % (alpha + 1)) << shift;
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = p;
                expected[static_cast<size_t>(y) * c.w + x] = p;
            }
        cairo_surface_mark_dirty(s.get());
        gaussianBlur(s.get(), c.sigma, c.alphaOnly);
        referenceBlur(expected, c.w, c.h, c.sigma, c.alphaOnly);
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                differing += reinterpret_cast<uint32_t*>(data + y * stride)[x] !=
                             expected[static_cast<size_t>(y) * c.w + x];
        EXPECT_EQ(differing, 0);
    }
}

TEST(GaussianBlur, TheBlurredAlphaAloneIsTheAlphaOfTheBlurredImage) {
    struct Case {
        int w, h;
        double sigma;
        double scale, ox, oy;
    };
    const Case cases[] = {
        {333, 121, 5, 2, -48, 0}, {64, 40, 1.8, 1, 0, 0}, {7, 3, 5, 2, 3, 4}, {50, 90, 0.05, 2, 0, 0}, {1, 1, 3, 1, 0, 0},
    };
    std::mt19937 random(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h));
        const int stride = cairo_image_surface_get_stride(s.get());
        unsigned char* data = cairo_image_surface_get_data(s.get());
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t alpha = (x / 7 + y / 3) % 3 == 0 ? 0 : random() % 256;
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = (alpha << 24) | (random() % (alpha + 1));
            }
        cairo_surface_mark_dirty(s.get());
        cairo_surface_set_device_scale(s.get(), c.scale, c.scale);
        cairo_surface_set_device_offset(s.get(), c.ox, c.oy);
        CairoSurface alpha = gaussianBlurredAlpha(s.get(), c.sigma);
        ASSERT_TRUE(alpha);
        double ox = 0, oy = 0, sx = 0, sy = 0;
        cairo_surface_get_device_offset(alpha.get(), &ox, &oy);
        cairo_surface_get_device_scale(alpha.get(), &sx, &sy);
        EXPECT_EQ(ox, c.ox);
        EXPECT_EQ(oy, c.oy);
        EXPECT_EQ(sx, c.scale);
        EXPECT_EQ(sy, c.scale);
        gaussianBlur(s.get(), c.sigma, true);
        const unsigned char* a = cairo_image_surface_get_data(alpha.get());
        const int astride = cairo_image_surface_get_stride(alpha.get());
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                differing += a[y * astride + x] != reinterpret_cast<uint32_t*>(data + y * stride)[x] >> 24;
        EXPECT_EQ(differing, 0);
    }
    CairoSurface a8(cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4));
    EXPECT_FALSE(gaussianBlurredAlpha(a8.get(), 3)) << "only ARGB32 content";
}

}  // namespace
}  // namespace view
