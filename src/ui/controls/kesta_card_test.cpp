// The settings card: its face and rim in both appearances, and the shadow below.
#include <gtest/gtest.h>

#include "ui/controls/kesta_card.h"
#include "view/host.h"
#include "view/test_support.h"

namespace ui {
namespace {

using namespace view;
using testing_support::pixelAt;

// A 100×60 card on a mid-grey page, rendered at 1×.
CairoSurface renderCard(Appearance appearance) {
    ViewHost host;
    host.setAppearance(appearance);
    host.setRoot(ZStack(Alignment::center(),
                        {Rectangle().fill(Color::rgb255(128, 128, 128)),
                         kestaCard(Rectangle().fill(Color::clear()).frame(100, 60), 12)}));
    return host.render({140, 100}, 1);
}

TEST(KestaCard, FaceRimAndShadowFollowTheAppearance) {
    struct Case {
        Appearance appearance;
        int face;  // grey level of the face over the 128 grey page
    } cases[] = {{Appearance::light, 255}, {Appearance::dark, 128 + (255 - 128) * 6 / 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearance == Appearance::light ? "light" : "dark");
        auto s = renderCard(c.appearance);
        auto mid = pixelAt(s.get(), 70, 50);
        EXPECT_NEAR(mid.r, c.face, 2);
        // The rim sits inside the edge: the card's outermost row differs from the face.
        auto rim = pixelAt(s.get(), 70, 20);
        EXPECT_NE(rim.r, mid.r);
        // One point down, under the bottom edge, the shadow darkens the page a little.
        auto below = pixelAt(s.get(), 70, 80);
        auto far = pixelAt(s.get(), 70, 95);
        EXPECT_LE(below.r, far.r);
        EXPECT_EQ(far.r, 128);
    }
}

}  // namespace
}  // namespace ui
