// What a window shows once its content comes to rest is exact: pictures and
// shadows that slid within a pixel were drawn from kept neighbours while they
// moved, and the host's last frame must not leave those on screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/render/drawing_frame.h"
#include "view/host.h"
#include "view/render/resampled_image.h"
#include "view/render/shadow_cache.h"
#include "view/state.h"
#include "view/test_support.h"

namespace view {
namespace {

enum class Content { picture, shadowedShape, shadowedGroup };

View scene(Content content, const BitmapRef& bitmap, double dy) {
    View moving = [&]() -> View {
        switch (content) {
            case Content::picture:
                return Image(bitmap, {.resizable = true}).frame(70, 44);
            case Content::shadowedShape:
                return RoundedRectangle(9).fill(Paint(ColorValue(Color::white()))).frame(70, 44).shadow(
                    ColorValue(Color::black(0.6)), 7, 0, 3);
            case Content::shadowedGroup:
                return VStack({.spacing = 2}, ColorFill(ColorValue(Color{0.9, 0.3, 0.1, 1})).frame(30, 14),
                              Circle().fill(Paint(ColorValue(Color{0.1, 0.4, 0.9, 0.8}))).frame(18, 18))
                    .shadow(ColorValue(Color::black(0.7)), 6, 0, 2);
        }
        return EmptyView();
    }();
    return ZStack(Alignment{}, ColorFill(ColorValue(Color{0.95, 0.93, 0.9, 1})), moving.offset(0.3, dy))
        .frame(120, 90);
}

class SettleFrameTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .maximumFramesPerSecond = 60});
        setAnimationsEnabled(true);
        resetResampledImages();
        resetShadowCache();
    }
    void step() { platform::RunLoop::main().advance(1.0 / 60); }
    std::shared_ptr<platform::sim::SimDesktop> desktop;
};

struct Case {
    std::string name;
    Content content;
    double scale;
    bool animated;
};

TEST_F(SettleFrameTest, TheLastFrameOfContentThatSlidWithinPixelsIsExact) {
    const BitmapRef bitmap = testing_support::detailedPicture();
    const std::vector<Case> cases = {
        {"a picture nudged, 2 ×", Content::picture, 2, false},
        {"a picture sliding, 2 ×", Content::picture, 2, true},
        {"a picture sliding, 1 ×", Content::picture, 1, true},
        {"a shadowed shape sliding, 2 ×", Content::shadowedShape, 2, true},
        {"a shadowed shape nudged, 1 ×", Content::shadowedShape, 1, false},
        {"a shadowed group sliding, 2 ×", Content::shadowedGroup, 2, true},
        {"a shadowed group nudged, 2 ×", Content::shadowedGroup, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetResampledImages();
        resetShadowCache();
        State<double> dy(4.1);
        ViewHost host;
        const Size size{120, 90};
        auto build = [&] { host.setRoot(scene(c.content, bitmap, dy())); };
        build();
        host.render(size, c.scale);
        host.render(size, c.scale);
        const std::uint64_t before = standInsDrawn;
        if (c.animated) {
            // A slow slide of under two points: each frame lands a fraction of a
            // pixel from the last, so the kept neighbours stand in all the way.
            withAnimation(Animation::linear(0.5), [&] {
                dy.set(5.55);
                build();
            });
            for (int i = 0; i < 60; ++i) {
                step();
                host.render(size, c.scale);
            }
            ASSERT_FALSE(host.isAnimating());
        } else {
            dy.set(4.45);
            build();
        }
        const auto last = testing_support::pixelsOf(host.render(size, c.scale).get());
        EXPECT_GT(standInsDrawn, before) << "the motion should have drawn kept neighbours";

        resetResampledImages();
        resetShadowCache();
        ViewHost fresh;
        fresh.setRoot(scene(c.content, bitmap, dy()));
        EXPECT_EQ(last, testing_support::pixelsOf(fresh.render(size, c.scale).get()));
    }
}

// A still host among others: its content that was nudged is at rest in its next
// frame, however often another host draws between its frames. Something else in
// it keeps animating, so no frame of it is drawn again exact at rest.
TEST_F(SettleFrameTest, ContentAtRestInOneHostIsExactWhileAnotherDraws) {
    const BitmapRef bitmap = testing_support::detailedPicture();
    const std::vector<Case> cases = {
        {"a picture", Content::picture, 2, false},
        {"a shadowed shape", Content::shadowedShape, 2, false},
        {"a shadowed group", Content::shadowedGroup, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetResampledImages();
        resetShadowCache();
        const Size size{120, 90};
        State<double> dy(4.1), pulse(0.2);
        ViewHost still;
        auto buildStill = [&] {
            still.setRoot(ZStack(Alignment::topLeading(), scene(c.content, bitmap, dy()),
                                 ColorFill(ColorValue(Color::black())).frame(8, 8).opacity(pulse())));
        };
        State<double> slide(2.0);
        ViewHost other;
        auto buildOther = [&] { other.setRoot(scene(c.content, bitmap, slide())); };
        buildStill();
        buildOther();
        still.render(size, c.scale);
        other.render(size, c.scale);
        // The still host's content is nudged once; a pulse in its corner goes on.
        dy.set(4.45);
        buildStill();
        withAnimation(Animation::linear(1.0), [&] {
            pulse.set(0.9);
            buildStill();
            slide.set(3.5);
            buildOther();
        });
        std::uint64_t standInsAtRest = 0;
        for (int i = 0; i < 30; ++i) {
            step();
            const std::uint64_t before = standInsDrawn;
            still.render(size, c.scale);
            if (i > 0) standInsAtRest += standInsDrawn - before;
            other.render(size, c.scale);
        }
        ASSERT_TRUE(still.isAnimating());
        EXPECT_EQ(standInsAtRest, 0u) << "content at rest was drawn from kept neighbours, as if it moved";
    }
}

}  // namespace
}  // namespace view
