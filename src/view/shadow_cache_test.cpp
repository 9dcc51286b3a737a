// Shadow masks are made once per distinct content and blur, and a kept one is
// the same mask that making it afresh gives, placed where the content lies now.
#include "view/render/shadow_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "view/render/display_list.h"
#include "view/render/drawing_frame.h"
#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

// A kept mask is handed out as a surface of its own over the kept pixels: the
// pixels tell one kept mask from another.
const unsigned char* keptPixels(const CairoSurface& s) {
    return cairo_image_surface_get_data(s.get());
}

CairoSurface content(double x, double y, double side) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60));
    cairo_surface_set_device_scale(s.get(), 2, 2);
    CairoContext cr(cairo_create(s.get()));
    cairo_rectangle(cr.get(), x, y, side, side);
    cairo_fill(cr.get());
    cairo_surface_flush(s.get());
    return s;
}

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int h = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
    return h == cairo_image_surface_get_height(b) && stride == cairo_image_surface_get_stride(b) &&
           std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       static_cast<size_t>(h * stride)) == 0;
}

TEST(ShadowCache, TheSameContentReusesItsMaskWhereverItLies) {
    resetShadowCache();
    CairoSurface first = content(5, 5, 10);
    cairo_surface_set_device_offset(first.get(), 40, 80);
    CairoSurface a = blurredAlphaMask(first.get(), 3);
    CairoSurface again = content(5, 5, 10);
    cairo_surface_set_device_offset(again.get(), 140, 300);
    CairoSurface b = blurredAlphaMask(again.get(), 3);
    EXPECT_EQ(shadowCacheStats().hits, 1u);
    EXPECT_EQ(keptPixels(a), keptPixels(b));
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(b.get(), &ox, &oy);
    EXPECT_EQ(ox, 140);
    EXPECT_EQ(oy, 300);
    // Placing the mask for the second does not move the first (drawn at once
    // in another band of the frame).
    cairo_surface_get_device_offset(a.get(), &ox, &oy);
    EXPECT_EQ(ox, 40);
    EXPECT_EQ(oy, 80);
    // Other content, another blur or a half-pixel shift each make their own.
    CairoSurface other = content(6, 5, 10);
    blurredAlphaMask(other.get(), 3);
    blurredAlphaMask(first.get(), 4);
    CairoSurface shifted = content(5, 5, 10);
    cairo_surface_set_device_offset(shifted.get(), 40.5, 80);
    blurredAlphaMask(shifted.get(), 3);
    EXPECT_EQ(shadowCacheStats().misses, 4u);
    EXPECT_EQ(shadowCacheStats().entries, 4u);
    // What is kept is what making it afresh gives.
    resetShadowCache();
    CairoSurface fresh = blurredAlphaMask(again.get(), 3);
    EXPECT_NE(keptPixels(fresh), keptPixels(b));
    EXPECT_TRUE(samePixels(fresh.get(), b.get()));
}

// The mask is the content's alpha blurred, so content that changes colour under the
// same coverage reuses it; a change of coverage, however small, makes another.
TEST(ShadowCache, ContentKeepsItsMaskWhileOnlyItsColourChanges) {
    auto content = [](Color c, double side) {
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60));
        CairoContext cr(cairo_create(s.get()));
        cairo_rectangle(cr.get(), 10, 10, 30, 30);
        cairo_fill(cr.get());
        cairo_set_source_rgba(cr.get(), c.red, c.green, c.blue, c.alpha);
        cairo_rectangle(cr.get(), 15, 15, side, side);
        cairo_fill(cr.get());
        cairo_surface_flush(s.get());
        return s;
    };
    resetShadowCache();
    CairoSurface first = content(Color::rgb255(200, 30, 30), 10);
    CairoSurface a = blurredAlphaMask(first.get(), 3);
    CairoSurface recoloured = content(Color::rgb255(30, 200, 30), 10);
    CairoSurface b = blurredAlphaMask(recoloured.get(), 3);
    EXPECT_EQ(keptPixels(a), keptPixels(b));
    EXPECT_EQ(shadowCacheStats().hits, 1u);
    // A translucent patch over the edge changes the coverage.
    CairoSurface past = content(Color::rgb255(30, 200, 30, 0.5), 30);
    CairoSurface c = blurredAlphaMask(past.get(), 3);
    EXPECT_NE(keptPixels(c), keptPixels(a));
    EXPECT_EQ(shadowCacheStats().misses, 2u);
    resetShadowCache();
    EXPECT_TRUE(samePixels(blurredAlphaMask(recoloured.get(), 3).get(), a.get()));
}

TEST(ShadowCache, ARowOfEqualShadowsDrawsLikeOneMadeEachTime) {
    auto rows = [] {
        std::vector<View> v;
        for (int i = 0; i < 4; ++i)
            v.push_back(RoundedRectangle(8)
                            .fill(ColorValue(Color::white()))
                            .shadow(ColorValue(Color::black(0.5)), 6, 0, 4)
                            .frame(80, 30));
        return VStack({.spacing = 20}, v).padding(20);
    };
    resetShadowCache();
    ViewHost host;
    host.setRoot(rows());
    CairoSurface once = host.render({120, 240}, 2);
    EXPECT_EQ(shadowCacheStats().misses, 1u);
    EXPECT_EQ(shadowCacheStats().hits, 3u);
    // The last row's shadow below it matches the first's.
    for (int dy : {32, 38, 44}) {
        auto first = testing_support::pixelAt(once.get(), 120, 2 * (20 + dy));
        auto last = testing_support::pixelAt(once.get(), 120, 2 * (20 + 3 * 50 + dy));
        EXPECT_EQ(first.a, last.a) << dy;
    }
}

// A group of one filled shape casts its shadow from the shape, without an offscreen
// surface; what it draws is what the same group drawn offscreen gives (its content
// padded by a clear fill takes that path), wherever it lies and however translucent.
// Both land where the shape is under a translated context, not shifted by it.
TEST(ShadowCache, AShapesShadowDrawsLikeItsContentBlurredOffscreen) {
    struct Case {
        const char* name;
        Point origin;  // the context's translation, in points
        double opacity;
        ShadowStyle shadow;
    };
    const ColorValue black(Color::black(0.6));
    const Case cases[] = {
        {"whole points", {0, 0}, 1, {black, 6, 0, 4}},
        {"a quarter point off", {10.25, 7.75}, 1, {black, 6, 3, -2}},
        {"translucent, thin shadow", {3.5, 0}, 0.5, {black, 1.5, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Path shape = Shape::roundedRectangle(9).path({20, 20, 70, 40});
        op::BeginGroup group{
            .bounds = {20, 20, 70, 40}, .opacity = c.opacity, .shadows = {c.shadow}};
        const op::Fill fill{shape, ColorValue(Color::rgb255(40, 90, 200, 0.9)), {}};
        DisplayList direct, offscreen;
        direct.add(group), direct.add(fill), direct.add(op::EndGroup{});
        offscreen.add(group), offscreen.add(fill);
        offscreen.add(op::Fill{shape, ColorValue(Color::clear()), {}});
        offscreen.add(op::EndGroup{});
        auto draw = [&](const DisplayList& list) {
            CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 260, 200));
            cairo_surface_set_device_scale(s.get(), 2, 2);
            CairoContext cr(cairo_create(s.get()));
            cairo_translate(cr.get(), c.origin.x, c.origin.y);
            list.render(cr.get(), Appearance::light);
            cairo_surface_flush(s.get());
            return s;
        };
        resetShadowCache();
        CairoSurface a = draw(direct), b = draw(offscreen);
        EXPECT_EQ(shadowCacheStats().misses, 2u);  // one of the shape, one of the pixels
        int worst = 0, x = 0, y = 0;
        for (int py = 0; py < 200; ++py)
            for (int px = 0; px < 260; ++px) {
                const auto* pa = cairo_image_surface_get_data(a.get()) +
                                 py * cairo_image_surface_get_stride(a.get()) + px * 4;
                const auto* pb = cairo_image_surface_get_data(b.get()) +
                                 py * cairo_image_surface_get_stride(b.get()) + px * 4;
                for (int ch = 0; ch < 4; ++ch)
                    if (std::abs(pa[ch] - pb[ch]) > worst)
                        worst = std::abs(pa[ch] - pb[ch]), x = px, y = py;
            }
        EXPECT_LE(worst, 2) << "at " << x << ", " << y;
        // The shadow is there: below the shape, past its edge.
        const double bottom = 2 * (c.origin.y + 60 + c.shadow.y) + 1;
        const int cx = static_cast<int>(2 * (c.origin.x + 55 + c.shadow.x));
        EXPECT_GT(testing_support::pixelAt(a.get(), cx, static_cast<int>(bottom)).a, 0);
    }
}

// A shape sliding within a pixel casts, while it moves, the kept mask of an earlier
// frame moved to where it is now: within the two units the shape's shadow keeps to the offscreen one, at
// either scale and in either appearance. At rest, or placed anew in a frame of its
// own, it has its own mask again.
TEST(ShadowCache, AMovingShapeCastsTheMaskOfAnEarlierFrameMovedWithIt) {
    struct Case {
        const char* name;
        double scale;
        Appearance appearance;
        Point from, to;  // the context's translation, in points
    };
    const Case cases[] = {
        {"2 ×, sliding down", 2, Appearance::light, {10.25, 7.75}, {10.25, 8.1}},
        {"1 ×, sliding across", 1, Appearance::light, {3.5, 0}, {4.15, 0.3}},
        {"2 ×, dark", 2, Appearance::dark, {0.3, 0.6}, {0.3, 1.45}},
    };
    const ColorValue shadow = ColorValue::dynamic(Color::black(0.6), Color::white(0.5));
    const Path shape = Shape::roundedRectangle(9).path({20, 20, 70, 40});
    DisplayList list;
    list.add(op::BeginGroup{.bounds = {20, 20, 70, 40}, .shadows = {{shadow, 6, 0, 4}}});
    list.add(op::Fill{shape, ColorValue(Color::rgb255(40, 90, 200)), {}});
    list.add(op::EndGroup{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](Point origin) {
            CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 130 * c.scale, 100 * c.scale));
            cairo_surface_set_device_scale(s.get(), c.scale, c.scale);
            CairoContext cr(cairo_create(s.get()));
            cairo_translate(cr.get(), origin.x, origin.y);
            list.render(cr.get(), c.appearance);
            cairo_surface_flush(s.get());
            return s;
        };
        auto worst = [](cairo_surface_t* a, cairo_surface_t* b) {
            int largest = 0;
            const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w * 4; ++x)
                    largest = std::max(largest, std::abs(cairo_image_surface_get_data(a)[y * cairo_image_surface_get_stride(a) + x] -
                                                         cairo_image_surface_get_data(b)[y * cairo_image_surface_get_stride(b) + x]));
            return largest;
        };
        resetShadowCache();
        CairoSurface inPlace = draw(c.to);
        resetShadowCache();
        draw(c.from);
        CairoSurface moving = draw(c.to);
        EXPECT_EQ(shadowCacheStats().misses, 1u) << "no mask made while it moves";
        EXPECT_LE(worst(moving.get(), inPlace.get()), 2);
        CairoSurface rest = draw(c.to);
        EXPECT_EQ(shadowCacheStats().misses, 2u);
        EXPECT_TRUE(samePixels(rest.get(), inPlace.get()));
    }
}

// A group's content sliding within a pixel casts, while it moves, the mask of the
// same content from an earlier frame placed where it lies now: within two units of
// the one made in place, at either scale, in either appearance, inside another
// group. Content that changes while it moves, or comes to rest, has its own.
TEST(ShadowCache, MovingContentCastsTheMaskOfAnEarlierFrameMovedWithIt) {
    struct Case {
        const char* name;
        double scale;
        Appearance appearance;
        bool nested;
        Point from, to;  // the context's translation, in points
    };
    const Case cases[] = {
        {"2 ×, sliding down", 2, Appearance::light, false, {10.25, 7.75}, {10.25, 8.1}},
        {"1 ×, sliding across", 1, Appearance::light, false, {3.5, 0}, {4.15, 0.3}},
        {"2 ×, dark, in a fading group", 2, Appearance::dark, true, {0.3, 0.6}, {0.3, 1.45}},
    };
    const ColorValue shadow = ColorValue::dynamic(Color::black(0.6), Color::white(0.5));
    auto listOf = [&](bool nested, double innerAlpha) {
        DisplayList list;
        if (nested) list.add(op::BeginGroup{.bounds = {0, 0, 130, 100}, .opacity = 0.8});
        list.add(op::BeginGroup{.bounds = {20, 20, 70, 40}, .shadows = {{shadow, 6, 0, 4}}});
        list.add(op::Fill{Shape::roundedRectangle(9).path({20, 20, 70, 40}), ColorValue(Color::rgb255(40, 90, 200, 0.7)), {}});
        list.add(op::Fill{Shape::circle().path({30, 30, 20, 20}), ColorValue(Color::white(innerAlpha)), {}});
        list.add(op::EndGroup{});
        if (nested) list.add(op::EndGroup{});
        return list;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](const DisplayList& list, Point origin) {
            CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 130 * c.scale, 100 * c.scale));
            cairo_surface_set_device_scale(s.get(), c.scale, c.scale);
            CairoContext cr(cairo_create(s.get()));
            cairo_translate(cr.get(), origin.x, origin.y);
            list.render(cr.get(), c.appearance);
            cairo_surface_flush(s.get());
            return s;
        };
        auto worst = [](cairo_surface_t* a, cairo_surface_t* b) {
            int largest = 0;
            const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
            const int stride = cairo_image_surface_get_stride(a);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w * 4; ++x)
                    largest = std::max(largest, std::abs(cairo_image_surface_get_data(a)[y * stride + x] -
                                                         cairo_image_surface_get_data(b)[y * stride + x]));
            return largest;
        };
        const DisplayList list = listOf(c.nested, 0.5), changed = listOf(c.nested, 0.9);
        resetShadowCache();
        CairoSurface inPlace = draw(list, c.to), changedInPlace = draw(changed, c.to);
        resetShadowCache();
        draw(list, c.from);
        const std::size_t made = shadowCacheStats().misses;
        CairoSurface moving = draw(list, c.to);
        EXPECT_EQ(shadowCacheStats().misses, made) << "no mask made while it moves";
        EXPECT_GT(worst(moving.get(), inPlace.get()), 0) << "the kept mask stood in";
        EXPECT_LE(worst(moving.get(), inPlace.get()), 2);
        EXPECT_TRUE(samePixels(draw(list, c.to).get(), inPlace.get())) << "at rest";
        // Other content while moving: its own mask.
        draw(list, c.from);
        EXPECT_TRUE(samePixels(draw(changed, c.to).get(), changedInPlace.get())) << "changed";
    }
}

// A mask moved within a pixel once and composited on whole pixels gives what
// compositing it that far off the grid gives, at either scale. It is made for a
// shadow seen in an earlier frame at the same place, and kept.
TEST(ShadowCache, AShiftedMaskCompositesLikeTheMaskOffThePixelGrid) {
    struct Case {
        double scale;
        double x, y;  // the shadow's offset, in points
    };
    const Case cases[] = {{2, 0, 1.3}, {2, 0.4, 3.85}, {1, 0.25, 0.6}, {1, 2, 0.5}, {2, -1.2, -0.7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " ×, offset " << c.x << ", " << c.y);
        resetShadowCache();
        CairoSurface image = content(5, 5, 10);
        cairo_surface_set_device_scale(image.get(), c.scale, c.scale);
        cairo_surface_set_device_offset(image.get(), 6, 4);
        CairoSurface mask = blurredAlphaMask(image.get(), 3);
        auto composite = [&](cairo_surface_t* m, double x, double y) {
            CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 90, 90));
            cairo_surface_set_device_scale(target.get(), c.scale, c.scale);
            CairoContext cr(cairo_create(target.get()));
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_paint(cr.get());
            cairo_set_source_rgba(cr.get(), 0.1, 0.2, 0.3, 0.7);
            cairo_mask_surface(cr.get(), m, x, y);
            cairo_surface_flush(target.get());
            return target;
        };
        const CairoSurface direct = composite(mask.get(), c.x, c.y);
        const double px = c.x * c.scale, py = c.y * c.scale;
        // A shadow new in this frame gets its shifted mask too (so its first frame
        // looks like the later ones), but not kept: it may be moving.
        CairoSurface first = shiftedMask(mask.get(), px - std::floor(px), py - std::floor(py));
        ASSERT_TRUE(first) << "new";
        EXPECT_NE(keptPixels(shiftedMask(mask.get(), px - std::floor(px), py - std::floor(py))), keptPixels(first))
            << "in the same frame";
        // Asked again two frames on (a page shown every other frame stays put).
        startDrawingFrame();
        startDrawingFrame();
        CairoSurface shifted = shiftedMask(mask.get(), px - std::floor(px), py - std::floor(py));
        ASSERT_TRUE(shifted) << "asked again";
        const int bytes = cairo_image_surface_get_stride(first.get()) * cairo_image_surface_get_height(first.get());
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(first.get()), cairo_image_surface_get_data(shifted.get()),
                              bytes),
                  0)
            << "drawn alike in its first frame and later";
        const CairoSurface whole = composite(shifted.get(), std::floor(px) / c.scale, std::floor(py) / c.scale);
        int largest = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 90 * 4; ++x)
                largest = std::max(largest, std::abs(cairo_image_surface_get_data(direct.get())[y * 360 + x] -
                                                     cairo_image_surface_get_data(whole.get())[y * 360 + x]));
        EXPECT_LE(largest, 1);
        EXPECT_EQ(keptPixels(shiftedMask(mask.get(), px - std::floor(px), py - std::floor(py))), keptPixels(shifted))
            << "kept";
    }
}

}  // namespace
}  // namespace view
