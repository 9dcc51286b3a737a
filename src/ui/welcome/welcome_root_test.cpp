// The welcome window's content: the page of each step at its size, the step
// transitions, the size reports, the default-action key and the pages' texts.
#include "ui/welcome/welcome_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/welcome/welcome_page.h"
#include "ui/welcome/welcome_test_support.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/input.h"
#include "view/scale_effect.h"

namespace kesta {
namespace {

using namespace view;
using Step = KestaWelcomeStep;

class WelcomeRootTest : public testing_support::WelcomeWorld {
  public:
    void SetUp() override {
        WelcomeWorld::SetUp();
        setAnimationsEnabled(true);
    }
    void TearDown() override {
        host.reset();
        WelcomeWorld::TearDown();
    }
    // The root in a host of the window's size; every size a page reports is kept.
    void show(bool reduceMotion = false) {
        host = std::make_unique<ViewHost>();
        Environment env;
        env.reduceMotion = reduceMotion;
        host->setEnvironment(env);
        host->setRoot(KestaWelcomeRoot(*welcome, [this](Size s) { reported.push_back(s); }));
        host->layout(windowSize);
        settle();
    }
    void settle() {
        platform::RunLoop::main().runUntilIdle();
        host->layout(windowSize);
    }
    void frame() {
        platform::RunLoop::main().advance(1.0 / 60);
        host->layout(windowSize);
    }
    // Every text shown, in tree order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Element* e : host->findAll("Text")) out.push_back(e->node().dumpProperties(*e));
        return out;
    }
    bool shows(std::string_view text) const {
        auto all = texts();
        return std::any_of(all.begin(), all.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }
    void press(Point p) {
        host->handlePointer({.kind = PointerEvent::Kind::down, .location = p});
        host->handlePointer({.kind = PointerEvent::Kind::up, .location = p});
        settle();
    }
    // The middle of the first text that contains `text`.
    std::optional<Point> centreOf(std::string_view text) const {
        for (const Element* e : host->findAll("Text"))
            if (e->node().dumpProperties(*e).find(text) != std::string::npos) return Point{e->frame.midX(), e->frame.midY()};
        return std::nullopt;
    }
    void returnKey() {
        host->handleKey({.keyCode = view::KeyCode::returnKey, .characters = "\r"});
        settle();
    }

    Size windowSize{700, 760};
    std::unique_ptr<ViewHost> host;
    std::vector<Size> reported;
};

TEST_F(WelcomeRootTest, EachPageIsItsWidthAndAtLeastItsHeightInBothAppearances) {
    struct Case {
        const char* name;
        Step step;
        bool tilingOn;
        double width, minHeight;
        bool exact;  // the content is shorter than the least height
    };
    const Case cases[] = {
        {"hello", Step::hello, true, 560, 540, false},
        {"access", Step::access, true, 560, 460, false},
        {"shortcuts", Step::shortcuts, true, 580, 540, false},
        {"tiling off", Step::macTiling, false, 560, 440, true},
        {"tiling on", Step::macTiling, true, 560, 520, false},
        {"try", Step::tryIt, true, 540, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setMacTiling(c.tilingOn);
        startAt(c.step);
        reported.clear();
        show();
        ASSERT_FALSE(reported.empty());
        const Size size = reported.back();
        EXPECT_EQ(size.width, c.width);
        if (c.exact) EXPECT_EQ(size.height, c.minHeight);
        else EXPECT_GE(size.height, c.minHeight);
        const std::string light = host->layoutDump();
        const long rebuilds = host->rebuildCount();
        host->setAppearance(Appearance::dark);
        host->render(windowSize, 1);
        EXPECT_EQ(host->layoutDump(), light);
        EXPECT_EQ(host->rebuildCount(), rebuilds);
    }
}

TEST_F(WelcomeRootTest, ALongTextMakesThePageTallerNeverClipped) {
    auto pageHeight = [&](std::string text) {
        ViewHost h;
        h.setRoot(WelcomePage(*welcome, {.width = 560, .minHeight = 300, .showsBack = true},
                              Text(std::move(text)).fixedSize(false, true), EmptyView()));
        return h.fittingSize().height;
    };
    EXPECT_EQ(pageHeight("Short."), 300);
    std::string longText;
    for (int i = 0; i < 80; ++i) longText += "A sentence that goes on. ";
    EXPECT_GT(pageHeight(longText), 300);
}

TEST_F(WelcomeRootTest, BackShowsOnEveryStepButHelloAndGoesBackOneStep) {
    startAt(Step::hello);
    show();
    EXPECT_FALSE(shows("Back"));
    for (Step step : {Step::access, Step::shortcuts, Step::macTiling, Step::tryIt}) {
        SCOPED_TRACE(step.storedName());
        welcome->goToStep(step, StepDirection::forward);
        settle();
        auto back = centreOf("Back");
        ASSERT_TRUE(back);
        press(*back);
        EXPECT_EQ(welcome->step.get().rawValue(), step.rawValue() - 1);
        EXPECT_FALSE(welcome->forward.get());
    }
}

TEST_F(WelcomeRootTest, ReturnPressesThePagesPrimaryButton) {
    startAt(Step::hello);
    show();
    returnKey();
    EXPECT_EQ(welcome->step.get(), Step::access);
    EXPECT_TRUE(shows("Later")) << ::testing::PrintToString(texts());
    returnKey();  // Later
    EXPECT_EQ(welcome->step.get(), Step::shortcuts);
    welcome->goToStep(Step::tryIt, StepDirection::forward);
    settle();
    EXPECT_TRUE(shows("Done"));
    returnKey();
    EXPECT_FALSE(welcome->isShowing.get());
}

// The incoming page's frame and its fade, frame by frame, until the change settles.
struct Shown {
    double dy;
    double opacity;
};

TEST_F(WelcomeRootTest, AStepChangeSlidesAndFadesButOnlyFadesUnderReduceMotion) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        startAt(Step::hello);
        show(reduce);
        welcome->continueStep();
        settle();
        const Element* page = host->find("access");
        ASSERT_NE(page, nullptr);
        const Rect target = page->targetFrame();
        double largestOffset = 0, lowestOpacity = 1;
        for (int i = 0; i < 60; ++i) {
            frame();
            page = host->find("access");
            ASSERT_NE(page, nullptr);
            largestOffset = std::max(largestOffset, std::abs(page->frame.minY() - target.minY()));
            largestOffset = std::max(largestOffset, std::abs(page->frame.minX() - target.minX()));
            lowestOpacity = std::min(lowestOpacity, page->shownScalar("transition", 1));
        }
        if (reduce) EXPECT_EQ(largestOffset, 0);
        else {
            EXPECT_GT(largestOffset, 0);
            EXPECT_LE(largestOffset, 8);
        }
        EXPECT_LT(lowestOpacity, 1);
        EXPECT_FALSE(host->isAnimating());
        EXPECT_EQ(host->find("hello"), nullptr);
    }
}

TEST_F(WelcomeRootTest, OnlyTheIncomingPageReportsItsSizeDuringATransition) {
    startAt(Step::hello);
    show();
    ASSERT_FALSE(reported.empty());
    const Size hello = reported.back();
    reported.clear();
    welcome->continueStep();
    settle();
    for (int i = 0; i < 60; ++i) frame();
    ASSERT_FALSE(reported.empty());
    for (const Size& s : reported) {
        EXPECT_EQ(s.width, 560);
        EXPECT_NE(s, hello);
    }
    EXPECT_GE(reported.back().height, 460);
}

TEST_F(WelcomeRootTest, DotsFollowTheStep) {
    struct Case {
        Step step;
        std::string label;
    };
    for (const Case& c : {Case{Step::hello, "Step 1 of 5"}, Case{Step::shortcuts, "Step 3 of 5"},
                          Case{Step::tryIt, "Step 5 of 5"}}) {
        SCOPED_TRACE(c.label);
        startAt(c.step);
        show();
        EXPECT_NE(host->accessibilityDump().find(c.label), std::string::npos) << host->accessibilityDump();
    }
}

TEST_F(WelcomeRootTest, HelloPageTexts) {
    struct Case {
        const char* name;
        std::optional<KeyShortcut> left;
        bool clear;
        std::string row;
    };
    const Case cases[] = {
        {"built-in", std::nullopt, false, "⌃⌥← for the left half, ⌃⌥↩ for the whole screen"},
        {"changed", KeyShortcut{KeyCode::h, KeyModifiers::control | KeyModifiers::option}, false,
         "⌃⌥H for the left half, ⌃⌥↩ for the whole screen"},
        {"cleared", std::nullopt, true, "a shortcut for the left half, ⌃⌥↩ for the whole screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->resetShortcuts();
        if (c.left || c.clear) preferences->setShortcut(c.left, ShortcutTarget(WindowAction(WindowAction::leftHalf)));
        startAt(Step::hello);
        show();
        EXPECT_TRUE(shows(c.row)) << ::testing::PrintToString(texts());
        EXPECT_TRUE(shows("Hold ⌃⌥ and drag inside a window"));
        EXPECT_TRUE(shows("Welcome to Orrinvel Kesta"));
    }
}

TEST_F(WelcomeRootTest, AccessPageFollowsTheGrantAndTheSystemVersion) {
    struct Case {
        const char* name;
        bool trusted;
        int os;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"asking on 26", false, 26,
         {"Privacy & Security › Accessibility", "Allow…", "Allow Orrinvel Kesta", "Later",
          "Moves and sizes your windows", "It never sees what’s in your windows, and needs no screen recording."}},
        {"allowed on 27", true, 27,
         {"Privacy & Security › Device Control and Data Access", "Orrinvel Kesta is allowed", "Continue",
          "Switched on", "Allowed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::sim::setOSMajorVersion(c.os);
        desktop->setTrusted(c.trusted);
        startAt(Step::access);
        show();
        for (const auto& t : c.texts) EXPECT_TRUE(shows(t)) << t << " in " << ::testing::PrintToString(texts());
        EXPECT_EQ(shows("Allow…"), !c.trusted);
        EXPECT_EQ(host->accessibilityDump().find("\"Allowed\"") != std::string::npos, c.trusted);
    }
}

TEST_F(WelcomeRootTest, TheGrantsCheckMarkGrowsIn) {
    startAt(Step::access);
    show();
    desktop->setTrusted(true);
    platform::RunLoop::main().advance(KestaWelcome::pollInterval);  // the poll sees the grant
    host->layout(windowSize);
    // The smallest scale shown in the check mark's subtree; none before it is there.
    std::function<double(const Element&)> smallestIn = [&](const Element& e) {
        double s = shownScale(e);
        for (const auto& c : e.children) s = std::min(s, smallestIn(*c));
        return s;
    };
    auto scaleOfCheck = [&] {
        auto all = host->findAll("PoppingIn");
        return all.empty() ? -1.0 : smallestIn(*all[0]);
    };
    double smallest = 1;
    for (int i = 0; i < 60; ++i) {
        frame();
        if (double s = scaleOfCheck(); s >= 0) smallest = std::min(smallest, s);
    }
    EXPECT_LT(smallest, 1);
    EXPECT_GE(smallest, 0.6);
    EXPECT_EQ(scaleOfCheck(), 1);
    EXPECT_TRUE(shows("Continue"));
}

TEST_F(WelcomeRootTest, ShortcutsPageWarnsOfKeysOtherAppsHold) {
    startAt(Step::shortcuts);
    show();
    EXPECT_TRUE(shows("Change any of them later in Settings › Shortcuts."));
    EXPECT_NE(host->accessibilityDump().find("Left half, Control-Option ←"), std::string::npos);
    setTaken({ShortcutTarget(WindowAction(WindowAction::leftHalf))});
    settle();
    EXPECT_TRUE(shows("Another app is using ⌃⌥←. Change it in Settings › Shortcuts."));
    EXPECT_FALSE(shows("Change any of them later"));
    setTaken({});
    settle();
    EXPECT_TRUE(shows("Change any of them later in Settings › Shortcuts."));
}

TEST_F(WelcomeRootTest, TilingPageChoicesSetTheModelOnly) {
    setMacTiling(true);
    startAt(Step::macTiling);
    show();
    EXPECT_TRUE(shows("macOS tiles windows too"));
    EXPECT_TRUE(welcome->handsOverTiling.get());
    auto leave = centreOf("Leave it on");
    ASSERT_TRUE(leave);
    press(*leave);
    EXPECT_FALSE(welcome->handsOverTiling.get());
    EXPECT_FALSE(preferences->defaults().boolValue("kesta.macTiling.handover").has_value());
    EXPECT_NE(host->accessibilityDump().find("Leave it on"), std::string::npos);

    setMacTiling(false);
    settle();
    EXPECT_TRUE(shows("macOS’s own tiling is off"));
    EXPECT_TRUE(shows("Dragging a window to a screen’s edge is left to Orrinvel Kesta’s snap areas. Nothing to change."));
    EXPECT_FALSE(shows("Leave it on"));
}

TEST_F(WelcomeRootTest, TryPageTexts) {
    startAt(Step::tryIt);
    show();
    EXPECT_TRUE(shows("Try it"));
    EXPECT_TRUE(shows("Press ⌃⌥← now, and this window glides to the left half."));
    EXPECT_FALSE(host->findAll("KeyCaps").empty() && host->accessibilityDump().find("⌃ ⌥ ←") == std::string::npos);

    preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::leftHalf)));
    settle();
    EXPECT_TRUE(shows("Press a shortcut now, and this window glides to the left half."));
    EXPECT_EQ(host->accessibilityDump().find("⌃ ⌥ ←"), std::string::npos);

    welcome->tryPhase.set(KestaWelcome::TryPhase::moved(WindowAction::rightHalf, "Right half"));
    settle();
    EXPECT_TRUE(shows("There it goes"));
    EXPECT_TRUE(shows("Right half. Try ⌃⌥→, ⌃⌥↩, or ⌃⌥C too, or press Done."));
}

}  // namespace
}  // namespace kesta
