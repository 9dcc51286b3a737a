#include "kit/services/lock_screen_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orrinvel {
namespace {

using Calls = std::vector<std::string>;

class RecordingPanel : public LockScreenPanelWindow {
  public:
    RecordingPanel(const PanelWindowSettings& s, Calls& calls) : settings(s), calls(calls) {
        ignores = s.ignoresMouseEvents;
    }
    void setFrame(platform::Rect f) override {
        frame = f;
        calls.push_back("frame");
    }
    void orderFrontRegardless() override {
        visible = true;
        calls.push_back("front");
    }
    void orderOut() override {
        visible = false;
        calls.push_back("out");
    }
    bool isVisible() const override { return visible; }
    std::int64_t windowNumber() const override { return 77; }
    bool ignoresMouseEvents() const override { return ignores; }
    void setIgnoresMouseEvents(bool i) override { ignores = i; }

    PanelWindowSettings settings;
    Calls& calls;
    platform::Rect frame;
    bool visible = false, ignores = false;
};

SkyLightFunctions recordingFunctions(Calls& calls) {
    auto list = [](const auto& v) {
        std::string s;
        for (auto x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
        return "[" + s + "]";
    };
    return {.mainConnectionID = [&calls] { calls.push_back("connection"); return 5; },
            .spaceCreate = [&calls](int c, int a, int b) {
                calls.push_back("create " + std::to_string(c) + " " + std::to_string(a) + " " + std::to_string(b));
                return 9;
            },
            .setAbsoluteLevel = [&calls](int c, int s, int l) {
                calls.push_back("level " + std::to_string(c) + " " + std::to_string(s) + " " + std::to_string(l));
                return 0;
            },
            .showSpaces = [&calls, list](int c, const std::vector<std::int32_t>& s) {
                calls.push_back("show " + std::to_string(c) + " " + list(s));
                return 0;
            },
            .addWindowsAndRemoveFromSpaces = [&calls, list](int c, int s, const std::vector<std::int64_t>& w, int f) {
                calls.push_back("add " + std::to_string(c) + " " + std::to_string(s) + " " + list(w) + " " +
                                std::to_string(f));
                return 0;
            },
            .removeWindowsFromSpaces = [&calls, list](int c, const std::vector<std::int64_t>& w,
                                                      const std::vector<std::int32_t>& s) {
                calls.push_back("remove " + std::to_string(c) + " " + list(w) + " " + list(s));
                return 0;
            }};
}

struct Fixture {
    explicit Fixture(bool withFunctions)
        : spaces(withFunctions ? std::optional(recordingFunctions(calls)) : std::nullopt) {
        window = LockScreenWindow::make(
            {10, 20, 300, 100},
            [this](const PanelWindowSettings& s) {
                auto p = std::make_unique<RecordingPanel>(s, calls);
                panel = p.get();
                return p;
            },
            {.isLocked = [this] { return locked; }, .spaces = &spaces});
    }
    Calls calls;
    LockScreenSpaces spaces;
    bool locked = false;
    RecordingPanel* panel = nullptr;
    std::unique_ptr<LockScreenWindow> window;
};

const platform::Rect kFrame{40, 50, 320, 120};

TEST(LockScreenWindowTest, ShowFollowsTheLockAndTheFlag) {
    struct Case {
        const char* name;
        bool functions, locked, flag;
        bool result;
        Calls calls;
    };
    const Case cases[] = {
        {"unlocked, flag off: nothing shown", true, false, false, false, {}},
        {"unlocked, flag on: an ordinary panel", true, false, true, false, {"frame", "front"}},
        {"locked, no functions, flag off: nothing shown", false, true, false, false, {}},
        {"locked, no functions, flag on: without the space", false, true, true, false, {"frame", "front"}},
        {"locked with the functions: over the lock screen", true, true, false, true,
         {"connection", "create 5 1 0", "level 5 9 400", "show 5 [9]", "frame", "front", "add 5 9 [77] 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.functions);
        f.locked = c.locked;
        EXPECT_EQ(f.window->show(kFrame, c.flag), c.result);
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_EQ(f.panel->visible, !c.calls.empty());
        EXPECT_EQ(f.window->isOnLockScreen(), c.result);
        EXPECT_EQ(f.window->isSupported(), c.functions);
    }
}

TEST(LockScreenWindowTest, ASecondShowOnlyMovesThePanelAndHideTakesItOut) {
    Fixture f(true);
    f.locked = true;
    ASSERT_TRUE(f.window->show(kFrame, false));
    f.calls.clear();
    EXPECT_TRUE(f.window->show({0, 0, 200, 80}, false));
    EXPECT_EQ(f.calls, (Calls{"frame", "front"}));
    EXPECT_EQ(f.panel->frame, (platform::Rect{0, 0, 200, 80}));

    f.locked = false;  // stays in the space after the lock ends, until hidden
    f.calls.clear();
    EXPECT_FALSE(f.window->show(kFrame, false));  // unlocked without the flag: refused
    EXPECT_TRUE(f.calls.empty());
    EXPECT_TRUE(f.window->isOnLockScreen());
    f.window->hide();
    EXPECT_EQ(f.calls, (Calls{"remove 5 [77] [9]", "out"}));
    EXPECT_FALSE(f.window->isOnLockScreen());

    f.locked = true;
    f.calls.clear();
    EXPECT_TRUE(f.window->show(kFrame, false));
    EXPECT_EQ(f.calls, (Calls{"frame", "front", "add 5 9 [77] 7"}));  // the one space, added again
}

TEST(LockScreenWindowTest, HideOutsideTheSpaceOnlyOrdersOut) {
    Fixture f(true);
    f.window->show(kFrame, true);
    f.calls.clear();
    f.window->hide();
    EXPECT_EQ(f.calls, Calls{"out"});
}

TEST(LockScreenWindowTest, APanelAboveTheShieldThatLetsClicksThrough) {
    Fixture f(false);
    const auto& s = f.panel->settings;
    EXPECT_EQ(s.contentRect, (platform::Rect{10, 20, 300, 100}));
    EXPECT_EQ(s.level, LockScreenWindow::lockScreenLevel());
    EXPECT_EQ(s.collectionBehavior, 1u + 16u + 64u + 256u);
    EXPECT_FALSE(s.canBecomeMain);
    EXPECT_FALSE(s.movable);
    EXPECT_FALSE(f.window->isInteractive());
    f.window->setIsInteractive(true);
    EXPECT_FALSE(f.panel->ignores);
    EXPECT_TRUE(f.window->isInteractive());
    EXPECT_FALSE(f.panel->visible);
}

TEST(LockScreenWindowTest, ThisSystemHasNoSpaceFunctions) {
    EXPECT_FALSE(LockScreenSpaces::shared().isAvailable());
    EXPECT_EQ(LockScreenSpaces::shared().space(), nullptr);
    EXPECT_EQ(LockScreenWindow::make(kFrame, nullptr), nullptr);
}

}  // namespace
}  // namespace orrinvel
