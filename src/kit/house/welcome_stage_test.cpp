// The welcome window and its stage: settings, the stage layout, the card and
// what the stage draws.
#include <gtest/gtest.h>

#include "kit/house/welcome_stage.h"
#include "kit/house/welcome_window.h"
#include "platform/sim/sim_desktop.h"
#include "view/host.h"
#include "view/material.h"
#include "view/test_support.h"
#include "view/windows/application.h"

namespace house {
namespace {

using namespace view;
using testing_support::pixelAt;

TEST(WelcomeWindowTest, IsMadeFromATitleWithTheWelcomeSettings) {
    platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 876}});
    Application::reset();
    HouseWelcomeWindow w("Welcome to Orrinvel Kesta");
    EXPECT_EQ(w.title(), "Welcome to Orrinvel Kesta");
    EXPECT_EQ(w.styleMask(), 0x8007u);
    EXPECT_EQ(w.frame(), (Rect{0, 0, 432, 560}));
    EXPECT_EQ(w.collectionBehavior(), 514u);
    EXPECT_FALSE(w.takesFrameAsGiven);
    EXPECT_EQ(w.cornerRadius(), 26);
    EXPECT_EQ(w.privateCornerRadius(), 26);
    const auto& a = w.attributes;
    EXPECT_TRUE(a.titlebarAppearsTransparent);
    EXPECT_FALSE(a.titleVisible);
    EXPECT_FALSE(a.opaque);
    EXPECT_EQ(a.backgroundColor, ColorValue(Color::clear()));
    EXPECT_TRUE(a.movableByWindowBackground);
    EXPECT_FALSE(a.releasedWhenClosed);
    EXPECT_EQ(a.tabbingMode, Window::Attributes::TabbingMode::disallowed);
    EXPECT_EQ(a.animationBehavior, Window::Attributes::AnimationBehavior::none);
    EXPECT_FALSE(a.zoomButtonEnabled);
    // The constraint holds the window below the menu bar unless told otherwise.
    Rect above{0, 800, 432, 560};
    EXPECT_EQ(w.constrainFrameRect(above, w.screen()).maxY(), 876);
    w.takesFrameAsGiven = true;
    EXPECT_EQ(w.constrainFrameRect(above, w.screen()), above);
}

struct Stage : testing::Test {
    std::shared_ptr<HouseWelcomeStage> make() {
        return std::make_shared<HouseWelcomeStage>(ColorFill(ColorValue(Color::white())),
                                                   HouseWelcomeCard(26), Materials::popover(),
                                                   View(ColorFill(ColorValue(Color::black()))), 26, Size{96, 44});
    }
};

TEST_F(Stage, LaysOutItsLayersInTheBounds) {
    auto s = make();
    const Rect bounds{0, 0, 432, 400};
    EXPECT_EQ(s->bounds(), bounds);
    EXPECT_EQ(s->glass->frame(), bounds);
    EXPECT_EQ(s->card->frame(), bounds);
    EXPECT_EQ(s->content->frame(), bounds);
    EXPECT_EQ(s->accessory->frame(), (Rect{0, 356, 96, 44}));
    EXPECT_EQ(s->glass->material().material, 6);
    EXPECT_EQ(s->glass->blendingMode(), MaterialView::BlendingMode::behindWindow);
    EXPECT_EQ(s->glass->state(), MaterialView::State::active);
    EXPECT_TRUE(s->layer.masksToBounds);
    EXPECT_TRUE(s->layer.continuousCorners);
    EXPECT_EQ(s->layer.cornerRadius, 26);

    struct Case {
        Size held;
        Rect content;
    };
    const Case cases[] = {
        {{433, 0}, {-1, 0, 433, 400}},     // −0.5 rounds away from zero
        {{0, 500}, {0, -100, 432, 500}},   // top on the stage's top
        {{440, 420}, {-4, -20, 440, 420}},
        {{0, 0}, bounds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        s->setHeldSize(c.held);
        EXPECT_EQ(s->content->frame(), c.content);
    }
    // Laying out again with nothing changed sets no content frame.
    long before = s->content->setFrameCount();
    s->layoutStage();
    s->setHeldSize({0, 0});
    EXPECT_EQ(s->content->setFrameCount(), before);
}

TEST_F(Stage, TheShortFormHasTheCardTheGlassAndNoAccessory) {
    HouseWelcomeStage s(Text("Hello"));
    EXPECT_NE(s.glass, nullptr);
    EXPECT_EQ(s.accessory, nullptr);
    EXPECT_EQ(s.cornerRadius, 26);
    EXPECT_EQ(s.accessorySize, (Size{96, 44}));
    EXPECT_EQ(s.subviews().size(), 3u);
}

TEST_F(Stage, DrawsInsideItsRoundedCorners) {
    auto s = make();
    ViewHost host;
    host.setRoot(s->view());
    CairoSurface png = host.render({432, 400}, 1);
    EXPECT_EQ(pixelAt(png.get(), 1, 1).a, 0);
    EXPECT_EQ(pixelAt(png.get(), 26, 26).a, 255);
}

TEST(WelcomeWindowTest, ASubclassRoundsItsOwnCorners) {
    platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 1440, 900}});
    Application::reset();
    struct AppWelcome : HouseWelcomeWindow {
        AppWelcome() : HouseWelcomeWindow("Welcome to Orrinvel Kesta") {}
        double cornerRadius() const override { return 22; }
        double privateCornerRadius() const override { return 22; }
    } w;
    auto stage = std::make_shared<HouseWelcomeStage>(ColorFill(ColorValue(Color::white())), HouseWelcomeCard(22),
                                                     std::nullopt, std::nullopt, 22, Size{96, 44});
    w.setContentView(stage);
    EXPECT_EQ(stage->layer.cornerRadius, 22);
    EXPECT_EQ(stage->glass, nullptr);
    CairoSurface png = w.render(1);
    EXPECT_EQ(pixelAt(png.get(), 0, 0).a, 0);
    EXPECT_EQ(pixelAt(png.get(), 22, 22).a, 255);
    EXPECT_EQ(stage->bounds(), (Rect{0, 0, 432, 560}));
}

}  // namespace
}  // namespace house
