// Drawing: shapes, strokes, gradients, shadows, masks, groups and effects, checked
// on pixels of offscreen renderings at the spots where a fault would show.
#include <gtest/gtest.h>

#include <cmath>

#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::Pixel;
using testing_support::pixelAt;

CairoSurface render(View v, Size size, double scale = 1, Appearance a = Appearance::light) {
    ViewHost host;
    host.setRoot(std::move(v));
    host.setAppearance(a);
    return host.render(size, scale);
}

TEST(Shapes, ContinuousCornerLiesInsideTheCircularOne) {
    Rect r{0, 0, 100, 60};
    for (double radius : {6.0, 13.0, 18.0}) {
        SCOPED_TRACE(radius);
        Path continuous = roundedRectPath(r, radius, CornerStyle::continuous);
        Path circular = roundedRectPath(r, radius, CornerStyle::circular);
        // Every point the continuous outline passes through is inside (or on) the circular outline.
        for (const auto& e : continuous.elements()) {
            if (e.op == Path::Op::close) continue;
            Point p = e.op == Path::Op::curve ? e.p[2] : e.p[0];
            Point inward{p.x + (p.x < 50 ? 0.01 : -0.01), p.y + (p.y < 30 ? 0.01 : -0.01)};
            EXPECT_TRUE(circular.contains(inward)) << p.x << "," << p.y << " r " << radius;
        }
        // On the corner's diagonal the continuous outline is pulled further in.
        double d = radius * (1 - 1 / std::sqrt(2.0));
        Point justInsideCircle{d + 0.01 * radius, d + 0.01 * radius};
        EXPECT_TRUE(circular.contains(justInsideCircle));
        EXPECT_FALSE(continuous.contains(justInsideCircle));
    }
}

TEST(Shapes, ContinuousCornerDrawsLessOfTheCorner) {
    auto corner = [](CornerStyle style) {
        CairoSurface s =
            render(RoundedRectangle(20, style).fill(ColorValue(Color::black())), {80, 80}, 2);
        int sum = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) sum += pixelAt(s.get(), x, y).a;
        return sum;
    };
    EXPECT_LT(corner(CornerStyle::continuous), corner(CornerStyle::circular));
}

TEST(Strokes, BorderLiesInsideTheShapeAndACentredStrokeStraddlesIt) {
    auto alphaAt = [](View v, int x) {
        return pixelAt(render(v.frame(40, 40), {40, 40}, 1).get(), x, 20).a;
    };
    View border = Rectangle().strokeBorder(ColorValue(Color::black()), 2);
    View centred = Rectangle().inset(4).stroke(ColorValue(Color::black()), 2);
    View grown = Rectangle().inset(-0.5).stroke(ColorValue(Color::black()), 1);
    EXPECT_EQ(alphaAt(border, 0), 255);
    EXPECT_EQ(alphaAt(border, 1), 255);
    EXPECT_EQ(alphaAt(border, 2), 0);
    EXPECT_EQ(alphaAt(centred, 2), 0);
    EXPECT_EQ(alphaAt(centred, 3), 255);
    EXPECT_EQ(alphaAt(centred, 4), 255);
    EXPECT_EQ(alphaAt(centred, 5), 0);
    // Grown by half a point and stroked 1 wide: the line lies just outside the frame.
    ViewHost host;
    host.setRoot(grown.frame(20, 20).padding(5));
    CairoSurface s = host.render({30, 30}, 2);
    EXPECT_EQ(pixelAt(s.get(), 8, 30).a, 255);  // one point outside the frame's left edge
    EXPECT_EQ(pixelAt(s.get(), 10, 30).a, 0);   // the frame's own first column
}

TEST(Strokes, DashesAlternate) {
    StrokeStyle dashed{.lineWidth = 2, .cap = CAIRO_LINE_CAP_BUTT, .dash = {3, 3}};
    View line = PathShape([](Rect r) {
                    Path p;
                    p.moveTo({r.minX(), r.midY()});
                    p.lineTo({r.maxX(), r.midY()});
                    return p;
                }).stroke(ColorValue(Color::black()), dashed);
    CairoSurface s = render(line.frame(30, 10), {30, 10});
    EXPECT_EQ(pixelAt(s.get(), 1, 5).a, 255);
    EXPECT_EQ(pixelAt(s.get(), 4, 5).a, 0);
    EXPECT_EQ(pixelAt(s.get(), 7, 5).a, 255);
}

TEST(Paint, GradientsRunBetweenUnitPoints) {
    Gradient g = Gradient::linear({{Color::rgb255(255, 0, 0), 0}, {Color::rgb255(0, 0, 255), 1}},
                                  {0, 0.5}, {1, 0.5});
    CairoSurface s = render(Rectangle().fill(g).frame(100, 10), {100, 10});
    Pixel left = pixelAt(s.get(), 0, 5), right = pixelAt(s.get(), 99, 5),
          mid = pixelAt(s.get(), 50, 5);
    EXPECT_GT(left.r, 245);
    EXPECT_GT(right.b, 245);
    EXPECT_NEAR(mid.r, 127, 4);
    Gradient radial =
        Gradient::radial({{Color::white(), 0}, {Color::black(), 1}}, {0.5, 0.5}, 0, 50);
    CairoSurface r = render(Rectangle().fill(radial).frame(100, 100), {100, 100});
    EXPECT_GT(pixelAt(r.get(), 50, 50).r, 245);
    EXPECT_LT(pixelAt(r.get(), 99, 50).r, 10);
}

TEST(Paint, TwoValuedColoursResolveWhenDrawn) {
    View v = Rectangle()
                 .fill(ColorValue::dynamic(Color::rgb255(255, 0, 0), Color::rgb255(0, 255, 0)))
                 .frame(4, 4);
    struct Case {
        Appearance appearance;
        bool dark;
    };
    for (Case c : {Case{Appearance::light, false}, Case{Appearance::dark, true},
                   Case{Appearance::darkHighContrast, true},
                   Case{Appearance::lightHighContrast, false}, Case{Appearance::other, false}}) {
        SCOPED_TRACE(std::string(appearanceName(c.appearance)));
        Pixel p = pixelAt(render(v, {4, 4}, 1, c.appearance).get(), 2, 2);
        EXPECT_EQ(p.g == 255, c.dark);
        EXPECT_EQ(p.r == 255, !c.dark);
    }
}

TEST(Effects, ShadowsFallBelowAndStack) {
    View v = Rectangle()
                 .fill(ColorValue(Color::black()))
                 .frame(20, 20)
                 .shadow(ColorValue(Color::black(0.5)), 2, 0, 15)
                 .shadow(ColorValue(Color::black(0.5)), 2, 15, 0)
                 .padding(30);
    CairoSurface s = render(v, {80, 80});
    EXPECT_GT(pixelAt(s.get(), 40, 60).a, 60);  // below: the first shadow
    EXPECT_GT(pixelAt(s.get(), 60, 40).a, 60);  // to the right: the second
    EXPECT_EQ(pixelAt(s.get(), 40, 20).a, 0);   // above: nothing
    // A clear shadow draws nothing at all.
    CairoSurface clear = render(Rectangle()
                                    .fill(ColorValue(Color::black()))
                                    .frame(20, 20)
                                    .shadow(ColorValue(Color::clear()), 8, 0, 6)
                                    .padding(30),
                                {80, 80});
    EXPECT_EQ(pixelAt(clear.get(), 40, 56).a, 0);
}

TEST(Effects, ShadowsOfAGroupAwayFromTheOriginLineUpAtTwoTimes) {
    // The shadow is its shape moved by the offset, not a copy scaled or shifted by
    // where the group's surface starts.
    ViewHost host;
    host.setRoot(Rectangle()
                     .fill(ColorValue(Color::black()))
                     .frame(20, 20)
                     .shadow(ColorValue(Color::black()), 1, 0, 30)
                     .padding(EdgeInsets{60, 60, 0, 0})
                     .frame(160, 160, Alignment::topLeading()));
    CairoSurface s = host.render({160, 160}, 2);
    EXPECT_GT(pixelAt(s.get(), 2 * 70, 2 * 100).a, 200);  // under the shape, 30 points down
    EXPECT_EQ(pixelAt(s.get(), 2 * 70, 2 * 125).a, 0);    // not past it
    EXPECT_EQ(pixelAt(s.get(), 2 * 40, 2 * 45).a, 0);     // nothing nearer the origin
}

TEST(Effects, OpacityGroupsCompositeOnce) {
    View pair =
        ZStack(Alignment::center(), Rectangle().fill(ColorValue(Color::black())).frame(20, 20),
               Rectangle().fill(ColorValue(Color::black())).frame(10, 10));
    CairoSurface s = render(pair.opacity(0.5), {20, 20});
    EXPECT_NEAR(pixelAt(s.get(), 10, 10).a, 128, 2);  // not 191: the group is flattened first
}

TEST(Effects, BlurSaturationAndBrightness) {
    CairoSurface sharp =
        render(Rectangle().fill(ColorValue(Color::black())).frame(20, 20).padding(10), {40, 40});
    CairoSurface blurred = render(
        Rectangle().fill(ColorValue(Color::black())).frame(20, 20).blur(4).padding(10), {40, 40});
    EXPECT_EQ(pixelAt(sharp.get(), 8, 20).a, 0);
    EXPECT_GT(pixelAt(blurred.get(), 8, 20).a, 20);
    EXPECT_LT(pixelAt(blurred.get(), 11, 20).a, 250);
    Pixel gray = pixelAt(
        render(Rectangle().fill(ColorValue(Color::rgb255(255, 0, 0))).saturation(0).frame(4, 4),
               {4, 4})
            .get(),
        2, 2);
    EXPECT_NEAR(gray.r, gray.g, 1);
    EXPECT_NEAR(gray.g, gray.b, 1);
    Pixel lifted = pixelAt(
        render(Rectangle().fill(ColorValue(Color::black())).brightness(0.2).frame(4, 4), {4, 4})
            .get(),
        2, 2);
    EXPECT_NEAR(lifted.r, 51, 2);
}

TEST(Effects, MaskOfSeveralShapesAndClipShapes) {
    View mask =
        ZStack(Alignment::topLeading(), Rectangle().fill(ColorValue(Color::white())).frame(10, 10),
               Rectangle().fill(ColorValue(Color::white())).frame(40, 10).offset(0, 30));
    CairoSurface s = render(Rectangle()
                                .fill(ColorValue(Color::black()))
                                .frame(40, 40)
                                .mask(mask, Alignment::topLeading()),
                            {40, 40});
    EXPECT_EQ(pixelAt(s.get(), 5, 5).a, 255);
    EXPECT_EQ(pixelAt(s.get(), 20, 5).a, 0);
    EXPECT_EQ(pixelAt(s.get(), 35, 35).a, 255);
    EXPECT_EQ(pixelAt(s.get(), 20, 20).a, 0);
    CairoSurface c = render(
        Rectangle().fill(ColorValue(Color::black())).frame(40, 40).clipShape(Shape::circle()),
        {40, 40});
    EXPECT_EQ(pixelAt(c.get(), 1, 1).a, 0);
    EXPECT_EQ(pixelAt(c.get(), 20, 20).a, 255);
}

TEST(Materials, KeepTheirParametersAndDrawTranslucent) {
    MaterialStyle m;
    m.name = "popover";
    m.material = 6;
    m.fill = ColorValue(Color::white(0.5));
    ViewHost host;
    host.setRoot(MaterialFill(Shape::rectangle(), m).frame(10, 10));
    host.layout({10, 10});
    auto list = host.displayList();
    ASSERT_EQ(list.ops().size(), 1u);
    const auto& drawn = std::get<op::Material>(list.ops()[0]).style;
    EXPECT_EQ(drawn.material, 6);
    EXPECT_EQ(drawn.blending, 0);
    EXPECT_EQ(drawn.state, 1);
    EXPECT_NEAR(pixelAt(host.render({10, 10}, 1).get(), 5, 5).a, 128, 1);
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST(Effects, DestinationOutCutsOutOfItsGroup) {
    View cut =
        ZStack(Alignment::center(), Rectangle().fill(ColorValue(Color::black())).frame(40, 40),
               Circle().fill(ColorValue(Color::black())).frame(20, 20).destinationOut())
            .compositingGroup();
    CairoSurface s = render(cut, {40, 40});
    EXPECT_EQ(pixelAt(s.get(), 2, 2).a, 255);
    EXPECT_EQ(pixelAt(s.get(), 20, 20).a, 0);
}

TEST(Effects, AnOpaqueBlurKeepsItsEdges) {
    View stripes = HStack(HStackOptions{.spacing = 0},
                          Rectangle().fill(ColorValue(Color::rgb255(255, 0, 0))).frame(20, 40),
                          Rectangle().fill(ColorValue(Color::rgb255(0, 0, 255))).frame(20, 40));
    CairoSurface soft = render(stripes.blur(6).padding(10), {60, 60});
    CairoSurface opaque = render(stripes.blur(6, true).padding(10), {60, 60});
    EXPECT_LT(pixelAt(soft.get(), 10, 30).a, 200);
    EXPECT_EQ(pixelAt(opaque.get(), 10, 30).a, 255);
    EXPECT_EQ(pixelAt(opaque.get(), 8, 30).a, 0);
    testing_support::Pixel middle = pixelAt(opaque.get(), 30, 30);
    EXPECT_GT(middle.r, 60);
    EXPECT_GT(middle.b, 60);
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST(Effects, GroupsKeepWhatTheirContentDrawsOutsideItsFrame) {
    // An offset child and a nested shadow both reach past the group's own frame.
    View v = Rectangle()
                 .fill(ColorValue(Color::black()))
                 .frame(10, 10)
                 .offset(20, 0)
                 .shadow(ColorValue(Color::black()), 1, 0, 12)
                 .opacity(0.5)
                 .frame(10, 10)
                 .padding(EdgeInsets{0, 0, 30, 30});
    CairoSurface s = render(v, {40, 40});
    EXPECT_NEAR(pixelAt(s.get(), 25, 5).a, 128, 3);  // the offset square
    EXPECT_GT(pixelAt(s.get(), 25, 17).a, 60);       // its shadow, below it
    EXPECT_EQ(pixelAt(s.get(), 5, 5).a, 0);          // its old place is empty
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST(Materials, ReducedTransparencyDrawsThemOpaque) {
    MaterialStyle m;
    m.name = "thin";
    m.fill = ColorValue::dynamic(Color::white(0.5), Color::black(0.4));
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        ViewHost host;
        Environment env;
        env.reduceTransparency = reduce;
        host.setEnvironment(env);
        host.setRoot(MaterialFill(Shape::rectangle(), m).frame(10, 10));
        EXPECT_NEAR(pixelAt(host.render({10, 10}, 1).get(), 5, 5).a, reduce ? 255 : 128, 1);
        host.setAppearance(Appearance::dark);
        EXPECT_NEAR(pixelAt(host.render({10, 10}, 1).get(), 5, 5).a, reduce ? 255 : 102, 1);
    }
}

}  // namespace
}  // namespace view
