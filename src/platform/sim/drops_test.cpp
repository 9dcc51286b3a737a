// Drops onto other programs' windows, the press that holds the mouse, and the
// reduce-motion setting of the simulated desktop.
#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/workspace.h"

namespace platform::sim {
namespace {

class DropsTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1000, 800}});
        other = desktop->launch({.bundleIdentifier = "com.example.other"});
        otherWindow = desktop->addWindow({.pid = other, .bounds = {100, 100, 400, 300}});
        // One of this program's windows in front of part of it.
        ownWindow = desktop->addWindow({.pid = desktop->ownPid(), .layer = 3, .bounds = {150, 300, 200, 80}});
    }
    std::shared_ptr<SimDesktop> desktop;
    pid_t other = 0;
    WindowID otherWindow = 0, ownWindow = 0;
};

TEST_F(DropsTest, ADropLandsInTheFrontWindowOfAnotherProgram) {
    struct Case {
        const char* name;
        Point at;  // bottom-left global
        std::optional<WindowID> window;
    };
    const Case cases[] = {
        {"over the other window", {200, 600}, 0},
        {"over our own window, with the other behind", {200, 460}, 0},
        {"over nothing", {900, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->drop(c.at, {"file:///Applications/Orrinvel%20Kesta.app/"});
        SimDesktop::Drop d = desktop->drops().back();
        EXPECT_EQ(d.window, c.window ? std::optional<WindowID>(otherWindow) : std::nullopt);
        EXPECT_EQ(d.pid, c.window ? other : 0);
        EXPECT_EQ(d.urls, (std::vector<std::string>{"file:///Applications/Orrinvel%20Kesta.app/"}));
    }
    EXPECT_EQ(desktop->drops().size(), 3u);
}

TEST_F(DropsTest, APressInOurWindowKeepsItsDragsAndReleaseWherever) {
    desktop->mouseDown({250, 460});        // in our window
    desktop->mouseDrag({250, 600});        // over the other program's window
    desktop->mouseUp({250, 600});
    desktop->mouseDown({250, 600});        // a press over the other window is its own
    desktop->mouseUp({250, 600});
    std::vector<pid_t> receivers;
    for (const auto& d : desktop->inputDeliveries()) receivers.push_back(d.pid);
    EXPECT_EQ(receivers, (std::vector<pid_t>{desktop->ownPid(), desktop->ownPid(), desktop->ownPid(), other, other}));
}

TEST_F(DropsTest, ReduceMotionIsOffUntilTheUserTurnsItOn) {
    EXPECT_FALSE(Workspace::accessibilityDisplayShouldReduceMotion());
    desktop->setReduceMotion(true);
    EXPECT_TRUE(Workspace::accessibilityDisplayShouldReduceMotion());
    EXPECT_FALSE(SimDesktop::reset()->reducesMotion());
}

}  // namespace
}  // namespace platform::sim
