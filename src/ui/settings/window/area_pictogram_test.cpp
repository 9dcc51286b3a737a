// The area pictogram: its proportions and what it draws, checked on rendered pixels.
#include "ui/settings/window/area_pictogram.h"

#include <gtest/gtest.h>

#include "view/host.h"
#include "view/test_support.h"

namespace kesta {
namespace {

using platform::Rect;
using view::testing_support::Pixel;
using view::testing_support::pixelAt;
using D = SnapDirectional;

constexpr double kScale = 4;

// The pictogram rendered on a transparent surface, `kScale` pixels a point.
struct Rendered {
    Rendered(D d, SnapAreaChoice c, double aspect, double width) {
        const AreaPictogramGeometry g = areaPictogramGeometry(d, c, aspect, width);
        host.setRoot(AreaPictogram(d, c, aspect, width));
        surface = host.render(g.screen, kScale);
    }
    Pixel at(double x, double y) {
        return pixelAt(surface.get(), int(x * kScale), int(y * kScale));
    }
    view::ViewHost host;
    view::CairoSurface surface;
};

// The House accent, (10, 111, 232) opaque, or a wash of it.
bool isAccent(Pixel p) {
    return p.a > 240 && p.b > 200 && p.r < 40;
}
bool isAccentTinted(Pixel p) {
    return p.a > 100 && p.b > p.r + 80;
}

TEST(AreaPictogram, TheScreenTakesTheRowWidthAndARadiusOfElevenHundredths) {
    struct Case {
        double aspect, width;
        double w, h, radius;
    } cases[] = {{1.6, 34, 34, 21, 3.74},
                 {0.625, 20, 20, 32, 2.2},
                 {1.0, 34, 34, 34, 3.74},
                 // Not a drawable shape: the usual landscape.
                 {0, 34, 34, 21, 3.74},
                 {-2, 34, 34, 21, 3.74}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        const auto g = areaPictogramGeometry(D::top, SnapAreaChoice::none(), c.aspect, c.width);
        EXPECT_EQ(g.screen, (platform::Size{c.w, c.h}));
        EXPECT_NEAR(g.screenRadius, c.radius, 1e-12);
    }
}

TEST(AreaPictogram, TheTargetIsTheFirstPlaceHalfAPointInsideItsShare) {
    struct Case {
        const char* name;
        D directional;
        SnapAreaChoice choice;
        double aspect, width;
        std::optional<Rect> target;
    } cases[] = {
        {"halves near corners", D::left,
         SnapAreaChoice::compound(CompoundSnapArea::leftTopBottomHalf), 1.6, 34,
         Rect{2.5, 2.5, 14, 16}},
        {"maximise", D::top, SnapAreaChoice::action(WindowAction::maximize), 1.6, 34,
         Rect{2.5, 2.5, 29, 16}},
        {"portrait top half", D::top, SnapAreaChoice::action(WindowAction::topHalf), 0.625, 20,
         Rect{2.5, 2.5, 15, 13}},
        // Too small to show as it is: held to 2 points each way.
        {"tiny", D::left, SnapAreaChoice::action(WindowAction::leftHalf), 1.6, 10,
         Rect{2.5, 2.5, 2, 2}},
        {"nothing", D::left, SnapAreaChoice::none(), 1.6, 34, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = areaPictogramGeometry(c.directional, c.choice, c.aspect, c.width);
        ASSERT_EQ(g.target.has_value(), c.target.has_value());
        if (c.target) view::testing_support::expectRectNear(*g.target, *c.target, 1e-9);
    }
}

TEST(AreaPictogram, NothingDrawsOnlyTheScreenBorderAndMarker) {
    // For each place: the marker's centre, and a point one point past its inner side.
    struct Case {
        D directional;
        platform::Point centre, outside;
    } cases[] = {
        {D::topLeft, {3.5, 3.5}, {8, 8}},        {D::top, {17, 1.25}, {17, 3.5}},
        {D::topRight, {30.5, 3.5}, {26, 8}},     {D::left, {1.25, 10.5}, {3.5, 10.5}},
        {D::right, {32.75, 10.5}, {30.5, 10.5}}, {D::bottomLeft, {3.5, 17.5}, {8, 13}},
        {D::bottom, {17, 19.75}, {17, 17.5}},    {D::bottomRight, {30.5, 17.5}, {26, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directional.rawValue());
        Rendered r(c.directional, SnapAreaChoice::none(), 1.6, 34);
        EXPECT_TRUE(isAccent(r.at(c.centre.x, c.centre.y)));
        const Pixel out = r.at(c.outside.x, c.outside.y);
        EXPECT_FALSE(isAccentTinted(out)) << out.r << " " << out.g << " " << out.b << " " << out.a;
        // The middle of the screen holds no place.
        EXPECT_FALSE(isAccentTinted(r.at(17, 10.5)));
    }
}

TEST(AreaPictogram, ACompoundDrawsItsFirstPlaceAndTheBorderRunsInside) {
    Rendered r(D::left, SnapAreaChoice::compound(CompoundSnapArea::leftTopBottomHalf), 1.6, 34);
    // Inside the left half, off the marker: the accent wash.
    EXPECT_TRUE(isAccentTinted(r.at(10, 10.5)));
    EXPECT_FALSE(isAccent(r.at(10, 10.5)));
    // The right half stays empty.
    EXPECT_FALSE(isAccentTinted(r.at(25, 10.5)));
    // The border's soft ink lies inside the outline: the first pixel row is inked, and
    // nothing is drawn outside the screen.
    EXPECT_GT(r.at(17, 0.1).a, r.at(17, 5).a);
    EXPECT_EQ(cairo_image_surface_get_width(r.surface.get()), int(34 * kScale));
}

TEST(AreaPictogram, TakesNoHitsAndIsHiddenFromAccessibility) {
    view::ViewHost host;
    host.setRoot(AreaPictogram(D::top, SnapAreaChoice::action(WindowAction::maximize), 1.6, 34));
    host.layout({34, 21});
    EXPECT_EQ(host.hitTest({17, 10}), nullptr);
    EXPECT_TRUE(host.accessibilityTree().empty()) << host.accessibilityDump();
}

}  // namespace
}  // namespace kesta
