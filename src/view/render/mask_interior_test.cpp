// A shadow mask's even inside drawn as a box gives exactly the pixels that
// compositing the whole mask gives, wherever the shortcut may or may not apply.
#include "view/render/mask_interior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "view/render/cairo_handles.h"
#include "view/render/path.h"
#include "view/render/shadow_cache.h"

namespace view {
namespace {

// A target of uneven premultiplied pixels, so that any difference in rounding shows.
CairoSurface noisyTarget(int w, int h, double scale, double offsetX, double offsetY, std::uint32_t seed) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t a = (seed >> 24) | 0x20, r = (seed >> 16) & 0xff, g = (seed >> 8) & 0xff, b = seed & 0xff;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = (a << 24) | ((r * a / 255) << 16) |
                                                                     ((g * a / 255) << 8) | (b * a / 255);
        }
    cairo_surface_mark_dirty(s.get());
    cairo_surface_set_device_scale(s.get(), scale, scale);
    cairo_surface_set_device_offset(s.get(), offsetX, offsetY);
    return s;
}

// The first differing pixel, or empty.
std::string firstDifference(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto pa = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) + y * stride)[x];
            const auto pb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) + y * stride)[x];
            if (pa != pb) return fmt::format("({}, {}): {:08x} != {:08x}", x, y, pa, pb);
        }
    return {};
}

Path card(double x, double y, double w, double h) {
    return roundedRectPath({x, y, w, h}, 12, CornerStyle::continuous);
}

struct Color4 {
    double r, g, b, a;
};

TEST(MaskInterior, ABoxInsideGivesTheSamePixelsAsTheWholeMask) {
    struct Case {
        std::string name;
        double scale;
        double fillAlpha;  // of the card casting the shadow
        Color4 shadow;
        double x, y;             // where the mask is composited, user space
        double offsetX = 0, offsetY = 0;  // of the target (a group's surface)
        std::function<void(cairo_t*)> clip = nullptr;
    };
    const auto rectClip = [](double x, double y, double w, double h) {
        return [=](cairo_t* cr) {
            cairo_rectangle(cr, x, y, w, h);
            cairo_clip(cr);
        };
    };
    const std::vector<Case> cases = {
        {"translucent card, light shadow, 2x", 2, 0.72, {0.055, 0.141, 0.376, 0.12}, 3, 7},
        {"translucent card, 1x", 1, 0.72, {0.055, 0.141, 0.376, 0.12}, 3, 7},
        {"dark appearance shadow", 2, 0.72, {0, 0, 0, 0.45}, 2, 4},
        {"opaque card, opaque shadow", 2, 1, {0.2, 0.1, 0.6, 1}, 0, 0},
        {"faint card", 1, 0.05, {0.9, 0.9, 0.9, 0.3}, 5, 1},
        {"target with an offset", 2, 0.72, {0.1, 0.2, 0.3, 0.2}, 1, 2, -14, -6},
        {"half a device pixel off: the whole mask", 2, 0.72, {0.1, 0.2, 0.3, 0.2}, 1.25, 2},
        {"a third of a pixel off at 1x", 1, 0.72, {0.1, 0.2, 0.3, 0.2}, 1.33, 2.5},
        {"clip on whole pixels", 2, 0.72, {0.1, 0.2, 0.3, 0.2}, 1, 2, 0, 0, rectClip(10, 12.5, 40, 30)},
        {"clip cutting pixels", 2, 0.72, {0.1, 0.2, 0.3, 0.2}, 1, 2, 0, 0, rectClip(10.3, 12.1, 40.2, 30)},
        {"clip of a rounded shape", 1, 0.72, {0.1, 0.2, 0.3, 0.2}, 1, 2, 0, 0,
         [](cairo_t* cr) {
             roundedRectPath({8, 8, 50, 40}, 9, CornerStyle::continuous).addTo(cr);
             cairo_clip(cr);
         }},
        {"clip of two boxes", 2, 0.72, {0.3, 0.2, 0.1, 0.5}, 1, 2, 0, 0,
         [](cairo_t* cr) {
             cairo_rectangle(cr, 0, 0, 30, 90);
             cairo_rectangle(cr, 40, 20, 30, 20);
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
             cairo_clip(cr);
         }},
    };
    std::uint32_t seed = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetShadowCache();
        const double sigma = 8 * c.scale / 2;
        ShapeMask shape = blurredShapeMask(card(6, 6, 60, 44), c.scale, c.scale, 0, 0, c.fillAlpha, sigma);
        ASSERT_TRUE(shape.mask);
        ASSERT_NE(maskInterior(shape.mask.get()), nullptr);
        cairo_surface_set_device_scale(shape.mask.get(), c.scale, c.scale);
        const int w = static_cast<int>(100 * c.scale), h = static_cast<int>(90 * c.scale);
        CairoSurface fast = noisyTarget(w, h, c.scale, c.offsetX, c.offsetY, ++seed);
        CairoSurface slow = noisyTarget(w, h, c.scale, c.offsetX, c.offsetY, seed);
        auto draw = [&](cairo_surface_t* target, bool throughInterior) {
            CairoContext cr(cairo_create(target));
            if (c.clip) c.clip(cr.get());
            cairo_set_source_rgba(cr.get(), c.shadow.r, c.shadow.g, c.shadow.b, c.shadow.a);
            if (throughInterior)
                maskThroughInterior(cr.get(), shape.mask.get(), c.x, c.y);
            else
                cairo_mask_surface(cr.get(), shape.mask.get(), c.x, c.y);
        };
        draw(fast.get(), true);
        draw(slow.get(), false);
        EXPECT_EQ(firstDifference(fast.get(), slow.get()), "");
    }
}

TEST(MaskInterior, EveryMaskValueAndColourRoundsAsTheMaskDoes) {
    // Even masks of each value under a spread of colours: the box's colour must be
    // exactly what the mask lets through.
    std::uint32_t seed = 99;
    for (int value = 1; value < 256; value += 3) {
        CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, 24, 24));
        cairo_surface_flush(mask.get());
        std::memset(cairo_image_surface_get_data(mask.get()), value,
                    static_cast<size_t>(cairo_image_surface_get_stride(mask.get())) * 24);
        cairo_surface_mark_dirty(mask.get());
        noteMaskInterior(mask.get());
        ASSERT_NE(maskInterior(mask.get()), nullptr);
        for (int k = 0; k < 6; ++k) {
            seed = seed * 1664525u + 1013904223u;
            const double r = (seed >> 24) / 255.0, g = ((seed >> 16) & 0xff) / 255.0, b = ((seed >> 8) & 0xff) / 255.0;
            const double a = k == 0 ? 1.0 : (seed & 0xff) / 255.0;
            SCOPED_TRACE(fmt::format("value {} colour {} {} {} {}", value, r, g, b, a));
            CairoSurface fast = noisyTarget(30, 30, 1, 0, 0, seed), slow = noisyTarget(30, 30, 1, 0, 0, seed);
            for (auto* target : {fast.get(), slow.get()}) {
                CairoContext cr(cairo_create(target));
                cairo_set_source_rgba(cr.get(), r, g, b, a);
                if (target == fast.get())
                    maskThroughInterior(cr.get(), mask.get(), 3, 2);
                else
                    cairo_mask_surface(cr.get(), mask.get(), 3, 2);
            }
            ASSERT_EQ(firstDifference(fast.get(), slow.get()), "");
        }
    }
}

TEST(MaskInterior, FoundOnlyWhereEveryPixelHoldsTheCentreValue) {
    struct Case {
        std::string name;
        int w, h;
        std::function<void(cairo_t*)> draw;
        bool found;
    };
    const std::vector<Case> cases = {
        {"an even square", 40, 40, [](cairo_t* cr) { cairo_paint_with_alpha(cr, 0.5); }, true},
        {"a ring, clear in the middle", 60, 60,
         [](cairo_t* cr) {
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_rectangle(cr, 5, 5, 50, 50);
             cairo_rectangle(cr, 20, 20, 20, 20);
             cairo_fill(cr);
         },
         false},
        {"too small to be worth a box", 12, 12, [](cairo_t* cr) { cairo_paint(cr); }, false},
        {"a gradient: nothing even", 60, 60,
         [](cairo_t* cr) {
             CairoPattern p(cairo_pattern_create_linear(0, 0, 60, 0));
             cairo_pattern_add_color_stop_rgba(p.get(), 0, 0, 0, 0, 0);
             cairo_pattern_add_color_stop_rgba(p.get(), 1, 0, 0, 0, 1);
             cairo_set_source(cr, p.get());
             cairo_paint(cr);
         },
         false},
        {"a cross: the longer arm", 80, 80,
         [](cairo_t* cr) {
             cairo_rectangle(cr, 0, 30, 80, 20);
             cairo_rectangle(cr, 30, 10, 20, 60);
             cairo_fill(cr);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CairoSurface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, c.w, c.h));
        {
            CairoContext cr(cairo_create(mask.get()));
            c.draw(cr.get());
        }
        const auto found = findMaskInterior(mask.get());
        ASSERT_EQ(found.has_value(), c.found);
        if (!found) continue;
        const unsigned char* data = cairo_image_surface_get_data(mask.get());
        const int stride = cairo_image_surface_get_stride(mask.get());
        for (int y = found->y0; y < found->y1; ++y)
            for (int x = found->x0; x < found->x1; ++x) ASSERT_EQ(data[y * stride + x], found->value) << x << "," << y;
    }
    // The cross keeps its horizontal arm, the larger of the two.
    CairoSurface cross(cairo_image_surface_create(CAIRO_FORMAT_A8, 80, 80));
    {
        CairoContext cr(cairo_create(cross.get()));
        cases.back().draw(cr.get());
    }
    EXPECT_EQ(findMaskInterior(cross.get()), (MaskInterior{0, 30, 80, 50, 255}));
}

TEST(MaskInterior, KeptWithTheMasksThatTheShadowCacheMakes) {
    resetShadowCache();
    // A translucent card's shadow is even inside; a new shape has its own.
    ShapeMask a = blurredShapeMask(card(0, 0, 80, 50), 2, 2, 0, 0, 0.72, 8);
    ShapeMask b = blurredShapeMask(card(0, 0, 80, 30), 2, 2, 0, 0, 0.72, 8);
    ASSERT_TRUE(a.mask && b.mask);
    const MaskInterior* ia = maskInterior(a.mask.get());
    const MaskInterior* ib = maskInterior(b.mask.get());
    ASSERT_TRUE(ia && ib);
    EXPECT_EQ(*ia, *findMaskInterior(a.mask.get()));
    EXPECT_EQ(*ib, *findMaskInterior(b.mask.get()));
    EXPECT_NE(ia->y1 - ia->y0, ib->y1 - ib->y0);
    // A mask shifted within a pixel is another surface: nothing kept with it.
    CairoSurface shifted = shiftedMask(a.mask.get(), 0.5, 0);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(maskInterior(shifted.get()), nullptr);
    // Masks of a group's pixels too.
    CairoSurface content(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 80));
    {
        CairoContext cr(cairo_create(content.get()));
        cairo_rectangle(cr.get(), 20, 20, 80, 40);
        cairo_set_source_rgba(cr.get(), 1, 1, 1, 0.5);
        cairo_fill(cr.get());
    }
    CairoSurface pixels = blurredAlphaMask(content.get(), 4);
    ASSERT_TRUE(pixels);
    ASSERT_NE(maskInterior(pixels.get()), nullptr);
    EXPECT_EQ(maskInterior(pixels.get())->value, 128);
}

}  // namespace
}  // namespace view
