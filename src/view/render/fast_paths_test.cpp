// Each fast path of the player gives the pixels of the plain play (every fast
// path off): small lists that once drew apart, each played both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "view/render/band_render.h"
#include "view/render/cairo_handles.h"
#include "view/render/display_list.h"
#include "view/render/drawing_frame.h"
#include "view/render/kept_layer.h"
#include "view/render/shadow_cache.h"
#include "view/render/test_support.h"

namespace view {
namespace {

constexpr int kRounding = 1;  // levels of a channel: compositing in another order

struct Played {
    std::vector<std::uint32_t> pixels;
};

std::vector<std::uint32_t> play(const DisplayList& list, int width, int height, double scale, bool fast,
                                int threads = 0) {
    setFastPaths(fast);
    setRenderThreads(threads);
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_set_device_scale(s.get(), scale, scale);
    {
        CairoContext cr(cairo_create(s.get()));
        list.render(cr.get(), Appearance::light);
    }
    setFastPaths(true);
    setRenderThreads(0);
    return testing_support::pixelsOf(s.get());
}

// The most levels a channel of `a` and `b` lie apart, and where first.
struct Apart {
    int most = 0;
    std::size_t at = 0;
};
Apart apart(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    Apart out;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff));
            if (d > out.most) out = {d, i};
        }
    return out;
}

ColorValue colour(int r, int g, int b, double a = 1) {
    return ColorValue(Color::rgb255(r, g, b).opacity(a));
}
op::Fill fill(Rect r, ColorValue c, double radius = 0) {
    return {radius > 0 ? Shape::roundedRectangle(radius).path(r) : Shape::rectangle().path(r), c, r};
}
op::BeginGroup shadowed(Rect bounds, double radius, double y, double opacity = 1) {
    return {.bounds = bounds, .opacity = opacity, .shadows = {{ColorValue(Color::black(0.35)), radius, 0, y}}};
}
// A card casting a shadow of its one plain shape.
void card(DisplayList& l, Rect r, double radius = 8, double y = 4) {
    l.add(shadowed(r, radius, y));
    l.add(fill(r, colour(250, 250, 250), 6));
    l.add(op::EndGroup{});
}

struct Case {
    std::string name;
    std::function<void(DisplayList&)> make;
    int width = 200, height = 140;
    double scale = 2;
    int threads = 0;  // as the machine chooses
};

class FastPaths : public testing::Test {
  protected:
    void SetUp() override { resetShadowCache(); }
    void TearDown() override {
        setFastPaths(true);
        setRenderThreads(0);
    }
};

TEST_F(FastPaths, GiveThePixelsOfThePlainPlay) {
    const Case cases[] = {
        {"a card clipped to its own shape",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(shadowed({20.25, 15.5, 50, 30}, 10, 6));
             l.add(op::PushClip{Shape::roundedRectangle(12).path({20.25, 15.5, 50, 30})});
             l.add(shadowed({20.25, 15.5, 50, 30}, 10, 6));
             l.add(op::Fill{Shape::rectangle().path({20.25, 15.5, 50, 30}), colour(255, 255, 255), {}});
             l.add(op::EndGroup{});
             l.add(op::PopClip{});
             l.add(op::EndGroup{});
         }},
        {"a card in the open",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             card(l, {20, 15, 50, 30});
         }},
        {"a card cut by a clip",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::PushClip{Shape::rectangle().path({0, 0, 100, 30})});
             card(l, {20, 20, 50, 30});
             l.add(op::PopClip{});
         }},
        {"a card cut by the edge of the target",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             card(l, {60, 40, 50, 40});
         }},
        {"a glow at the corner of a rounded clip",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(30, 34, 40)));
             l.add(op::PushClip{Shape::roundedRectangle(6).path({0, 0, 100, 60})});
             l.add(op::BeginGroup{.bounds = {86, 4, 9.6, 9.6}, .shadows = {{ColorValue(Color::white(0.8)), 6, 0, 0}}});
             l.add(op::Fill{Shape::circle().path({86, 4.4, 9.6, 9.6}), colour(255, 255, 255), {}});
             l.add(op::EndGroup{});
             l.add(op::PopClip{});
         }},
        {"a glowing bar along the edge of a rounded clip",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(30, 34, 40)));
             l.add(op::PushClip{Shape::roundedRectangle(6).path({0, 0, 100, 60})});
             l.add(op::BeginGroup{.bounds = {0, 10.4, 4, 40}, .shadows = {{ColorValue(Color::white(0.8)), 6, 0, 0}}});
             l.add(op::Fill{Shape::capsule().path({0, 10.4, 4, 40}), colour(255, 255, 255), {}});
             l.add(op::EndGroup{});
             l.add(op::PopClip{});
         }},
        {"a card inside a mask of plain shapes",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {0, 0, 100, 70}, .masked = true});
             card(l, {20, 20, 50, 30});
             l.add(op::MaskBegin{});
             l.add(fill({0, 0, 100, 35}, colour(0, 0, 0)));
             l.add(op::EndGroup{});
         }},
        {"a glass card cut by a mask of plain shapes",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {0, 0, 100, 70}, .masked = true});
             l.add(shadowed({20, 20, 50, 30}, 6, 0));
             l.add(fill({20, 20, 50, 30}, colour(250, 250, 250, 0.4), 6));
             l.add(op::EndGroup{});
             l.add(op::MaskBegin{});
             l.add(fill({0, 0, 100, 35}, colour(0, 0, 0)));
             l.add(op::EndGroup{});
         }},
        {"a picture inside a rounded mask",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {10, 8.4, 80, 50}, .masked = true});
             l.add(op::Image{testing_support::detailedPicture(), {10, 8.4, 80, 50}});
             l.add(op::MaskBegin{});
             l.add(fill({20.95, 14.6, 59.1, 43.1}, colour(0, 0, 0), 5));
             l.add(op::EndGroup{});
         }},
        {"a picture inside a mask of two shapes that meet",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {10, 8.4, 80, 50}, .masked = true});
             l.add(fill({10, 8.4, 80, 50}, colour(40, 60, 90)));
             l.add(op::MaskBegin{});
             l.add(fill({10.4, 14.6, 79.1, 30.25}, colour(0, 0, 0), 5));
             l.add(fill({10.4, 30.25, 79.1, 20.3}, colour(0, 0, 0)));
             l.add(op::EndGroup{});
         }},
        {"a picture inside two rounded masks side by side",
         [](DisplayList& l) {
             l.add(fill({0, 0, 140, 100}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {10, 8.59, 120, 80}, .masked = true});
             l.add(op::Image{testing_support::detailedPicture(), {-20, -10.2, 180, 120}});
             l.add(op::MaskBegin{});
             l.add(fill({10.86, 15.45, 58.28, 70.3}, colour(0, 0, 0), 8));
             l.add(fill({70.86, 15.45, 58.28, 70.3}, colour(0, 0, 0), 8));
             l.add(op::EndGroup{});
         }, 280, 200},
        {"a rounded mask along a rounded clip",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::PushClip{Shape::roundedRectangle(8).path({10.4, 8.4, 80, 50})});
             l.add(op::BeginGroup{.bounds = {10.4, 8.4, 80, 50}, .masked = true});
             l.add(op::Image{testing_support::detailedPicture(), {0, 0, 100, 70}});
             l.add(op::MaskBegin{});
             l.add(fill({10.4, 8.4, 80, 50}, colour(0, 0, 0), 8));
             l.add(op::EndGroup{});
             l.add(op::PopClip{});
         }},
        {"a faded card inside a mask of plain shapes",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {0, 0, 100, 70}, .opacity = 0.6, .masked = true});
             card(l, {20, 20, 50, 30});
             l.add(op::MaskBegin{});
             l.add(fill({0, 0, 100, 35}, colour(0, 0, 0)));
             l.add(op::EndGroup{});
         }},
        {"a soft mask around a card, drawn in parts",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {0, 0, 100, 70}, .masked = true});
             l.add(fill({0, 0, 100, 70}, colour(40, 120, 200)));
             card(l, {30, 20, 40, 30});
             l.add(op::MaskBegin{});
             l.add(op::Fill{Shape::rectangle().path({0, 0, 100, 70}),
                            Gradient::linear({{colour(0, 0, 0, 0), 0}, {colour(0, 0, 0), 0.2},
                                              {colour(0, 0, 0), 0.8}, {colour(0, 0, 0, 0), 1}},
                                             {0, 0.5}, {1, 0.5}),
                            {0, 0, 100, 70}});
             l.add(op::EndGroup{});
         }},
        {"a faded page of cards",
         [](DisplayList& l) {
             l.add(fill({0, 0, 100, 70}, colour(220, 224, 230)));
             l.add(op::BeginGroup{.bounds = {0, 0, 100, 70}, .opacity = 0.5});
             card(l, {5, 5, 30, 20});
             card(l, {60, 40, 30, 20});
             l.add(op::EndGroup{});
         }},
        // Four bands, the second ending at row 265, through the rim's curve: a band's
        // last row, cut there, rasterizes the clipped edge apart from a whole play.
        {"a panel's rim in a rounded clip, across a band's edge",
         [](DisplayList& l) {
             const Rect panel{136, 99.943359375, 364, 822.92578125};
             const Shape shape = Shape::roundedRectangle(26);
             l.add(fill({0, 0, 520, 265}, colour(30, 34, 40)));
             l.add(op::PushClip{shape.inset(-1).path(panel)});
             Path ring = shape.path(panel);
             ring.append(shape.inset(1).path(panel));
             l.add(op::Stroke{shape.inset(0.5).path(panel), colour(255, 255, 255, 0.18), panel, {}, CAIRO_OPERATOR_OVER, ring});
             // Its highlight, fading down the top of the rim.
             l.add(op::Stroke{shape.inset(0.5).path(panel),
                              Gradient::linear({{colour(255, 255, 255, 0.14), 0}, {colour(255, 255, 255, 0), 1}},
                                               {0.5, 0}, {0.5, 0.4333}),
                              panel});
             l.add(op::PopClip{});
         }, 1040, 530, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList list;
        c.make(list);
        const int w = static_cast<int>(std::ceil(c.width / 2.0 * c.scale));
        const int h = static_cast<int>(std::ceil(c.height / 2.0 * c.scale));
        const auto plain = play(list, w, h, c.scale, false);
        const auto fast = play(list, w, h, c.scale, true, c.threads);
        const Apart a = apart(fast, plain);
        EXPECT_LE(a.most, kRounding) << "at x " << a.at % w << ", y " << a.at / w;
    }
}

}  // namespace
}  // namespace view

namespace view {
namespace {

// A page held as a layer while its window glides: the window's clip and card
// change every frame, the page only moves.
DisplayList glidingPage(Point at, double windowHeight, ColorValue accent) {
    DisplayList l;
    const Rect window{0, 0, 200, windowHeight};
    l.add(fill({0, 0, 200, 140}, colour(20, 24, 30)));
    l.add(op::PushClip{Shape::roundedRectangle(12).path(window)});
    l.add(fill(window, colour(240, 242, 246, 0.9), 12));
    const Rect page{at.x, at.y, 160, 120};
    l.add(op::BeginGroup{.bounds = page, .layer = true});
    static const BitmapRef picture = testing_support::detailedPicture();
    l.add(op::Image{picture, {at.x + 4, at.y + 4, 60, 40}});
    card(l, {at.x + 70.25, at.y + 10.5, 80, 40});
    l.add(fill({at.x + 8, at.y + 60, 144, 30}, accent, 8));
    l.add(op::EndGroup{});
    l.add(op::PopClip{});
    return l;
}

TEST_F(FastPaths, AKeptLayerMovedByWholePixelsGivesThePixelsOfThePlainPlay) {
    clearKeptLayers();
    const ColorValue blue = colour(40, 110, 220), green = colour(40, 180, 90);
    struct Frame {
        std::string name;
        Point at;
        double windowHeight;
        ColorValue accent;
        bool composited;  // from the kept pixels
    };
    const Frame frames[] = {
        {"first seen: drawn", {20, 10}, 100, blue, false},
        {"seen again, moved: drawn whole and kept", {22, 10}, 104, blue, true},
        {"moved a device pixel, the window taller", {22.5, 9.5}, 110, blue, true},
        {"back where it was kept", {22, 10}, 116, blue, true},
        {"moved half a device pixel: drawn", {22.25, 10}, 120, blue, false},
        {"changed: drawn", {22, 10}, 124, green, false},
        {"the change at rest: kept anew", {23, 10}, 128, green, true},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        const DisplayList list = glidingPage(f.at, f.windowHeight, f.accent);
        const std::uint64_t before = keptLayersDrawn();
        // The card's shadow exact too, never a kept neighbour's while it moves.
        ExactDrawing exact;
        const auto fast = play(list, 400, 280, 2, true);
        EXPECT_EQ(keptLayersDrawn() > before, f.composited);
        const auto plain = play(list, 400, 280, 2, false);
        const Apart a = apart(fast, plain);
        EXPECT_LE(a.most, kRounding) << "at x " << a.at % 400 << ", y " << a.at / 400;
    }
    clearKeptLayers();
}

}  // namespace
}  // namespace view
