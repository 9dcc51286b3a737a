// The scale effect: what is drawn shrinks about its anchor, layout stays, and a
// change under an animation glides.
#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/scale_effect.h"
#include "view/state.h"

namespace view {
namespace {

Rect firstFillBounds(const DisplayList& list) {
    for (const auto& op : list.ops())
        if (auto* f = std::get_if<op::Fill>(&op)) return f->path.boundingBox();
    return {};
}

TEST(ScaleEffectTest, ScalesTheDrawingAboutTheAnchorAndKeepsTheLayout) {
    struct Case {
        double scale;
        Point anchor;
        Rect drawn;
    };
    for (Case c : {Case{0.5, {0.5, 0.5}, {25, 25, 50, 50}}, Case{0.5, {0, 0}, {0, 0, 50, 50}}, Case{1, {0.5, 0.5}, {0, 0, 100, 100}}}) {
        SCOPED_TRACE(c.scale);
        ViewHost host;
        host.setRoot(scaleEffect(Rectangle().fill(ColorValue(Color::black())), c.scale, c.anchor).frame(100, 100));
        host.layout({100, 100});
        EXPECT_EQ(firstFillBounds(host.displayList()), c.drawn);
        EXPECT_EQ(host.findAll("ScaleEffect").front()->frame, (Rect{0, 0, 100, 100}));
    }
}

TEST(ScaleEffectTest, AChangeUnderAnAnimationGlides) {
    platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 800, 600}});
    State<bool> big(false);
    ViewHost host;
    host.setRoot(StatefulView<bool>("Box", false, [&](State<bool> s, const Environment&) {
        big = s;
        return scaleEffect(Rectangle().fill(ColorValue(Color::black())), s() ? 1.0 : 0.5).frame(100, 100);
    }));
    host.layout({100, 100});
    withAnimation(Animation::linear(1), [&] { big.set(true); });
    host.update();
    platform::RunLoop::main().advance(0.5);
    double w = firstFillBounds(host.displayList()).width();
    EXPECT_GT(w, 60);
    EXPECT_LT(w, 90);
    platform::RunLoop::main().advance(1);
    EXPECT_EQ(firstFillBounds(host.displayList()).width(), 100);
}

}  // namespace
}  // namespace view
