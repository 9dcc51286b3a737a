#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/services/menu_bar_click_rules.h"
#include "kit/services/menu_bar_item_clicks.h"
#include "kit/services/menu_bar_panel_window.h"
#include "kit/services/recording_status_item.h"
#include "platform/clock.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using platform::EventType;
using platform::RunLoop;
using Step = MenuBarClickRules::Step;

using testing::RecordingStatusItem;

TEST(MenuBarClickRulesTest, StepsFollowTheOpenStateAndTheGuard) {
    struct Case {
        const char* name;
        MenuBarClickRules rules;
        double now;
        Step click, sessionBegan;
    };
    const Case cases[] = {
        {"closed, never closed by a click", {false, std::nullopt}, 10, Step::open, Step::open},
        {"open", {true, 9.9}, 10, Step::close, Step::endSession},
        {"closed 0.39 s ago", {false, 10}, 10.39, Step::none, Step::endSession},
        {"closed 0.41 s ago", {false, 10}, 10.41, Step::open, Step::open},
        {"closed exactly 0.4 s ago", {false, 10}, 10.4, Step::open, Step::open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rules.clickStep(c.now), c.click);
        EXPECT_EQ(c.rules.sessionBeganStep(c.now), c.sessionBegan);
    }
}

TEST(MenuBarClickRulesTest, SessionEndKeepsThePanelOnlyForAPressInsideIt) {
    struct Case {
        bool open, inPanel, down;
        Step step;
    };
    const Case cases[] = {
        {true, true, true, Step::none},  {true, true, false, Step::close}, {true, false, true, Step::close},
        {true, false, false, Step::close}, {false, false, false, Step::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.open << c.inPanel << c.down);
        EXPECT_EQ((MenuBarClickRules{c.open, std::nullopt}.sessionEndedStep(c.inPanel, c.down)), c.step);
    }
}

TEST(MenuBarClickRulesTest, OnlyACloseDuringAPressArmsTheGuard) {
    MenuBarClickRules rules;
    EXPECT_FALSE(rules.noteClosed(true, 5));  // not open: nothing changes
    EXPECT_EQ(rules, MenuBarClickRules{});
    rules.noteOpened();
    EXPECT_TRUE(rules.noteClosed(false, 6));
    EXPECT_EQ(rules, (MenuBarClickRules{false, std::nullopt}));
    rules.noteOpened();
    EXPECT_TRUE(rules.noteClosed(true, 7));
    rules.noteOpened();
    EXPECT_TRUE(rules.noteClosed(false, 8));
    EXPECT_EQ(rules, (MenuBarClickRules{false, 7}));  // overwritten only by a close during a press
}

class MenuBarItemClicksTest : public ::testing::TestWithParam<bool> {
  protected:
    void make(bool sessions) {
        item = std::make_shared<RecordingStatusItem>(sessions);
        clicks = MenuBarItemClicks::makeItemClicks(
            item,
            {.open =
                 [this] {
                     calls.push_back("open");
                     return opens;
                 },
             .close =
                 [this] {
                     calls.push_back("close");
                     if (closeReportsItself) clicks->panelDidClose();
                 },
             .pointerIsInPanel = [this] { return inPanel; }},
            [this] { return mouseDown; });
        clicks->log = [this](const std::string& line) { logged.push_back(line); };
    }
    void click() { item->action(); }
    // A press on the icon while the panel is open: the owner's outside-click monitor
    // closes the panel while the button is down; the press ends `later` seconds after.
    void pressClosesPanelThenReleaseAfter(double later) {
        mouseDown = true;
        clicks->panelDidClose();
        platform::VirtualClock::advanceBy(later);
        mouseDown = false;
    }

    std::shared_ptr<RecordingStatusItem> item;
    std::shared_ptr<MenuBarItemClicks> clicks;
    std::vector<std::string> calls, logged;
    bool opens = true, mouseDown = false, inPanel = false, closeReportsItself = false;
};

TEST_F(MenuBarItemClicksTest, AClickOpensAndHighlightsTwiceAndAnotherCloses) {
    make(false);
    click();
    EXPECT_EQ(calls, std::vector<std::string>{"open"});
    EXPECT_TRUE(clicks->isOpen());
    EXPECT_EQ(item->highlights, std::vector<bool>{true});
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(item->highlights, (std::vector<bool>{true, true}));
    click();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "close"}));
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_EQ(item->highlights, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(clicks->rules().closedByClickAt, std::nullopt);  // no button was down
}

TEST_F(MenuBarItemClicksTest, TheClickOfThePressThatClosedThePanelDoesNotReopenIt) {
    struct Case {
        double releaseAfter;
        bool reopens;
    };
    for (const auto& c : {Case{0.39, false}, Case{0.41, true}}) {
        SCOPED_TRACE(c.releaseAfter);
        make(false);
        click();
        calls.clear();
        pressClosesPanelThenReleaseAfter(c.releaseAfter);
        click();
        EXPECT_EQ(clicks->isOpen(), c.reopens);
        EXPECT_EQ(calls, c.reopens ? std::vector<std::string>{"open"} : std::vector<std::string>{});
    }
}

TEST_F(MenuBarItemClicksTest, SessionsOpenCloseAndHonourTheGuard) {
    make(true);
    EXPECT_FALSE(item->action);
    item->began();
    EXPECT_TRUE(clicks->isOpen());
    EXPECT_EQ(logged.back(), "session began, open false, just closed false");
    EXPECT_TRUE(item->highlights.empty());  // the system highlights during a session

    inPanel = true, mouseDown = true;
    item->ended();  // a press that starts inside the panel keeps it
    EXPECT_TRUE(clicks->isOpen());
    EXPECT_EQ(logged.back(), "session ended, open true, in panel true, mouse down true");
    mouseDown = false;
    item->ended();
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_EQ(item->cancelled, 1);

    item->began();
    pressClosesPanelThenReleaseAfter(0.39);
    EXPECT_EQ(item->cancelled, 2);
    calls.clear();
    item->began();
    EXPECT_EQ(logged.back(), "session began, open false, just closed true");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(item->cancelled, 3);

    platform::VirtualClock::advanceBy(0.02);
    item->began();
    EXPECT_TRUE(clicks->isOpen());
    item->began();  // a session begins while the panel is open: end it and close
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(item->cancelled, 5);
}

TEST_P(MenuBarItemClicksTest, AnOpenThatFailsLogsAndStaysClosed) {
    bool sessions = GetParam();
    make(sessions);
    opens = false;
    if (sessions)
        item->began();
    else
        click();
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_EQ(logged.back(), "the panel didn't open");
    EXPECT_EQ(item->cancelled, sessions ? 1 : 0);
}

TEST_P(MenuBarItemClicksTest, ACloseTheOwnerReportsItselfIsNotedOnce) {
    bool sessions = GetParam();
    make(sessions);
    closeReportsItself = true;
    clicks->panelDidOpen();
    RunLoop::main().runUntilIdle();
    item->highlights.clear();
    mouseDown = true;
    double closedAt = platform::uptime();
    clicks->closePanel();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_EQ(clicks->rules().closedByClickAt, closedAt);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    if (sessions)
        EXPECT_EQ(item->cancelled, 1);
    else
        EXPECT_EQ(item->highlights, (std::vector<bool>{false, false}));
}

TEST_F(MenuBarItemClicksTest, SwitchingClicksOffClosesDetachesAndStopsTheHighlight) {
    make(false);
    click();
    clicks->setTakesClicks(false);
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_FALSE(item->action);
    EXPECT_EQ(item->mask, 0u);
    clicks->setTakesClicks(false);
    clicks->setTakesClicks(true);
    EXPECT_TRUE(item->action);
    EXPECT_EQ(item->mask, 12u);

    make(true);
    clicks->setTakesClicks(false);
    EXPECT_FALSE(item->began);
    clicks->setTakesClicks(true);
    EXPECT_TRUE(item->began);
}

TEST_F(MenuBarItemClicksTest, TheItemOutlivingTheClicksCallsNothing) {
    make(false);
    auto action = item->action;
    clicks.reset();
    EXPECT_FALSE(item->action);
    action();  // a stale copy of the action
    EXPECT_TRUE(calls.empty());
}

INSTANTIATE_TEST_SUITE_P(BothSystems, MenuBarItemClicksTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "sessions" : "buttonAction"; });

TEST(MenuBarPressGuardTest, ALoneMouseUpIsDeliveredAsAPress) {
    auto event = [](EventType t, int clicks) {
        platform::Event e;
        e.type = t;
        e.location = {40, 12};
        e.modifierFlags = platform::EventModifierFlags::option;
        e.clickCount = clicks;
        e.timestamp = 3.5;
        return e;
    };
    struct Case {
        const char* name;
        std::vector<platform::Event> incoming;
        std::vector<platform::Event> delivered;
    };
    auto up0 = event(EventType::leftMouseUp, 0), down1 = event(EventType::leftMouseDown, 1),
         up1 = event(EventType::leftMouseUp, 1), up2 = event(EventType::leftMouseUp, 2),
         down2 = event(EventType::leftMouseDown, 2), moved = event(EventType::mouseMoved, 0),
         rightUp = event(EventType::rightMouseUp, 1);
    const Case cases[] = {
        {"a normal press passes unchanged", {down1, up1}, {down1, up1}},
        {"a lone mouse-up", {up0}, {down1, up0}},
        {"a lone double-click mouse-up keeps its count", {up2}, {down2, up2}},
        {"a second lone mouse-up is guarded too", {down1, up1, up1}, {down1, up1, down1, up1}},
        {"other events pass alone", {moved, rightUp}, {moved, rightUp}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::Event> out;
        MenuBarPressGuard guard;
        for (const auto& e : c.incoming)
            for (const auto& d : guard.guardPress(e)) out.push_back(d);
        EXPECT_EQ(out, c.delivered);
        EXPECT_FALSE(guard.pressed);
    }
}

}  // namespace
}  // namespace orrinvel
