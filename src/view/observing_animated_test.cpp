// Observed changes that carry their own animation.
#include "view/observing_animated.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/published.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/host.h"

namespace view {
namespace {

struct Model : platform::ObservableObject {
    platform::Published<bool> right{*this, false};
    std::optional<Animation> animation;  // what the change being announced animates with
};

// A box at the leading or trailing end of a 100-point row.
View row(Model& m) {
    return ObservingAnimated(
        "Row", {&m}, [&m] { return m.animation; },
        [&m](const Environment&) {
            return HStack({.spacing = 0}, m.right.get() ? Spacer() : EmptyView(),
                          ColorFill(ColorValue(Color::black())).frame(20, 20).id("box"),
                          m.right.get() ? EmptyView() : Spacer());
        });
}

TEST(ObservingAnimated, AChangeAnimatesOnlyWhenTheObjectSaysSo) {
    struct Case {
        const char* name;
        std::optional<Animation> animation;
        bool animates;
    };
    const Case cases[] = {
        {"with an animation", Animation::linear(1), true},
        {"without one", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .maximumFramesPerSecond = 60});
        Model m;
        ViewHost host;
        host.setRoot(row(m));
        host.layout({100, 20});
        m.animation = c.animation;
        m.right.set(true);
        m.animation.reset();
        platform::RunLoop::main().advance(0.5);
        const double x = host.find("box")->frame.minX();
        if (c.animates) {
            EXPECT_GT(x, 0);
            EXPECT_LT(x, 80);
        } else {
            EXPECT_EQ(x, 80);
        }
        platform::RunLoop::main().advance(1);
        EXPECT_EQ(host.find("box")->frame.minX(), 80);
        EXPECT_FALSE(host.isAnimating());
    }
}

TEST(ObservingAnimated, TheWatchEndsWithTheView) {
    Model m;
    ViewHost host;
    host.setRoot(row(m));
    EXPECT_EQ(m.observerCount(), 1u);
    host.setRoot(Text("gone"));
    EXPECT_EQ(m.observerCount(), 0u);
}

}  // namespace
}  // namespace view
