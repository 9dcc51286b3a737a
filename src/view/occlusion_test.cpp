// Sparing what later opaque drawing hides must leave every pixel as the full play
// draws it: the two are compared bit for bit over lists where a later op covers
// and where it only seems to (translucent, in a group that changes it, under a
// clip that cuts it, in the other appearance).
#include "view/render/occlusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "view/render/cairo_handles.h"
#include "view/render/resampled_image.h"
#include "view/render/shadow_cache.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

Path rect(Rect r) {
    Path p;
    p.addRect(r);
    return p;
}

op::Fill fill(Path path, ColorValue c, cairo_operator_t mode = CAIRO_OPERATOR_OVER) {
    return {std::move(path), c, {}, mode};
}

BitmapRef bitmap(int w, int h, cairo_format_t format, std::function<uint32_t(int, int)> pixel) {
    CairoSurface s(cairo_image_surface_create(format, w, h));
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(data + y * stride)[x] = pixel(x, y);
    cairo_surface_mark_dirty(s.get());
    return std::make_shared<const Bitmap>(std::move(s));
}

BitmapRef checkers(cairo_format_t format, uint32_t alpha = 0xff) {
    return bitmap(16, 12, format, [alpha](int x, int y) {
        const uint32_t a = (x == 5 && y == 7) ? alpha : 0xff;
        const uint32_t c = ((x / 2 + y / 2) % 2 ? 0xc0 : 0x30) * a / 0xff;
        return (a << 24) | (c << 16) | ((0xff - c) * a / 0xff << 8) | (c / 2);
    });
}

// What lies beneath the op under test: a sub-pixel background, a gradient, text,
// a stroke and a picture, all straight on the target.
void beneath(DisplayList& list, double dx) {
    list.add(fill(rect({0.3 + dx, 0.6, 119.4, 79.1}), ColorValue::dynamic(Color{0.9, 0.9, 0.92, 1}, Color{0.1, 0.1, 0.12, 1})));
    list.add(op::Fill{rect({10 + dx, 10, 60, 40}),
                      Gradient::linear({{Color{1, 0, 0, 1}, 0}, {Color{0, 0, 1, 0.5}, 1}}, {0, 0}, {1, 1}),
                      {10 + dx, 10, 60, 40}});
    list.add(op::Stroke{roundedRectPath({14.5 + dx, 12.5, 70, 50}, 8, CornerStyle::continuous),
                        ColorValue(Color{0, 0.5, 0, 0.8}), {}, StrokeStyle{.lineWidth = 1.5}});
    TextStyle style;
    list.add(op::Text{layoutText("Hidden words", style, std::nullopt, std::nullopt), {20.25 + dx, 30.4},
                      ColorValue(Color{0, 0, 0, 1}), "Hidden words"});
    list.add(op::Image{checkers(CAIRO_FORMAT_ARGB32, 0x40), {30.3 + dx, 20.7, 41.3, 29.9}, std::nullopt, true});
}

Path card(double dx) {
    return roundedRectPath({8.3 + dx, 6.7, 90.6, 60.45}, 10, CornerStyle::continuous);
}

struct Case {
    std::string name;
    std::function<void(DisplayList&, double dx)> cover;
    bool covers;  // in the light appearance: the background under the card is spared
};

const ColorValue kOpaque{Color{0.2, 0.4, 0.8, 1}};

std::vector<Case> cases() {
    return {
        {"an opaque card", [](DisplayList& l, double dx) { l.add(fill(card(dx), kOpaque)); }, true},
        {"an opaque card drawn as its source",
         [](DisplayList& l, double dx) { l.add(fill(card(dx), kOpaque, CAIRO_OPERATOR_SOURCE)); }, true},
        {"an opaque card over a rectangle under a round clip",
         [](DisplayList& l, double dx) {
             Path round;
             round.addEllipse({5.2 + dx, 2.3, 110, 76});
             l.add(op::PushClip{round});
             l.add(fill(rect({2.3 + dx, 1.6, 115.4, 77.1}), ColorValue(Color{0.6, 0.2, 0.3, 0.9})));
             l.add(op::PopClip{});
             l.add(fill(card(dx), kOpaque));
         },
         true},
        {"a translucent card",
         [](DisplayList& l, double dx) { l.add(fill(card(dx), ColorValue(Color{0.2, 0.4, 0.8, 0.98}))); }, false},
        {"a card opaque only in the light",
         [](DisplayList& l, double dx) {
             l.add(fill(card(dx), ColorValue::dynamic(Color{0.2, 0.4, 0.8, 1}, Color{0.2, 0.4, 0.8, 0.5})));
         },
         true},
        {"a gradient card",
         [](DisplayList& l, double dx) {
             l.add(op::Fill{card(dx), Gradient::linear({{Color{1, 1, 1, 1}, 0}, {Color{0, 0, 0, 1}, 1}}, {0, 0}, {1, 1}),
                            card(dx).boundingBox()});
         },
         false},
        {"an opaque card in a group at half opacity",
         [](DisplayList& l, double dx) {
             l.add(op::BeginGroup{.bounds = card(dx).boundingBox(), .opacity = 0.5});
             l.add(fill(card(dx), kOpaque));
             l.add(op::EndGroup{});
         },
         false},
        {"an opaque card casting a shadow",
         [](DisplayList& l, double dx) {
             l.add(op::BeginGroup{.bounds = card(dx).boundingBox(),
                                  .shadows = {{ColorValue(Color{0, 0, 0, 0.3}), 4, 0, 2}}});
             l.add(fill(card(dx), kOpaque));
             l.add(op::EndGroup{});
         },
         true},
        {"an opaque card cut into by what follows in its group",
         [](DisplayList& l, double dx) {
             l.add(op::BeginGroup{.bounds = card(dx).boundingBox(),
                                  .shadows = {{ColorValue(Color{0, 0, 0, 0.3}), 4, 0, 2}}});
             l.add(fill(card(dx), kOpaque));
             l.add(fill(rect({30 + dx, 20, 20, 20}), ColorValue(Color{0, 0, 0, 1}), CAIRO_OPERATOR_DEST_OUT));
             l.add(op::EndGroup{});
         },
         false},
        {"an opaque card as the content of a mask",
         [](DisplayList& l, double dx) {
             l.add(op::BeginGroup{.bounds = card(dx).boundingBox(), .masked = true});
             l.add(fill(rect({0, 0, 120, 80}), ColorValue(Color{0.5, 0.5, 0, 0.7})));
             l.add(op::MaskBegin{});
             l.add(fill(card(dx), kOpaque));
             l.add(op::EndGroup{});
         },
         false},
        {"an opaque card under an L-shaped clip",
         [](DisplayList& l, double dx) {
             Path lShape;
             lShape.moveTo({dx, 0});
             lShape.lineTo({60 + dx, 0});
             lShape.lineTo({60 + dx, 30});
             lShape.lineTo({120 + dx, 30});
             lShape.lineTo({120 + dx, 80});
             lShape.lineTo({dx, 80});
             lShape.close();
             l.add(op::PushClip{lShape});
             l.add(fill(card(dx), kOpaque));
             l.add(op::PopClip{});
         },
         false},
        {"an opaque card under a round clip",
         [](DisplayList& l, double dx) {
             Path round;
             round.addEllipse({20.2 + dx, 3.1, 70, 70});
             l.add(op::PushClip{round});
             l.add(fill(card(dx), kOpaque));
             l.add(op::PopClip{});
         },
         true},
        {"an opaque picture placed between pixels",
         [](DisplayList& l, double dx) {
             l.add(op::Image{checkers(CAIRO_FORMAT_RGB24), {6.35 + dx, 4.6, 97.3, 66.1}, std::nullopt, true});
         },
         true},
        {"an opaque picture drawn fast",
         [](DisplayList& l, double dx) {
             l.add(op::Image{checkers(CAIRO_FORMAT_ARGB32), {6.35 + dx, 4.6, 97.3, 66.1}, std::nullopt, false});
         },
         true},
        {"a picture with one clear pixel",
         [](DisplayList& l, double dx) {
             l.add(op::Image{checkers(CAIRO_FORMAT_ARGB32, 0), {6.35 + dx, 4.6, 97.3, 66.1}, std::nullopt, true});
         },
         false},
        {"an opaque picture in a translucent tint",
         [](DisplayList& l, double dx) {
             l.add(op::Image{checkers(CAIRO_FORMAT_RGB24), {6.35 + dx, 4.6, 97.3, 66.1},
                             ColorValue(Color{1, 0, 0, 0.9}), true});
         },
         false},
    };
}

// A target holding an older frame's pixels, so that a part left uncleared shows.
CairoSurface staleTarget(double scale) {
    const int w = static_cast<int>(std::ceil(120 * scale)), h = static_cast<int>(std::ceil(80 * scale));
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    auto* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = 0xff000000u | static_cast<uint32_t>(x * 7919 + y * 104729);
    cairo_surface_mark_dirty(s.get());
    cairo_surface_set_device_scale(s.get(), scale, scale);
    return s;
}

// Where a play draws: over what the target holds, over one area it clears first,
// or over the whole target cleared first (the area's rectangle unused).
enum class Over { held, area, cleared };

std::vector<uint32_t> play(const DisplayList& list, Appearance a, double scale, const std::optional<Rect>& area,
                           bool culling, Over over = Over::area) {
    // Each play a first frame: no shadow or picture kept from the last stands in.
    resetShadowCache();
    resetResampledImages();
    setOcclusionCulling(culling);
    CairoSurface s = staleTarget(scale);
    {
        CairoContext cr(cairo_create(s.get()));
        if (over == Over::cleared) {
            // Without culling: as a whole repaint did before it knew what is covered.
            if (culling) {
                list.renderOverCleared(cr.get(), a);
            } else {
                cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
                cairo_paint(cr.get());
                cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
                list.render(cr.get(), a);
            }
        } else if (area) {
            list.render(cr.get(), a, {*area});
        } else {
            list.render(cr.get(), a);
        }
    }
    setOcclusionCulling(true);
    return pixelsOf(s.get());
}

// Bit for bit, naming the first pixel that differs and how many do.
void expectSamePixels(const std::vector<uint32_t>& spared, const std::vector<uint32_t>& full, double scale) {
    ASSERT_EQ(spared.size(), full.size());
    const int w = static_cast<int>(std::ceil(120 * scale));
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < full.size(); ++i)
        if (spared[i] != full[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "first at " << first % w << "," << first / w << ": " << std::hex << spared[first]
                          << " for " << full[first];
}

TEST(Occlusion, SparingHiddenDrawingLeavesEveryPixelAsTheFullPlay) {
    // The whole frame, a repaint of most of it and one of a strip across the card's edge.
    const std::vector<std::optional<Rect>> areas{std::nullopt, Rect{0, 0, 120, 80}, Rect{4, 2, 100, 70},
                                                 Rect{50, 0, 55, 10.5}};
    for (const Case& c : cases())
        for (double scale : {1.0, 2.0})
            for (Appearance a : {Appearance::light, Appearance::dark})
                for (double dx : {0.0, 0.25, 0.5})
                    for (const auto& area : areas) {
                        SCOPED_TRACE(c.name + " at " + std::to_string(scale) + "×, " +
                                     (a == Appearance::light ? "light" : "dark") + ", moved by " + std::to_string(dx) +
                                     (area ? ", over " + std::to_string(area->minX()) + "," + std::to_string(area->minY())
                                           : ", whole"));
                        DisplayList list;
                        beneath(list, dx);
                        c.cover(list, dx);
                        expectSamePixels(play(list, a, scale, area, true), play(list, a, scale, area, false), scale);
                        if (area) continue;
                        SCOPED_TRACE("over the whole target cleared");
                        expectSamePixels(play(list, a, scale, area, true, Over::cleared),
                                         play(list, a, scale, area, false, Over::cleared), scale);
                    }
}

TEST(Occlusion, OnlyAnOpaqueCoverSparesWhatIsBeneath) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        DisplayList list;
        beneath(list, 0.25);
        c.cover(list, 0.25);
        for (Appearance a : {Appearance::light, Appearance::dark}) {
            const OcclusionPlan plan = planOcclusion(list.ops(), a, {2, 0, 0}, {Rect{0, 0, 120, 80}});
            // The background is drawn only around the cover; the picture beneath it not at all.
            const bool light = a == Appearance::light;
            const bool spared = c.covers && (light || c.name != "a card opaque only in the light");
            EXPECT_EQ(plan.at(0) != nullptr, spared);
            if (spared && c.name.find("round") == std::string::npos) {
                ASSERT_NE(plan.at(4), nullptr);
                EXPECT_TRUE((*plan.at(4))->empty());
            }
        }
    }
}

TEST(Occlusion, ARepaintClearsOnlyWhatNoOpaqueOpCovers) {
    DisplayList list;
    list.add(fill(rect({0, 0, 60, 80}), kOpaque));
    list.add(fill(rect({60, 0, 60.5, 40}), kOpaque));
    list.add(fill(rect({60, 40, 60, 40}), ColorValue(Color{0, 0, 0, 0.5})));
    const OcclusionPlan plan = planOcclusion(list.ops(), Appearance::light, {2, 0, 0}, {Rect{0, 0, 120, 80}});
    // Only the quarter under the translucent fill is left to clear.
    ASSERT_EQ(plan.uncovered.size(), 1u);
    EXPECT_EQ(plan.uncovered[0], (Rect{60, 40, 60, 40}));
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        expectSamePixels(play(list, Appearance::light, scale, Rect{0, 0, 120, 80}, true),
                         play(list, Appearance::light, scale, Rect{0, 0, 120, 80}, false), scale);
        expectSamePixels(play(list, Appearance::light, scale, std::nullopt, true, Over::cleared),
                         play(list, Appearance::light, scale, std::nullopt, false, Over::cleared), scale);
    }
}

TEST(Occlusion, InteriorBoxesLieInsideTheirShapes) {
    struct Shape {
        std::string name;
        Path path;
        bool known;
    };
    Path ellipse;
    ellipse.addEllipse({3, 4, 50, 30});
    Path concave;
    concave.moveTo({0, 0});
    concave.lineTo({40, 0});
    concave.lineTo({20, 10});
    concave.lineTo({40, 40});
    concave.lineTo({0, 40});
    concave.close();
    Path twoPieces = rect({0, 0, 10, 10});
    twoPieces.addRect({20, 0, 10, 10});
    Path dented;  // a side curving inward
    dented.moveTo({0, 0});
    dented.curveTo({10, 8}, {30, 8}, {40, 0});
    dented.lineTo({40, 40});
    dented.lineTo({0, 40});
    dented.close();
    const std::vector<Shape> shapes{
        {"rounded", roundedRectPath({1.5, 2.5, 80, 40}, 12, CornerStyle::continuous), true},
        {"circular corners", roundedRectPath({0, 0, 30, 30}, 15, CornerStyle::circular), true},
        {"ellipse", ellipse, true},
        {"concave", concave, false},
        {"two pieces", twoPieces, false},
        {"dented", dented, false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const Rect box = interiorBox(s.path);
        ASSERT_EQ(!box.isNull(), s.known) << box;
        if (box.isNull()) continue;
        for (double fx : {0.0, 0.5, 1.0})
            for (double fy : {0.0, 0.5, 1.0}) {
                const Point p{box.minX() + fx * box.width(), box.minY() + fy * box.height()};
                const Point in{p.x + (fx - 0.5) * -1e-6, p.y + (fy - 0.5) * -1e-6};
                EXPECT_TRUE(s.path.contains(in)) << p.x << "," << p.y;
            }
    }
    // A rectangle is its own interior, whole.
    EXPECT_EQ(interiorBox(rect({1.25, 2, 30, 40.5})), (Rect{1.25, 2, 30, 40.5}));
}

TEST(Occlusion, PicturesAreOpaqueOnlyWhenEveryPixelIs) {
    EXPECT_TRUE(isOpaqueBitmap(checkers(CAIRO_FORMAT_RGB24, 0)));
    EXPECT_TRUE(isOpaqueBitmap(checkers(CAIRO_FORMAT_ARGB32)));
    EXPECT_FALSE(isOpaqueBitmap(checkers(CAIRO_FORMAT_ARGB32, 0xfe)));
    EXPECT_FALSE(isOpaqueBitmap(nullptr));
    // The answer kept for a bitmap gone does not stand for one made in its place.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(isOpaqueBitmap(checkers(CAIRO_FORMAT_ARGB32)));
        EXPECT_FALSE(isOpaqueBitmap(checkers(CAIRO_FORMAT_ARGB32, 0)));
    }
}

TEST(Occlusion, SubtractingRectanglesLeavesTheBandsAround) {
    struct Cut {
        Rect a, b;
        double left;  // area
        size_t pieces;
    };
    for (const Cut& c : std::vector<Cut>{{{0, 0, 10, 10}, {20, 0, 5, 5}, 100, 1},
                                         {{0, 0, 10, 10}, {2, 3, 4, 4}, 84, 4},
                                         {{0, 0, 10, 10}, {-1, -1, 20, 20}, 0, 0},
                                         {{0, 0, 10, 10}, {5, -1, 10, 20}, 50, 1},
                                         {{0, 0, 10, 10}, {10, 0, 5, 10}, 100, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.a << " less " << c.b);
        const std::vector<Rect> left = subtractRect(c.a, c.b);
        double area = 0;
        for (const Rect& r : left) {
            area += r.width() * r.height();
            EXPECT_FALSE(r.intersects(c.b)) << r;
            EXPECT_TRUE(c.a.contains(r)) << r;
        }
        EXPECT_EQ(left.size(), c.pieces);
        EXPECT_DOUBLE_EQ(area, c.left);
    }
}

}  // namespace
}  // namespace view
