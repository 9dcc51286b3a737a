// The scale effect: drawn scaled about its anchor, laid out unscaled, animated
// like opacity.
#include "view/scale_effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelAt;

View card(double scale) {
    return scaleEffect(ColorFill(ColorValue(Color::rgb255(0, 0, 255))).frame(100, 50).id("card"), scale,
                       Alignment::top())
        .id("scaled");
}

TEST(ScaleEffectTest, DrawsAboutTheTopCentreAndKeepsTheLayout) {
    ViewHost host;
    host.setRoot(card(0.5).frame(200, 100, Alignment::top()));
    host.layout({200, 100});
    EXPECT_EQ(testing_support::frameOf(host, "card"), (Rect{50, 0, 100, 50}));
    CairoSurface s = host.render({200, 100}, 1);
    // Scaled about (100, 0): it covers x 75…125, y 0…25.
    EXPECT_EQ(pixelAt(s.get(), 100, 2).b, 255);
    EXPECT_EQ(pixelAt(s.get(), 80, 20).a, 255);
    EXPECT_EQ(pixelAt(s.get(), 70, 10).a, 0);
    EXPECT_EQ(pixelAt(s.get(), 100, 30).a, 0);
    // Unscaled it draws as itself.
    host.setRoot(card(1).frame(200, 100, Alignment::top()));
    host.layout({200, 100});
    s = host.render({200, 100}, 1);
    EXPECT_EQ(pixelAt(s.get(), 55, 45).a, 255);
}

TEST(ScaleEffectTest, AnimatesFromWhatItShows) {
    // Animations run on the main screen's display link, on the virtual clock.
    platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 800, 600}, .maximumFramesPerSecond = 60});
    setAnimationsEnabled(true);
    ViewHost host;
    host.setRoot(card(0.94));
    host.layout({100, 50});
    withAnimation(Animation::spring(0.24), [&] { host.setRoot(card(1)); });
    const double start = platform::mediaTime();
    host.update();
    EXPECT_NEAR(shownScale(*host.find("scaled")), 0.94, 1e-9);
    while (platform::mediaTime() - start < 0.1 - 1e-9) platform::RunLoop::main().advance(1.0 / 60);
    const double t = platform::mediaTime() - start;
    const double w = 2 * M_PI / 0.24;
    EXPECT_NEAR(shownScale(*host.find("scaled")), 1 - 0.06 * std::exp(-w * t) * (1 + w * t), 1e-6);
    for (int i = 0; i < 120; ++i) platform::RunLoop::main().advance(1.0 / 60);
    EXPECT_EQ(shownScale(*host.find("scaled")), 1);
}

}  // namespace
}  // namespace view
