// Drawing that window chrome and panels rely on: a mask made of several shapes
// shows their union, a shadow's two-valued colour is picked when drawn, and a
// line stroked on an outline grown by half a point lies just outside the edge.
#include <gtest/gtest.h>

#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelAt;

TEST(ChromeDrawing, AMaskOfTwoShapesShowsTheirUnion) {
    // A 200 × 100 fill masked by a rounded rectangle and a band 24 wider each
    // side and 24 shorter at the top and bottom, in a 300 × 200 space.
    View content = ColorFill(ColorValue(Color::rgb255(200, 0, 0)))
                       .padding(Edge::horizontal, -10)  // overflows the sides by 10
                       .frame(200, 100);
    View mask =
        ZStack(Alignment::center(), RoundedRectangle(24).fill(ColorValue(Color::black())),
               Rectangle().fill(ColorValue(Color::black())).padding(EdgeInsets{24, -24, 24, -24}));
    ViewHost host;
    host.setRoot(content.mask(mask).frame(300, 200));
    CairoSurface s = host.render({300, 200}, 1);
    struct Case {
        const char* where;
        int x, y;
        bool shown;
    };
    // The panel spans x 50…250, y 50…150.
    const Case cases[] = {
        {"middle", 150, 100, true},
        {"overflow beside the middle of the side", 45, 100, true},
        {"overflow beside the top corner", 45, 55, false},
        {"the very corner", 51, 51, false},
        {"inside the rounded corner", 60, 60, true},
        {"above the top edge", 150, 49, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(pixelAt(s.get(), c.x, c.y).a > 128, c.shown);
    }
}

TEST(ChromeDrawing, AShadowTakesItsColourForTheAppearanceItIsDrawnIn) {
    ColorValue shadow =
        ColorValue::dynamic(Color::rgb255(0, 0, 255, 1), Color::rgb255(0, 255, 0, 1));
    ViewHost host;
    host.setRoot(Rectangle()
                     .fill(ColorValue(Color::white()))
                     .frame(100, 40)
                     .shadow(shadow, 2, 0, 30)
                     .frame(200, 140, Alignment::top()));
    const long builds = host.rebuildCount();
    for (auto [appearance, blue, green] :
         {std::tuple{Appearance::light, 255, 0}, std::tuple{Appearance::dark, 0, 255}}) {
        SCOPED_TRACE(appearanceName(appearance));
        host.setAppearance(appearance);
        CairoSurface s = host.render({200, 140}, 1);
        // The fill spans y 0…40; its shadow 30 lower shows below it.
        auto p = pixelAt(s.get(), 100, 60);
        EXPECT_GT(p.a, 200);
        EXPECT_EQ(p.b, blue);
        EXPECT_EQ(p.g, green);
    }
    EXPECT_EQ(host.rebuildCount(), builds);  // a repaint, not a rebuild
}

TEST(ChromeDrawing, AStrokeOnTheGrownOutlineLiesJustOutsideTheEdge) {
    ViewHost host;
    host.setRoot(Rectangle()
                     .inset(-0.5)
                     .stroke(ColorValue(Color::black()), 0.5)
                     .frame(100, 100)
                     .frame(120, 120));
    host.layout({120, 120});
    DisplayList list = host.displayList();
    const op::Stroke* stroke = nullptr;
    for (const auto& o : list.ops())
        if (auto* s = std::get_if<op::Stroke>(&o)) stroke = s;
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->path.boundingBox(), Rect(9.5, 9.5, 101, 101));
    EXPECT_EQ(stroke->style.lineWidth, 0.5);
    // At 4 pixels a point: the line covers 9.25…9.75, outside the 10-point edge.
    CairoSurface s = host.render({120, 120}, 4);
    EXPECT_GT(pixelAt(s.get(), 38, 200).a, 200);
    EXPECT_EQ(pixelAt(s.get(), 40, 200).a, 0);
}

}  // namespace
}  // namespace view
