#include "view/render/resampled_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "view/render/display_list.h"

namespace view {
namespace {

// A 40 × 30 picture with detail in every pixel, so a misplaced resampling shows.
BitmapRef picture() {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30));
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint32_t a = 128 + (x * 3 + y) % 128;
            const std::uint32_t r = (x * 7) % 256 * a / 255, g = (y * 9) % 256 * a / 255, b = ((x ^ y) * 5) % 256 * a / 255;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = a << 24 | r << 16 | g << 8 | b;
        }
    cairo_surface_mark_dirty(s.get());
    return std::make_shared<const Bitmap>(std::move(s));
}

std::vector<std::uint32_t> pixelsOf(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<std::uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w], cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s),
                    w * 4u);
    return out;
}

// What drawing the image means: its pixels mapped onto the rectangle, filtered,
// clipped to it, in the tint's colour for a template.
void drawReference(cairo_t* cr, const op::Image& im) {
    const Size px = im.bitmap->pixelSize();
    cairo_save(cr);
    cairo_translate(cr, im.rect.minX(), im.rect.minY());
    cairo_scale(cr, im.rect.width() / px.width, im.rect.height() / px.height);
    CairoPattern pattern(cairo_pattern_create_for_surface(im.bitmap->surface()));
    cairo_pattern_set_filter(pattern.get(), im.highQuality ? CAIRO_FILTER_BEST : CAIRO_FILTER_FAST);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, px.width, px.height);
    cairo_clip(cr);
    if (im.tint) {
        Color c = im.tint->resolve(Appearance::light);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_mask(cr, pattern.get());
    } else {
        cairo_set_source(cr, pattern.get());
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

struct Case {
    std::string name;
    Rect rect;
    double scale;
    bool inGroup = false;  // drawn into a group's surface, away from the origin
    std::optional<ColorValue> tint;
    bool highQuality = true;
};

std::vector<std::uint32_t> render(const Case& c, const BitmapRef& bitmap, bool reference) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 160));
    cairo_surface_set_device_scale(s.get(), c.scale, c.scale);
    CairoContext cr(cairo_create(s.get()));
    op::Image im{bitmap, c.rect, c.tint, c.highQuality};
    if (c.inGroup) {
        cairo_rectangle(cr.get(), 7.25, 5.5, 80, 60);
        cairo_clip(cr.get());
        cairo_push_group(cr.get());
    }
    if (reference) {
        drawReference(cr.get(), im);
    } else {
        DisplayList list;
        list.add(im);
        list.render(cr.get(), Appearance::light);
    }
    if (c.inGroup) {
        cairo_pop_group_to_source(cr.get());
        cairo_paint(cr.get());
    }
    return pixelsOf(s.get());
}

TEST(ResampledImage, drawsThePixelsOfTheFilteredImage) {
    const BitmapRef bitmap = picture();
    const std::vector<Case> cases = {
        {"shrunk at 2 ×, off the pixel grid", {3.3, 4.7, 25, 17}, 2},
        {"grown at 1 ×", {10, 10, 70, 55}, 1},
        {"at a fractional scale", {2.5, 1.25, 33, 21}, 1.5},
        {"in a group's surface", {12.6, 9.1, 30, 22}, 2, true},
        {"a tinted template", {4.2, 3.3, 28, 19}, 2, false, ColorValue(Color{0.2, 0.5, 0.9, 0.8})},
        {"fast filter", {1.5, 2.5, 50, 40}, 2, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetResampledImages();
        const auto expected = render(c, bitmap, true);
        EXPECT_EQ(render(c, bitmap, false), expected) << "made";
        EXPECT_EQ(resampledImageCount(), 1u);
        EXPECT_EQ(render(c, bitmap, false), expected) << "kept";
    }
}

// The filter rounds its sample positions a little differently at each place, so
// a resampling is made at the origin for its place within a pixel: moved by whole
// pixels it lands the same whether it was kept or made afresh, within a unit or
// two of filtering in place.
TEST(ResampledImage, aKeptResamplingLandsWhereTheImageMoves) {
    const BitmapRef bitmap = picture();
    Case here{"here", {3.25, 4.75, 25, 17}, 2};
    Case moved{"moved by whole pixels", {40.25, 31.75, 25, 17}, 2};
    resetResampledImages();
    const auto fresh = render(moved, bitmap, false);
    resetResampledImages();
    render(here, bitmap, false);
    const auto kept = render(moved, bitmap, false);
    EXPECT_EQ(kept, fresh);
    EXPECT_EQ(resampledImageCount(), 1u);  // the same placement within a pixel

    const auto inPlace = render(moved, bitmap, true);
    int largest = 0;
    for (size_t i = 0; i < kept.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((kept[i] >> shift) & 255) -
                                                 static_cast<int>((inPlace[i] >> shift) & 255)));
    EXPECT_LE(largest, 2);
}

// A 60 × 40 picture whose colours climb steeply and evenly across it: a bilinear
// shift of its resampling is exact but for rounding, and one that lands even half
// a device pixel off differs from filtering in place by several units.
BitmapRef ramp() {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40));
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::uint32_t r = 4 * x, g = 6 * y, b = 2 * x + 3 * y;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = 0xffu << 24 | r << 16 | g << 8 | b;
        }
    cairo_surface_mark_dirty(s.get());
    return std::make_shared<const Bitmap>(std::move(s));
}

// The largest difference of one channel, away from the image's edges (where a
// shift of the clip's coverage is expected) and where both are drawn.
int largestDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, Rect inner,
                      double scale) {
    int largest = 0;
    for (int y = static_cast<int>(std::ceil(inner.minY() * scale)); y < static_cast<int>(inner.maxY() * scale); ++y)
        for (int x = static_cast<int>(std::ceil(inner.minX() * scale)); x < static_cast<int>(inner.maxX() * scale); ++x) {
            const size_t i = static_cast<size_t>(y) * 200 + x;
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 255) -
                                                     static_cast<int>((b[i] >> shift) & 255)));
        }
    return largest;
}

// An image sliding within a pixel is drawn from the resampling kept from an earlier
// frame, shifted to where it is now; once it rests (or in a frame of its own) it is
// resampled exactly again.
TEST(ResampledImage, aMovingImageStandsInWithTheResamplingOfAnEarlierFrame) {
    const BitmapRef bitmap = ramp();
    struct Motion {
        std::string name;
        Case from, to;
    };
    const std::vector<Motion> motions = {
        {"sliding down at 2 ×", {"", {3.3, 4.7, 45, 30}, 2}, {"", {3.3, 6.95, 45, 30}, 2}},
        {"sliding across at 1 ×", {"", {10.2, 8, 45, 30}, 1}, {"", {11.65, 8.4, 45, 30}, 1}},
        {"at a fractional scale", {"", {2.5, 1.25, 45, 30}, 1.5}, {"", {2.9, 1.7, 45, 30}, 1.5}},
        {"in a group's surface", {"", {12.6, 9.1, 45, 30}, 2, true}, {"", {12.85, 9.4, 45, 30}, 2, true}},
        {"a tinted template", {"", {4.2, 3.3, 45, 30}, 2, false, ColorValue(Color{0.2, 0.5, 0.9, 0.8})},
         {"", {4.2, 3.55, 45, 30}, 2, false, ColorValue(Color{0.2, 0.5, 0.9, 0.8})}},
    };
    for (const auto& m : motions) {
        SCOPED_TRACE(m.name);
        resetResampledImages();
        render(m.from, bitmap, false);
        ASSERT_EQ(resampledImageCount(), 1u);
        const auto inPlace = render(m.to, bitmap, true);
        const auto moving = render(m.to, bitmap, false);
        EXPECT_EQ(resampledImageCount(), 1u) << "no resampling while it moves";
        Rect inner = m.to.rect.insetBy(1, 1);
        if (m.to.inGroup) inner = inner.intersection({7.25, 5.5, 80, 60}).insetBy(1, 1);
        EXPECT_LE(largestDifference(moving, inPlace, inner, m.to.scale), 2);
        EXPECT_EQ(render(m.to, bitmap, false), inPlace) << "at rest";
        EXPECT_EQ(resampledImageCount(), 2u);
    }
}

// Two copies in one frame both stand in from the earlier frame's resampling, so an
// image drawn twice while it moves (a picture and its frosted copy) is resampled
// in no frame; the first drawing of an image makes its own, however many copies.
TEST(ResampledImage, copiesInOneFrameShareWhatStandsIn) {
    const BitmapRef bitmap = ramp();
    auto twice = [&](Rect rect) {
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 160));
        cairo_surface_set_device_scale(s.get(), 2, 2);
        CairoContext cr(cairo_create(s.get()));
        DisplayList list;
        list.add(op::Image{bitmap, rect, std::nullopt, true});
        list.add(op::Image{bitmap, rect.offsetBy(0, 20), std::nullopt, true});
        list.render(cr.get(), Appearance::light);
        return pixelsOf(s.get());
    };
    resetResampledImages();
    // Places whose copies 20 points apart lie alike within a pixel, to the last bit.
    twice({3.25, 4.75, 45, 30});
    EXPECT_EQ(resampledImageCount(), 1u);
    twice({3.25, 5.125, 45, 30});
    EXPECT_EQ(resampledImageCount(), 1u);
    twice({3.25, 5.375, 45, 30});
    EXPECT_EQ(resampledImageCount(), 1u);
    const auto rest = twice({3.25, 5.375, 45, 30});
    EXPECT_EQ(resampledImageCount(), 2u);
    resetResampledImages();
    EXPECT_EQ(twice({3.25, 5.375, 45, 30}), rest);
}

// The filter is part of a placement: a kept fast resampling never stands in for an
// image drawn at high quality, at rest or while it moves.
TEST(ResampledImage, aKeptLowQualityResamplingNeverStandsInForAHighQualityImage) {
    const BitmapRef bitmap = picture();
    const Rect from{3.3, 4.7, 45, 30};
    const std::vector<Rect> places = {from, {3.3, 6.95, 45, 30}};
    for (const Rect& at : places) {
        SCOPED_TRACE(at.minY());
        resetResampledImages();
        render({"fast", from, 2, false, std::nullopt, false}, bitmap, false);
        ASSERT_EQ(resampledImageCount(), 1u);
        const Case best{"best", at, 2};
        EXPECT_EQ(render(best, bitmap, false), render(best, bitmap, true));
    }
    ImagePlacement fast{50, 34, 0.5, 0.5, 2, 2, false}, high = fast;
    high.highQuality = true;
    resetResampledImages();
    keepResampledImage(bitmap, fast, CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 51, 35)));
    EXPECT_TRUE(findResampledImage(bitmap, fast));
    EXPECT_FALSE(findResampledImage(bitmap, high));
}

TEST(ResampledImage, anImageAtItsOwnSizeOnWholePixelsIsDrawnDirectly) {
    const BitmapRef bitmap = picture();
    resetResampledImages();
    Case native{"native", {10, 12, 20, 15}, 2};
    EXPECT_EQ(render(native, bitmap, false), render(native, bitmap, true));
    EXPECT_EQ(resampledImageCount(), 0u);
}

TEST(ResampledImage, aBitmapThatIsGoneIsNotFoundAgain) {
    resetResampledImages();
    ImagePlacement placement{50, 34, 0.5, 0.5, 2, 2, true};
    const Bitmap* address = nullptr;
    {
        BitmapRef first = picture();
        address = first.get();
        keepResampledImage(first, placement, CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 51, 35)));
        EXPECT_TRUE(findResampledImage(first, placement));
    }
    // A later bitmap, perhaps at the same address, has no resampling yet.
    BitmapRef later = picture();
    (void)address;
    EXPECT_FALSE(findResampledImage(later, placement));
}

}  // namespace
}  // namespace view
