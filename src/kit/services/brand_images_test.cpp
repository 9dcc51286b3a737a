#include "kit/services/brand_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/test_support.h"
#include "view/render/cairo_handles.h"

namespace orrinvel {
namespace {

using platform::testing_support::TemporaryFolder;

OrrinvelGlyph glyphOfWidth(double width) {
    return {"tiles", {{0, 0}, {width, 14}}, [](cairo_t* cr) {
                cairo_rectangle(cr, 0, 0, 4, 4);
                cairo_fill(cr);
            }};
}

// The opacity of the pixel at (x, y) of an ARGB32 surface.
int alphaAt(cairo_surface_t* s, int x, int y) {
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return int(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24);
}

TEST(OrrinvelMarkTest, ImageSizesFollowTheBrandScale) {
    struct Case {
        double height;
        std::optional<double> glyphWidth;  // none: the brand glyph
        view::Size size;
        double scale;
    };
    const Case cases[] = {
        {18, std::nullopt, {19, 18}, 9.36 / 14.3},
        {18, 19.2, {15, 18}, 9.36 / 14.3},
        {40, std::nullopt, {20, 40}, 9.5 / 14.3},  // past about 18.3 the drawing stops growing
        {10, std::nullopt, {12, 10}, 5.2 / 14.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        auto image = c.glyphWidth ? OrrinvelMark::image(c.height, glyphOfWidth(*c.glyphWidth))
                                  : OrrinvelMark::image(c.height);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_DOUBLE_EQ(image.scale(), c.scale);
        EXPECT_TRUE(image.isTemplate());
    }
    EXPECT_EQ(OrrinvelMark::image(18).accessibilityDescription(), "Orrinvel");
    EXPECT_EQ(OrrinvelMark::image(18, glyphOfWidth(19.2)).accessibilityDescription(), "tiles");
}

TEST(OrrinvelMarkTest, ImageOfWidthRoundsTheHeightUp) {
    auto image = OrrinvelMark::imageOfWidth(64);
    EXPECT_EQ(image.size(), (view::Size{64, std::ceil(14.3 * 64 / 25.6)}));
    EXPECT_DOUBLE_EQ(image.scale(), 64 / 25.6);
}

TEST(OrrinvelMarkTest, DrawsTwoWavesTheLowerOneSofter) {
    auto bitmap = OrrinvelMark::image(18).render(4);
    ASSERT_TRUE(bitmap);
    auto* s = (*bitmap)->surface();
    EXPECT_TRUE((*bitmap)->isTemplate());
    EXPECT_EQ((*bitmap)->pixelSize(), (view::Size{76, 72}));
    // Glyph point (x, y) in pixels of this image.
    double scale = OrrinvelMark::scaleForHeight(18) * 4;
    double dx = (76 - 25.6 * scale) / 2, dy = (72 - 14.3 * scale) / 2;
    auto at = [&](double x, double y) {
        return alphaAt(s, int((x - 2.2) * scale + dx), int((y - 10.7) * scale + dy));
    };
    EXPECT_EQ(at(11.3, 12.5), 255);      // on the main wave: full ink
    EXPECT_NEAR(at(11.3, 20.1), 153, 3);  // on the soft wave: 0.6
    EXPECT_EQ(at(11.3, 16.5), 0);        // between the waves: air
    EXPECT_EQ(alphaAt(s, 0, 0), 0);
    EXPECT_EQ(alphaAt(s, 75, 71), 0);
}

TEST(OrrinvelMarkTest, DrawingWithoutAContextDrawsNothing) {
    EXPECT_FALSE(OrrinvelMark::image(18).draw(nullptr));
}

TEST(OrrinvelMarkTest, RuleIsSoftAndLeavesTheFullInkSet) {
    view::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32));
    view::CairoContext cr(cairo_create(surface.get()));
    OrrinvelMark::drawRule(cr.get(), 16);
    cairo_rectangle(cr.get(), 0, 0, 2, 2);
    cairo_fill(cr.get());
    cairo_surface_flush(surface.get());
    EXPECT_NEAR(alphaAt(surface.get(), 15, 16), 153, 3);
    EXPECT_EQ(alphaAt(surface.get(), 15, 20), 0);
    EXPECT_EQ(alphaAt(surface.get(), 1, 1), 255);
}

TEST(OrrinvelMarkTest, WritesAnAlphaOnlyPNGAtTheImageSize) {
    TemporaryFolder folder;
    auto file = folder.path() / "mark.png";
    ASSERT_TRUE(OrrinvelMark::image(18, glyphOfWidth(19.2)).writeAlphaPNG(file));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 26u);
    auto be32 = [&](std::size_t at) {
        return (unsigned(std::uint8_t(bytes[at])) << 24) | (unsigned(std::uint8_t(bytes[at + 1])) << 16) |
               (unsigned(std::uint8_t(bytes[at + 2])) << 8) | unsigned(std::uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), 15u);
    EXPECT_EQ(be32(20), 18u);
    EXPECT_EQ(int(bytes[24]), 8);  // bit depth
    EXPECT_EQ(int(bytes[25]), 0);  // one channel
    EXPECT_FALSE(OrrinvelMark::image(18).writeAlphaPNG(folder.path() / "missing" / "mark.png"));
    EXPECT_FALSE(OrrinvelMark::image(18).writeAlphaPNG(folder.path() / "zero.png", 0));
}

TEST(OrrinvelDawnTest, RendersOnceAtTheCanvasSize) {
    const auto& dawn = OrrinvelDawn::image();
    ASSERT_TRUE(dawn);
    EXPECT_EQ((*dawn)->pixelSize(), (view::Size{2560, 1664}));
    EXPECT_EQ(OrrinvelDawn::image()->get(), dawn->get());
    auto* s = (*dawn)->surface();
    auto rgb = [&](int x, int y) {
        auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        auto p = reinterpret_cast<const std::uint32_t*>(row)[x];
        return std::array<int, 3>{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
    };
    auto brightness = [&](int x, int y) {
        auto c = rgb(x, y);
        return c[0] + c[1] + c[2];
    };
    EXPECT_EQ(alphaAt(s, 1280, 10), 255);
    auto top = rgb(1280, 10);
    EXPECT_GT(top[2], top[0]);                          // a navy sky at the top
    EXPECT_GT(brightness(1660, 900), brightness(1280, 10));  // the glow near the horizon
    EXPECT_LT(brightness(1280, 1650), brightness(1280, 900));  // the nearest hill is dark
}

}  // namespace
}  // namespace orrinvel
