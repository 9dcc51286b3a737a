// Rounded windows: content that fills the whole frame, clipped to the corner hook.
#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "view/test_support.h"
#include "view/windows/application.h"
#include "view/windows/rounded_window.h"

namespace view {
namespace {

using testing_support::pixelAt;

TEST(RoundedWindowTest, ARoundedWindowDrawsOnlyItsContentInsideTheCornerHook) {
    platform::sim::SimDesktop::reset();
    Application::reset();
    struct Round : RoundedWindow {
        Round() : RoundedWindow("Round", {0, 0, 120, 80}, StyleMask::titled | StyleMask::fullSizeContentView) {}
        double privateCornerRadius() const override { return 16; }
    } w;
    w.setContent(ColorFill(ColorValue(Color::rgb255(0, 0, 255))));
    CairoSurface s = w.render(1);
    // No title bar and no background: the corner is clear, the middle the content's.
    EXPECT_EQ(pixelAt(s.get(), 1, 1).a, 0);
    auto mid = pixelAt(s.get(), 60, 10);
    EXPECT_EQ(mid.b, 255);
    EXPECT_EQ(mid.r, 0);
    EXPECT_FALSE(w.attributes.opaque);
    EXPECT_TRUE(w.attributes.titlebarAppearsTransparent);
}

}  // namespace
}  // namespace view
