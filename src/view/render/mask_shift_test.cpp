// A mask moved within a pixel here is, pixel for pixel, what painting it through
// a bilinear pattern moved as far gives.
#include "view/render/mask_shift.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "view/render/cairo_handles.h"

namespace view {
namespace {

// The compositor's way: the mask painted through a moved pattern with a bilinear filter.
CairoSurface paintedShift(cairo_surface_t* mask, double fx, double fy) {
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(mask, &ox, &oy);
    cairo_surface_get_device_scale(mask, &sx, &sy);
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_A8, cairo_image_surface_get_width(mask) + 1,
                                                cairo_image_surface_get_height(mask) + 1));
    CairoContext cr(cairo_create(out.get()));
    CairoPattern pattern(cairo_pattern_create_for_surface(mask));
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1 / sx, 0, 0, 1 / sy, (-fx - ox) / sx, (-fy - oy) / sy);
    cairo_pattern_set_matrix(pattern.get(), &m);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source(cr.get(), pattern.get());
    cairo_paint(cr.get());
    cairo_surface_flush(out.get());
    return out;
}

std::string firstDifference(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int pa = cairo_image_surface_get_data(a)[y * stride + x];
            const int pb = cairo_image_surface_get_data(b)[y * stride + x];
            if (pa != pb) return fmt::format("({}, {}): {} != {}", x, y, pa, pb);
        }
    return {};
}

TEST(MaskShift, MovesAMaskAsTheBilinearPatternDoes) {
    std::mt19937 random(11);
    std::vector<double> shifts = {0, 1e-7, 1.0 / 128, 0.5 / 128, 0.25, 0.5, 0.5 + 1e-9, 0.75, 127.0 / 128, 0.999999};
    for (int i = 0; i < 40; ++i) shifts.push_back(std::uniform_real_distribution<double>(0, 1)(random));
    // Either side of each step of the weights, and of the rounding to 1/65536 there.
    for (int k = 1; k < 128; ++k)
        for (double d : {-1.0 / 131072, -1e-9, 1e-9, 1.0 / 131072, 1.5 / 65536})
            shifts.push_back(k / 128.0 + d);
    struct Setting {
        double scale, ox, oy;
    };
    const Setting settings[] = {{1, 0, 0}, {2, 0, 0}, {2, -586, -285}, {1, 40, -3}, {2, 13, 7}};
    for (const auto& s : settings) {
        // An uneven mask: a blurred-looking ramp with noise.
        CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, 37, 23));
        unsigned char* data = cairo_image_surface_get_data(mask.get());
        const int stride = cairo_image_surface_get_stride(mask.get());
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) data[y * stride + x] = static_cast<unsigned char>((x * 7 + y * 11 + random() % 40) % 256);
        cairo_surface_mark_dirty(mask.get());
        cairo_surface_set_device_scale(mask.get(), s.scale, s.scale);
        cairo_surface_set_device_offset(mask.get(), s.ox, s.oy);
        for (size_t i = 0; i < shifts.size(); ++i) {
            const double fx = shifts[i], fy = shifts[(i * 7 + 3) % shifts.size()];
            SCOPED_TRACE(fmt::format("scale {} offset {},{} shift {},{}", s.scale, s.ox, s.oy, fx, fy));
            CairoSurface expected = paintedShift(mask.get(), fx, fy);
            CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_A8, 38, 24));
            ASSERT_TRUE(shiftMaskBilinear(mask.get(), fx, fy, out.get()));
            ASSERT_EQ(firstDifference(out.get(), expected.get()), "");
        }
    }
}

TEST(MaskShift, LeavesToThePatternWhatItCannotPromise) {
    CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8));
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_A8, 9, 9));
    CairoSurface argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
    EXPECT_FALSE(shiftMaskBilinear(argb.get(), 0.5, 0.5, out.get()));
    EXPECT_FALSE(shiftMaskBilinear(mask.get(), 1.5, 0.5, out.get()));
    cairo_surface_set_device_scale(mask.get(), 1.5, 1.5);
    EXPECT_FALSE(shiftMaskBilinear(mask.get(), 0.5, 0.5, out.get()));
    cairo_surface_set_device_scale(mask.get(), 2, 2);
    cairo_surface_set_device_offset(mask.get(), 0.5, 0);
    EXPECT_FALSE(shiftMaskBilinear(mask.get(), 0.5, 0.5, out.get()));
}

}  // namespace
}  // namespace view
