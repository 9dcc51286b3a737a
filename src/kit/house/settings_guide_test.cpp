// The System Settings guide on a simulated 1440 × 900 desktop with System
// Settings running, on the virtual clock.
#include <gtest/gtest.h>

#include "kit/house/palette.h"
#include "kit/house/settings_guide.h"
#include "platform/bundle.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/windows/application.h"
#include "view/windows/drag_source.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using platform::sim::SimDesktop;
constexpr double kTick = 1.0 / 30;

class GuideTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 876}});
        settings = desktop->launch({.bundleIdentifier = std::string(SystemSettingsGuide::settingsBundleIdentifier),
                                    .localizedName = "System Settings"});
        other = desktop->launch({.bundleIdentifier = "com.example.other", .localizedName = "Other"});
        settingsWindow = desktop->addWindow({.pid = settings, .bounds = {100, 80, 640, 500}});
        desktop->activate(settings);
        guide = SystemSettingsGuide::make();
    }
    void show() { guide->showGuidePanel("Orrinvel Kesta", "Turn on Orrinvel Kesta", "Switch it on.", "Orrinvel Kesta is on"); }
    void advance(double s) { platform::RunLoop::main().advance(s); }
    bool panelShows() const { return guide->panel() && guide->panel()->isVisible(); }

    std::shared_ptr<SimDesktop> desktop;
    pid_t settings = 0, other = 0;
    platform::WindowID settingsWindow = 0;
    std::shared_ptr<SystemSettingsGuide> guide;
};

TEST_F(GuideTest, ThePanelIsMadeOnTheFirstShowAndShownByTheFirstTick) {
    show();
    Window* panel = guide->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(guide->isFollowing());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->styleMask(), 128u);
    EXPECT_TRUE(panel->isPanel());
    EXPECT_EQ(panel->level(), 3);
    EXPECT_EQ(panel->collectionBehavior(), 322u);
    EXPECT_FALSE(panel->attributes.hasShadow);
    EXPECT_FALSE(panel->attributes.hidesOnDeactivate);
    EXPECT_FALSE(panel->attributes.opaque);
    EXPECT_EQ(panel->frame().size, (Size{468, 112}));
    advance(kTick + 1e-6);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frame(), (Rect{302, 314, 468, 112}));
    // Shown without taking System Settings' place in front.
    EXPECT_EQ(desktop->frontPid(), settings);
    EXPECT_EQ(desktop->windowOrder().front(), panel->windowNumber());
}

TEST_F(GuideTest, WhichWindowItFollows) {
    struct Extra {
        pid_t pid;
        platform::Rect bounds;
        std::int32_t layer = 0;
    };
    struct Case {
        const char* name;
        platform::Rect bounds;  // the System Settings window, top-left coordinates
        std::function<void(platform::sim::SimWindow&)> patch;
        std::vector<Extra> extras;  // added in front
        std::optional<Rect> panel;
    };
    const Case cases[] = {
        {"exactly 640 wide", {100, 80, 640, 500}, {}, {}, Rect{302, 314, 468, 112}},
        {"639 wide", {100, 80, 639, 500}, {}, {}, Rect{185.5, 314, 468, 112}},
        {"300 wide", {100, 80, 300, 500}, {}, {}, std::nullopt},
        {"200 high", {100, 80, 301, 200}, {}, {}, std::nullopt},
        {"another layer", {100, 80, 640, 500}, [](auto& w) { w.layer = 3; }, {}, std::nullopt},
        {"bounds mistyped", {100, 80, 640, 500},
         [](auto& w) { w.descriptionPatch[platform::kWindowBoundsKey] = "100 80 640 500"; }, {}, std::nullopt},
        {"a bounds entry mistyped", {100, 80, 640, 500},
         [](auto& w) {
             w.descriptionPatch[platform::kWindowBoundsKey] =
                 platform::InfoDictionary{{"X", 100.0}, {"Y", "80"}, {"Width", 640.0}, {"Height", 500.0}};
         },
         {}, std::nullopt},
        {"bounds missing", {100, 80, 640, 500}, [](auto& w) { w.descriptionOmits.insert(platform::kWindowBoundsKey); },
         {}, std::nullopt},
        {"the larger of two wins", {100, 80, 640, 500}, {}, {{0, {0, 0, 400, 300}}}, Rect{302, 314, 468, 112}},
        {"of equals the front one", {100, 80, 640, 500}, {}, {{0, {500, 100, 640, 500}}},
         Rect{702, 294, 468, 112}},
        {"another process's window", {100, 80, 640, 500}, {}, {{-1, {500, 100, 800, 600}}},
         Rect{302, 314, 468, 112}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        desktop->updateWindow(settingsWindow, [&](platform::sim::SimWindow& w) {
            w.bounds = c.bounds;
            if (c.patch) c.patch(w);
        });
        for (const Extra& e : c.extras)
            desktop->addWindow({.pid = e.pid < 0 ? other : settings, .layer = e.layer, .bounds = e.bounds});
        desktop->activate(settings);
        show();
        advance(kTick + 1e-6);
        EXPECT_EQ(panelShows(), c.panel.has_value());
        if (c.panel) {
            EXPECT_EQ(guide->panel()->frame(), *c.panel);
        }
    }
}

TEST_F(GuideTest, HidesWhileAnotherAppIsInFrontAndComesBack) {
    show();
    advance(kTick + 1e-6);
    ASSERT_TRUE(panelShows());
    desktop->activate(other);
    advance(kTick);
    EXPECT_FALSE(panelShows());
    desktop->activate(settings);
    advance(kTick);
    EXPECT_TRUE(panelShows());
    EXPECT_EQ(desktop->frontPid(), settings);
    // Without System Settings running there is nothing to follow.
    desktop->terminate(settings);
    advance(kTick);
    EXPECT_FALSE(panelShows());
}

TEST_F(GuideTest, FollowsThirtyTimesASecondAndMovesOnlyWhenTheWindowMoves) {
    show();
    advance(1 + 1e-6);
    EXPECT_EQ(guide->ticks(), 30);
    EXPECT_EQ(guide->panelMoves(), 1);
    desktop->updateWindow(settingsWindow, [](auto& w) { w.bounds = w.bounds.offsetBy(10, 0); });
    advance(kTick);
    EXPECT_EQ(guide->panelMoves(), 2);
    EXPECT_EQ(guide->panel()->frame().minX(), 312);
}

TEST_F(GuideTest, ShowWhileFollowingKeepsOneTimerAndStartsOverUngranted) {
    show();
    guide->markGranted();
    EXPECT_TRUE(*guide->granted);
    advance(0.5 * kTick);
    guide->showGuidePanel("Orrinvel Kesta", "Again", "Line", "On");
    EXPECT_FALSE(*guide->granted);
    EXPECT_EQ(*guide->title, "Again");
    EXPECT_EQ(*guide->grantedDetail, SystemSettingsGuide::takingYouBack);
    long before = guide->ticks();
    advance(1 + 1e-6);
    EXPECT_EQ(guide->ticks() - before, 30);
}

TEST_F(GuideTest, CloseStopsFollowingAndTheNextShowReusesThePanel) {
    guide->close();  // never shown: nothing to do
    EXPECT_FALSE(guide->isFollowing());
    show();
    Window* panel = guide->panel();
    advance(kTick + 1e-6);
    guide->close();
    EXPECT_FALSE(guide->isFollowing());
    EXPECT_FALSE(panel->isVisible());
    long ticks = guide->ticks();
    advance(1);
    EXPECT_EQ(guide->ticks(), ticks);
    show();
    EXPECT_EQ(guide->panel(), panel);
    advance(kTick + 1e-6);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(GuideTest, ADestroyedGuideLeavesNothingBehind) {
    show();
    advance(kTick + 1e-6);
    guide.reset();
    advance(1);
    for (platform::WindowID n : desktop->windowOrder()) EXPECT_NE(desktop->window(n)->pid, desktop->ownPid());
}

TEST_F(GuideTest, TheRowAndItsTextsBeforeAndAfterTheGrant) {
    show();
    advance(kTick + 1e-6);
    ViewHost& host = guide->panel()->host();
    EXPECT_EQ(testing_support::frameOf(host, "icon").minX(), 36);
    EXPECT_EQ(testing_support::frameOf(host, "icon").width(), 44);
    EXPECT_EQ(testing_support::frameOf(host, "texts").minX(), 92);
    Rect symbol = testing_support::frameOf(host, "symbol");
    EXPECT_EQ(symbol.minX(), 400);
    EXPECT_EQ(symbol.maxX(), 426);
    std::string dump = host.layoutDump();
    EXPECT_NE(dump.find("Turn on Orrinvel Kesta"), std::string::npos);
    EXPECT_NE(dump.find("\"arrow.up\""), std::string::npos);
    std::string ax = host.accessibilityDump();
    EXPECT_NE(ax.find("\"Orrinvel Kesta, drag into the list\""), std::string::npos) << ax;
    EXPECT_NE(ax.find("Drag into the list"), std::string::npos) << ax;

    guide->markGranted();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    dump = host.layoutDump();
    EXPECT_NE(dump.find("Orrinvel Kesta is on"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Taking you back…"), std::string::npos);
    EXPECT_NE(dump.find("\"checkmark.circle.fill\""), std::string::npos);
    EXPECT_EQ(dump.find("\"arrow.up\""), std::string::npos);
    bool green = false;
    const DisplayList list = host.displayList();
    for (const auto& op : list.ops())
        if (auto* f = std::get_if<op::Fill>(&op))
            if (auto* c = std::get_if<ColorValue>(&f->paint)) green = green || *c == SystemColor::green();
    EXPECT_TRUE(green) << "the check is drawn in the system green";
}

TEST_F(GuideTest, TheIconDroppedOnSystemSettingsDeliversTheBundle) {
    show();
    advance(kTick + 1e-6);
    Rect panel = guide->panel()->frame();
    // The icon's centre, in bottom-left global coordinates.
    Point icon{panel.minX() + 36 + 22, panel.minY() + 56};
    desktop->mouseMove(icon);
    desktop->mouseDown(icon);
    desktop->mouseDrag({icon.x, icon.y + 40});
    desktop->mouseDrag({icon.x, icon.y + 150});
    desktop->mouseUp({icon.x, icon.y + 150});
    platform::RunLoop::main().runUntilIdle();
    auto drops = desktop->drops();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].window, settingsWindow);
    EXPECT_EQ(drops[0].pid, settings);
    EXPECT_EQ(drops[0].urls, (std::vector<std::string>{fileURL(platform::Bundle::main().bundlePath().string(), true)}));
}

}  // namespace
}  // namespace house
