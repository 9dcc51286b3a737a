// A shadow is composited only around what its opaque content covers, and the
// frame comes out as when the shadow is composited everywhere.
#include "view/render/opaque_interior.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "view/render/cairo_handles.h"
#include "view/render/display_list.h"
#include "view/render/occlusion.h"
#include "view/render/shadow_cache.h"

namespace view {
namespace {

TEST(OpaqueInterior, ATileIsOpaqueOnlyWhenEveryPixelInItIs) {
    // 40 × 20: three columns of tiles, the last cut short, and two rows.
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20));
    {
        CairoContext cr(cairo_create(s.get()));
        cairo_rectangle(cr.get(), 0, 0, 40, 20);
        cairo_fill(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr.get(), 1, 0, 0, 0.5);  // a translucent patch
        cairo_rectangle(cr.get(), 2, 2, 4, 4);
        cairo_fill(cr.get());
        cairo_set_source_rgba(cr.get(), 1, 1, 1, 254.0 / 255);  // one pixel short of opaque
        cairo_rectangle(cr.get(), 39, 19, 1, 1);
        cairo_fill(cr.get());
    }
    const OpaqueTiles tiles = opaqueTiles(s.get());
    EXPECT_EQ(tiles.columns, 3);
    EXPECT_EQ(tiles.rows, 2);
    EXPECT_EQ(tiles.opaque, (std::vector<bool>{false, true, true, true, true, false}));
    EXPECT_TRUE(tiles.any());
    CairoSurface clear(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20));
    EXPECT_FALSE(opaqueTiles(clear.get()).any());
}

TEST(OpaqueInterior, AConvexPathHasARectangleInsideItAndNoOtherPathDoes) {
    const Rect frame{10, 20, 200, 60};
    for (const Shape& shape : {Shape::roundedRectangle(12), Shape::capsule(), Shape::rectangle(), Shape::circle()}) {
        const Path path = shape.path(frame);
        const Rect inside = convexInterior(path);
        ASSERT_FALSE(inside.isNull());
        for (Point p : {inside.origin, Point{inside.maxX(), inside.minY()}, Point{inside.minX(), inside.maxY()},
                        Point{inside.maxX(), inside.maxY()}})
            EXPECT_TRUE(path.contains(p)) << p.x << ", " << p.y;
        const Rect box = path.boundingBox();
        EXPECT_GT(inside.width() * inside.height(), 0.4 * box.width() * box.height());
    }
    Path ell;  // not convex
    ell.moveTo({0, 0}), ell.lineTo({100, 0}), ell.lineTo({100, 20}), ell.lineTo({20, 20}), ell.lineTo({20, 100}),
        ell.lineTo({0, 100}), ell.close();
    EXPECT_TRUE(convexInterior(ell).isNull());
    Path two;
    two.addRect({0, 0, 10, 10});
    two.addRect({20, 0, 10, 10});
    EXPECT_TRUE(convexInterior(two).isNull());
}

// Besides that rectangle, the widest and the tallest inside a convex path: a
// rounded card is solid between its corners from one straight edge to the other.
TEST(OpaqueInterior, AConvexPathIsSolidFromEdgeToEdgeBetweenItsCorners) {
    const Rect frame{10, 20, 200, 60};
    struct Case {
        const char* name;
        Shape shape;
        double across, down;  // how far the widest reaches past the square one, each way, at least
    };
    const Case cases[] = {
        {"a rounded card", Shape::roundedRectangle(12), 2.5, 0},
        {"a rectangle", Shape::rectangle(), 0, 0},
        {"a capsule", Shape::capsule(), 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Path path = c.shape.path(frame);
        const std::vector<Rect> inside = convexInteriors(path);
        ASSERT_FALSE(inside.empty());
        EXPECT_EQ(inside.front(), convexInterior(path));
        for (const Rect& r : inside)
            for (Point p : {r.origin, Point{r.maxX(), r.minY()}, Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()}})
                EXPECT_TRUE(path.contains(p)) << p.x << ", " << p.y;
        double widest = 0, tallest = 0;
        for (const Rect& r : inside) widest = std::max(widest, r.width()), tallest = std::max(tallest, r.height());
        EXPECT_GE(widest, inside.front().width() + 2 * c.across);
        EXPECT_GE(tallest, inside.front().height() + 2 * c.down);
        EXPECT_GE(widest, frame.width() - 1.01) << "edge to edge, a quarter point clear each side and a little more";
    }
    Path ell;
    ell.moveTo({0, 0}), ell.lineTo({100, 0}), ell.lineTo({100, 20}), ell.lineTo({20, 20}), ell.lineTo({20, 100}),
        ell.lineTo({0, 100}), ell.close();
    EXPECT_TRUE(convexInteriors(ell).empty());
}

// Interiors are remembered by outline, per thread: outlines of one box but other
// shapes, asked in turn and among more outlines than are remembered, each keep
// their own, and a moved outline's interiors move with it.
TEST(OpaqueInterior, EachOutlineKeepsItsOwnInteriorsAmongOthersOfTheSameBox) {
    const Rect frame{10, 20, 200, 60};
    const std::vector<Path> paths{Shape::rectangle().path(frame), Shape::roundedRectangle(12).path(frame),
                                  Shape::capsule().path(frame), Shape::circle().path(frame)};
    std::vector<Rect> square, box;
    std::vector<std::vector<Rect>> all;
    for (const Path& p : paths) {
        square.push_back(convexInterior(p));
        all.push_back(convexInteriors(p));
        box.push_back(interiorBox(p));
    }
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t j = i + 1; j < paths.size(); ++j) {
            EXPECT_NE(square[i], square[j]) << i << " and " << j;
            EXPECT_NE(box[i], box[j]) << i << " and " << j;
        }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int k = 1; k <= 150; ++k) {
            const Path moved = Shape::roundedRectangle(12).path(frame.offsetBy(k, 0));
            EXPECT_NEAR(convexInterior(moved).minX(), square[1].minX() + k, 1e-6);
            EXPECT_NEAR(convexInteriors(moved).back().minX(), all[1].back().minX() + k, 1e-6);
            EXPECT_NEAR(interiorBox(moved).minX(), box[1].minX() + k, 1e-6);
        }
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(convexInterior(paths[i]), square[i]);
            EXPECT_EQ(convexInteriors(paths[i]), all[i]);
            EXPECT_EQ(interiorBox(paths[i]), box[i]);
        }
    }
}

// Drawn with the content's group at full opacity (shadows skipped under it) and at
// an opacity that composites as full but takes the general path.
TEST(OpaqueInterior, ShadowsUnderOpaqueContentDrawAsWhenCompositedEverywhere) {
    struct Case {
        const char* name;
        double scale;
        Point origin;     // the context's translation
        bool clipped;     // under a rounded clip that cuts through the content
        bool pixels;      // content drawn offscreen (two fills), not one shape
        Appearance appearance;
    };
    const Case cases[] = {
        {"shape at 2x", 2, {0, 0}, false, false, Appearance::light},
        {"shape at 1x, off the grid", 1, {3.3, 1.7}, false, false, Appearance::dark},
        {"shape under a round clip", 2, {0.25, 0.5}, true, false, Appearance::light},
        {"content at 2x", 2, {0, 0}, false, true, Appearance::dark},
        {"content at 1x, off the grid", 1, {0.6, 2.2}, false, true, Appearance::light},
        {"content under a round clip at 1.5x", 1.5, {1.5, 0}, true, true, Appearance::dark},
    };
    const ColorValue shadowColour = ColorValue::dynamic(Color::black(0.45), Color::rgb255(40, 60, 200, 0.8));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = [&](double opacity) {
            DisplayList l;
            if (c.clipped) l.add(op::PushClip{Shape::roundedRectangle(30).path({35, 25, 120, 90})});
            l.add(op::BeginGroup{.bounds = {20, 20, 140, 70}, .opacity = opacity,
                                 .shadows = {{shadowColour, 8, 2, 6}, {shadowColour, 2, 0, 1}}});
            l.add(op::Fill{Shape::roundedRectangle(14).path({20, 20, 140, 70}), ColorValue(Color::white()), {}});
            if (c.pixels)
                l.add(op::Fill{Shape::circle().path({60, 30, 40, 40}), ColorValue(Color::rgb255(200, 30, 30)), {}});
            l.add(op::EndGroup{});
            if (c.clipped) l.add(op::PopClip{});
            return l;
        };
        auto draw = [&](const DisplayList& l) {
            const int w = static_cast<int>(200 * c.scale), h = static_cast<int>(150 * c.scale);
            CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
            cairo_surface_set_device_scale(s.get(), c.scale, c.scale);
            CairoContext cr(cairo_create(s.get()));
            cairo_set_source_rgb(cr.get(), 0.3, 0.7, 0.4);
            cairo_paint(cr.get());
            cairo_translate(cr.get(), c.origin.x, c.origin.y);
            l.render(cr.get(), c.appearance);
            cairo_surface_flush(s.get());
            return s;
        };
        resetShadowCache();
        CairoSurface fast = draw(list(1)), general = draw(list(1 - 1e-9));
        const int stride = cairo_image_surface_get_stride(fast.get());
        const int h = cairo_image_surface_get_height(fast.get());
        const unsigned char* a = cairo_image_surface_get_data(fast.get());
        const unsigned char* b = cairo_image_surface_get_data(general.get());
        int worst = 0, at = 0;
        for (int i = 0; i < stride * h; ++i)
            if (std::abs(a[i] - b[i]) > worst) worst = std::abs(a[i] - b[i]), at = i;
        EXPECT_EQ(worst, 0) << "at " << (at % stride) / 4 << ", " << at / stride;
    }
}

}  // namespace
}  // namespace view
