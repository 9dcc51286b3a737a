// Local monitors and the program's own event handling on the simulated desktop:
// what events carry (their window, the characters without modifiers) and the
// order in which this program sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

using sim::SimDesktop;

TEST(KeyLayout, CharactersOfKeyCodes) {
    struct Case {
        std::uint16_t code;
        std::string typed;
    };
    for (const Case& c : {Case{43, ","}, Case{12, "q"}, Case{0, "a"}, Case{47, "."}, Case{49, " "}, Case{36, "\r"},
                          Case{53, "\x1b"}, Case{123, ""}, Case{10, ""}, Case{999, ""}})
        EXPECT_EQ(charactersForKeyCode(c.code), c.typed) << c.code;
}

class MonitorsTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1000, 800}});
        own = desktop->addWindow({.pid = desktop->ownPid(), .bounds = {100, 100, 200, 200}});
        desktop->setKeyWindow(own);
    }
    void run() { RunLoop::main().runUntilIdle(); }
    std::shared_ptr<SimDesktop> desktop;
    WindowID own = 0;
};

TEST_F(MonitorsTest, EventsCarryTheirWindowAndTheUnmodifiedCharacters) {
    std::vector<Event> seen;
    auto monitor = addLocalMonitor(eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::leftMouseDown),
                                   [&](const Event& e) -> std::optional<Event> {
                                       seen.push_back(e);
                                       return e;
                                   });
    desktop->pressKey(43, EventModifierFlags::command | EventModifierFlags::shift, "<");
    desktop->mouseDown({150, 800 - 150});  // on our window
    desktop->mouseUp({150, 800 - 150});
    run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].charactersIgnoringModifiers, ",");
    EXPECT_EQ(seen[0].characters, "<");
    EXPECT_EQ(seen[0].windowNumber, own);
    EXPECT_EQ(seen[1].windowNumber, own);
}

TEST_F(MonitorsTest, WheelAndTrackpadStepsCarryTheirDeltasAndPhases) {
    std::vector<Event> seen;
    auto handler = addApplicationEventHandler(eventMaskBit(EventType::scrollWheel),
                                              [&](const Event& e) { seen.push_back(e); });
    desktop->mouseMove({150, 800 - 150});  // over our window
    desktop->scrollWheel(-3);
    desktop->trackpadScroll({-10, -20});
    run();
    ASSERT_GE(seen.size(), 5u);
    struct Step {
        double dy;
        bool precise;
        EventPhase phase, momentum;
    };
    const std::vector<Step> start = {{-3, false, EventPhase::none, EventPhase::none},
                                     {-10, true, EventPhase::began, EventPhase::none},
                                     {-20, true, EventPhase::changed, EventPhase::none},
                                     {0, true, EventPhase::ended, EventPhase::none},
                                     {-18, true, EventPhase::none, EventPhase::began}};
    for (size_t i = 0; i < start.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].type, EventType::scrollWheel);
        EXPECT_EQ(seen[i].windowNumber, own);
        EXPECT_DOUBLE_EQ(seen[i].scrollingDeltaY, start[i].dy);
        EXPECT_EQ(seen[i].hasPreciseScrollingDeltas, start[i].precise);
        EXPECT_EQ(seen[i].phase, start[i].phase);
        EXPECT_EQ(seen[i].momentumPhase, start[i].momentum);
        EXPECT_EQ(seen[i].tapLocation, (Point{150, 150}));
    }
    // The momentum fades step by step and ends with an empty step.
    for (size_t i = 5; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].momentumPhase, EventPhase::changed);
        EXPECT_LT(std::abs(seen[i].scrollingDeltaY), std::abs(seen[i - 1].scrollingDeltaY));
        EXPECT_GE(std::abs(seen[i].scrollingDeltaY), 0.5);
    }
    EXPECT_EQ(seen.back().momentumPhase, EventPhase::ended);
    EXPECT_EQ(seen.back().scrollingDeltaY, 0);
    // Without momentum the swipe ends with the fingers.
    seen.clear();
    desktop->trackpadScroll({5}, SimDesktop::Momentum::no);
    run();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].phase, EventPhase::ended);
}

TEST_F(MonitorsTest, TheProgramHandlesWhatTheLocalMonitorsPassOn) {
    std::vector<std::string> order;
    // Made first, it still sees each event after the monitors.
    auto handler = addApplicationEventHandler(eventMaskBit(EventType::keyDown),
                                              [&](const Event& e) { order.push_back("app " + e.characters); });
    auto monitor = addLocalMonitor(eventMaskBit(EventType::keyDown), [&](const Event& e) -> std::optional<Event> {
        order.push_back("monitor " + e.characters);
        if (e.keyCode == 53) return std::nullopt;  // swallowed
        return e;
    });
    desktop->pressKey(0, 0, "a");
    desktop->pressKey(53, 0, "esc");
    run();
    EXPECT_EQ(order, (std::vector<std::string>{"monitor a", "app a", "monitor esc"}));
}

}  // namespace
}  // namespace platform
