// The snap engine end to end on the simulated desktop: a key press reaches the hot-key
// centre, the engine reads the front window on its application's thread, the calculator
// places it, the animator glides it and the final write comes back to the engine.
#include "engine/snap_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "testing/snap_engine_test_support.h"
#include "geometry/snap_calculator.h"
#include "platform/thread.h"

namespace kesta {
namespace {

using platform::Rect;
using testing_support::kControlOption;
using testing_support::SnapEngineTest;

TEST_F(SnapEngineTest, LeftHalfPressGlidesTheFrontWindowToTheLeftHalf) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    const std::size_t mark = engine->log().size();

    press(WindowAction::leftHalf);
    // The glide has started but not ended: its first frame is written as the press is
    // handled, not at the next display frame, so the window is on its way already, shrunk
    // to its destination's width first.
    const Rect first = boundsOf(notes.window);
    EXPECT_EQ(first.size, (platform::Size{720, 600}));
    EXPECT_LT(first.minX(), 200);
    EXPECT_GT(first.minX(), 0);
    EXPECT_LT(first.minY(), 150);
    glide();

    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 720, 875}));
    const std::string n = std::to_string(notes.window);
    EXPECT_EQ(logSince(mark),
              (std::vector<std::string>{
                  "connected to Notes (" + std::to_string(notes.pid) + ")",
                  "leftHalf \u2192 leftHalf (Left half) on Notes " + n + " via shortcut"}));
    ASSERT_EQ(engine->moves().size(), 1u);
    EXPECT_EQ(engine->moves().back().got, topLeft({0, 0, 720, 875}));
    EXPECT_EQ(engine->report().lastAction, WindowAction::leftHalf);
    EXPECT_EQ(engine->report().lastActionApp, "Notes");

    // Pressed again, the window sits at its snap: the next size of the cycle, from the
    // same connection.
    const std::size_t again = engine->log().size();
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 960, 875}));
    EXPECT_EQ(logSince(again),
              (std::vector<std::string>{"leftHalf \u2192 leftHalf (Left half) on Notes " + n +
                                        " via shortcut"}));
}

// Every window action that moves a window gets a combination of its own, so each is a real
// press; the actions, in target order.
std::vector<WindowAction> giveEveryMoveAShortcut(KestaPreferences& preferences) {
    std::vector<WindowAction> actions;
    for (const ShortcutTarget& target : ShortcutTarget::all())
        if (auto action = target.action(); action && *action != WindowAction::restore)
            actions.push_back(*action);
    for (std::size_t i = 0; i < actions.size(); ++i)
        preferences.setShortcut(KeyShortcut{KeyCode{static_cast<std::uint32_t>(i)},
                                            KeyModifiers::control | KeyModifiers::option |
                                                KeyModifiers::shift | KeyModifiers::command},
                                ShortcutTarget(actions[i]));
    return actions;
}

TEST_F(SnapEngineTest, EveryMovingActionLandsWhereTheCalculatorSays) {
    addSideScreen();
    preferences->setGap(10);
    const std::vector<WindowAction> actions = giveEveryMoveAShortcut(*preferences);
    startEngine();
    const pid_t pid = launchApp("Notes", {2000, 300, 640, 480}).pid;

    const Rect start{137, 121, 800, 600};  // top-left coordinates, on the main screen
    const std::vector<SnapScreen> screens = engine->snapScreens().screens;
    ASSERT_EQ(screens.size(), 2u);
    // The table: where the calculator sends a window that has no history with the engine.
    std::map<WindowAction::Value, Rect> expected;
    for (WindowAction action : actions) {
        SnapSettings settings;
        settings.gap = 10;
        auto result = SnapCalculator::calculate({action, SnapGeometry::flipped(start, mainHeight()),
                                                 screens, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, true, settings});
        ASSERT_TRUE(result) << action;
        expected.emplace(action, topLeft(result->rect));
    }

    for (WindowAction action : actions) {
        SCOPED_TRACE(testing::Message() << action);
        // A window of its own, so nothing of an earlier press counts as a repeat.
        const platform::WindowID window = addWindow(pid, start);
        press(action);
        glide();
        EXPECT_EQ(boundsOf(window), expected.at(action));
        desktop->closeWindow(window);
    }
}

// Each refusal leaves the window alone and says why in the log.
TEST_F(SnapEngineTest, RefusalsAreLoggedWithTheirReason) {
    struct Case {
        std::string name;
        std::function<std::string(SnapEngineTest&)> act;  // returns the line expected
    };
    const std::vector<Case> cases = {
        {"not listening",
         [](SnapEngineTest& t) {
             t.engine->setActive(false, KestaPause::off);
             t.engine->perform(WindowAction::leftHalf);
             return std::string("leftHalf: not listening");
         }},
        {"no application in front",
         [](SnapEngineTest& t) {
             for (const auto& app : platform::Workspace::runningApplications())
                 if (app.processIdentifier != t.desktop->ownPid())
                     t.desktop->terminate(app.processIdentifier);
             t.settle();
             t.engine->perform(WindowAction::leftHalf);
             return std::string("leftHalf: no app in front");
         }},
        {"this program in front",
         [](SnapEngineTest& t) {
             t.desktop->activate(t.desktop->ownPid());
             t.engine->perform(WindowAction::rightHalf);
             return std::string("rightHalf: no app in front");
         }},
        {"an ignored application",
         [](SnapEngineTest& t) {
             t.preferences->setIgnored("com.example.Notes", true);
             t.engine->preferencesChanged(KestaPreferenceChange::ignoredApps, *t.preferences);
             t.press(WindowAction::leftHalf);
             return std::string("leftHalf: Notes is ignored");
         }},
        {"a dialog",
         [](SnapEngineTest& t) {
             t.desktop->updateWindow(t.notes.window, [](platform::sim::SimWindow& w) {
                 w.subrole = std::string(platform::AXRole::dialog);
             });
             t.press(WindowAction::leftHalf);
             return std::string("leftHalf: Notes's window left alone (notStandard)");
         }},
        {"nothing to do",
         [](SnapEngineTest& t) {
             t.engine->perform(WindowAction::nextDisplay);  // one screen: no other display
             t.settle();
             return "nextDisplay: nothing to do for " + std::to_string(t.notes.window);
         }},
        {"already there",
         [](SnapEngineTest& t) {
             t.desktop->updateWindow(t.notes.window, [&](platform::sim::SimWindow& w) {
                 w.bounds = t.topLeft({0.5, 0, 720, 875});
             });
             t.press(WindowAction::leftHalf);
             return "leftHalf: " + std::to_string(t.notes.window) + " is already there";
         }},
        {"restore with nothing to go back to",
         [](SnapEngineTest& t) {
             t.press(WindowAction::restore);
             return "restore: nothing to go back to for " + std::to_string(t.notes.window);
         }},
        {"a layout that does not exist",
         [](SnapEngineTest& t) {
             SavedLayout layout;
             layout.id = "0F6E2C44-8D1B-4C3A-9E7F-2B5D8A1C3E90";
             layout.name = "Writing";
             layout.shortcut =
                 KeyShortcut{KeyCode::l, KeyModifiers::control | KeyModifiers::option};
             t.preferences->addLayout(layout);
             t.engine->preferencesChanged(KestaPreferenceChange::layouts, *t.preferences);
             // Deleted, and pressed before the change reaches the engine.
             t.preferences->deleteLayout(layout.id);
             t.desktop->pressKey(static_cast<std::uint16_t>(KeyCode::l.rawValue), kControlOption);
             t.settle();
             return "layout:" + layout.id + ": no such layout";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        startEngine();
        notes = launchApp("Notes", {200, 150, 800, 600});
        const Rect before = boundsOf(notes.window);
        const std::size_t mark = engine->log().size();
        const std::string line = c.act(*this);
        glide();
        const auto since = logSince(mark);
        EXPECT_NE(std::find(since.begin(), since.end(), line), since.end())
            << testing::PrintToString(since);
        EXPECT_TRUE(engine->moves().empty());
        if (desktop->window(notes.window) && c.name != "already there") {
            EXPECT_EQ(boundsOf(notes.window), before);
        }
        endWorld();
    }
}

TEST_F(SnapEngineTest, ACombinationHeldByAnotherAppIsReportedTaken) {
    const pid_t other = desktop->launch({.bundleIdentifier = "com.example.Other"});
    desktop->holdHotKey(
        static_cast<std::uint32_t>(KeyCode::leftArrow.rawValue),
        KestaHotKeyCenter::hotKeyModifiers(KeyModifiers::control | KeyModifiers::option), other);
    startEngine();

    EXPECT_EQ(engine->report().shortcutsTaken,
              std::vector<ShortcutTarget>{ShortcutTarget(WindowAction(WindowAction::leftHalf))});
    EXPECT_TRUE(engine->report().shortcutsRegistered);
    // The count names only what the system accepted.
    const std::size_t registered = engine->hotKeys().refs.size();
    EXPECT_EQ(registered + 1, engine->hotKeys().status.size());
    EXPECT_TRUE(logged("hot keys: " + std::to_string(registered) +
                       " registered, taken by another app: leftHalf"))
        << testing::PrintToString(logTexts());

    // The press goes to the application that holds it.
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{200, 150, 800, 600}));
    EXPECT_TRUE(engine->moves().empty());
}

// Refusals other than "taken" are listed with their status, sorted by target, apart from
// the taken ones, and neither counts as registered nor as taken in the report.
TEST_F(SnapEngineTest, RefusedCombinationsAreListedWithTheirStatus) {
    const pid_t other = desktop->launch({.bundleIdentifier = "com.example.Other"});
    const std::uint32_t controlOption =
        KestaHotKeyCenter::hotKeyModifiers(KeyModifiers::control | KeyModifiers::option);
    const auto keyOf = [&](WindowAction action) {
        return static_cast<std::uint32_t>(preferences->actionShortcut(action)->key.rawValue);
    };
    desktop->refuseHotKey(keyOf(WindowAction::rightHalf), controlOption, -50);
    desktop->refuseHotKey(keyOf(WindowAction::maximize), controlOption, -9870);
    desktop->holdHotKey(keyOf(WindowAction::leftHalf), controlOption, other);
    startEngine();

    const std::size_t registered = engine->hotKeys().refs.size();
    EXPECT_EQ(registered + 3, engine->hotKeys().status.size());
    EXPECT_TRUE(logged("hot keys: " + std::to_string(registered) +
                       " registered, taken by another app: leftHalf, refused: maximize (-9870) "
                       "rightHalf (-50)"))
        << testing::PrintToString(logTexts());
    EXPECT_EQ(engine->report().shortcutsTaken,
              std::vector<ShortcutTarget>{ShortcutTarget(WindowAction(WindowAction::leftHalf))});
}

TEST_F(SnapEngineTest, AWindowThatWillNotShrinkTeachesItsMinimum) {
    startEngine();
    const auto term = launchApp("Terminal", {200, 150, 1000, 600}, [](auto& w) {
        w.minimumSize = platform::Size{900, 200};
    });
    const std::string n = std::to_string(term.window);

    press(WindowAction::leftHalf);
    glide();
    // Asked for 720 points, it stayed 900 wide.
    EXPECT_EQ(boundsOf(term.window), topLeft({0, 0, 900, 875}));
    EXPECT_TRUE(logged(n + " keeps a minimum of 900\u00d70")) << testing::PrintToString(logTexts());
    EXPECT_EQ(engine->limits().at(term.window), (SizeLimits{{900, 0}, std::nullopt}));

    // The next request is made with it: the right half is 900 wide, flush right.
    press(WindowAction::rightHalf);
    glide();
    ASSERT_EQ(engine->moves().size(), 2u);
    EXPECT_EQ(engine->moves().back().asked, topLeft({540, 0, 900, 875}));
    EXPECT_EQ(boundsOf(term.window), topLeft({540, 0, 900, 875}));
}

TEST_F(SnapEngineTest, PausingDropsEveryConnectionAndItsThreadAndResumingWorks) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    launchApp("Mail", {300, 200, 700, 500});
    engine->perform(WindowAction::leftHalf);  // Mail is in front
    desktop->activate(notes.pid);
    press(WindowAction::rightHalf);
    glide();
    ASSERT_EQ(engine->connections().size(), 2u);
    EXPECT_TRUE(engine->report().anywhereListening);
    EXPECT_TRUE(engine->report().snapAreasWatching);

    // Two connection threads and the move-from-anywhere tap thread run now.
    const int running = platform::processThreadCount();
    const auto connections = engine->connections();
    engine->setActive(false, KestaPause::locked);
    for (const auto& [pid, c] : connections) c->joinConnectionThread();
    EXPECT_TRUE(engine->connections().empty());
    EXPECT_EQ(platform::processThreadCount(), running - 3);
    EXPECT_EQ(logTexts().back(), "paused: locked");
    const KestaEngineReport paused = engine->report();
    EXPECT_FALSE(paused.shortcutsRegistered);
    EXPECT_FALSE(paused.anywhereListening);
    EXPECT_FALSE(paused.snapAreasWatching);
    press(WindowAction::leftHalf);
    EXPECT_EQ(engine->moves().size(), 2u);

    engine->setActive(true, std::nullopt);
    const std::size_t mark = engine->log().size();
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 720, 875}));
    const auto since = logSince(mark);
    ASSERT_FALSE(since.empty());
    EXPECT_EQ(since.front(), "connected to Notes (" + std::to_string(notes.pid) + ")");
    EXPECT_EQ(engine->report().shortcutsRegistered, true);
}

TEST_F(SnapEngineTest, ARestoreGoesBackToTheFrameBeforeTheSnap) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    press(WindowAction::maximize);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 1440, 875}));
    press(WindowAction::restore);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{200, 150, 800, 600}));
    // The restore rectangle stays: a second restore sends the window there again.
    desktop->updateWindow(notes.window, [](auto& w) { w.bounds = {10, 40, 500, 400}; });
    press(WindowAction::restore);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{200, 150, 800, 600}));
    EXPECT_EQ(engine->moves().back().title, "Restore");
}

TEST_F(SnapEngineTest, APressDuringAGlideCyclesFromTheGlidesTarget) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    press(WindowAction::leftHalf);
    platform::RunLoop::main().advance(0.05);  // under way
    settle();
    ASSERT_TRUE(engine->animator().isAnimating());
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 960, 875}));
}

TEST_F(SnapEngineTest, AClickDuringAGlideSendsTheWindowToItsTargetAtOnce) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    press(WindowAction::rightHalf);
    platform::RunLoop::main().advance(0.05);
    settle();
    ASSERT_TRUE(engine->animator().isAnimating());
    EXPECT_EQ(engine->interruptMonitorCount(), 1u);

    desktop->mouseDown({1300, 10});  // on the desktop, outside this program
    settle();
    EXPECT_FALSE(engine->animator().isAnimating());
    EXPECT_EQ(boundsOf(notes.window), topLeft({720, 0, 720, 875}));
    EXPECT_EQ(engine->interruptMonitorCount(), 0u);
}

// A window whose application adjusts the size it is given still counts as sitting at its
// snap, also when the primary screen has no UUID and is left out of the display list: every
// flip uses the primary screen's height, not that of the first snap screen.
TEST_F(SnapEngineTest, AnAdjustedSizeStillRepeatsWhenAScreenIsLeftOut) {
    desktop->updateScreen(mainDisplay, [](auto& s) { s.hasUUID = false; });
    addSideScreen();
    startEngine();
    ASSERT_EQ(engine->snapScreens().screens.size(), 1u);
    launchApp("Terminal", {1600, 100, 800, 600}, [](auto& w) {
        w.minimumSize = platform::Size{200, 100};
        w.sizeIncrement = platform::Size{7, 13};
    });
    press(WindowAction::leftHalf);
    glide();
    ASSERT_EQ(engine->moves().size(), 1u);
    const auto first = engine->moves().back();
    ASSERT_TRUE(first.got);
    EXPECT_NE(first.got->size, first.asked.size);  // the application kept whole steps
    // The side screen's usable area (1440, 60, 1920, 1020) seen from the primary's top edge.
    EXPECT_EQ(first.asked, (Rect{1440, -180, 960, 1020}));

    press(WindowAction::leftHalf);
    glide();
    ASSERT_EQ(engine->moves().size(), 2u);
    // Two-thirds of the second screen's 1920 points.
    EXPECT_EQ(engine->moves().back().asked, (Rect{1440, -180, 1280, 1020}));
}

// With the primary screen left out (no UUID), every moving action still lands exactly where
// the calculator puts it on the one snap screen, whichever side of the primary it is on.
TEST_F(SnapEngineTest, EveryMoveLandsExactlyWhenThePrimaryScreenIsLeftOut) {
    struct Side {
        const char* name;
        Rect frame, visible;  // bottom-left coordinates
    };
    const Side sides[] = {
        {"right of the primary", kSideFrame, kSideVisible},
        {"left of the primary", {-1920, 0, 1920, 1080}, {-1920, 60, 1920, 1020}},
    };
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        endWorld();
        makeWorld();
        desktop->updateScreen(mainDisplay, [](auto& s) { s.hasUUID = false; });
        desktop->addScreen({.name = "Studio Display",
                            .frame = side.frame,
                            .visibleFrame = side.visible,
                            .maximumFramesPerSecond = 60});
        const std::vector<WindowAction> actions = giveEveryMoveAShortcut(*preferences);
        startEngine();
        const Rect start = topLeft({side.frame.minX() + 137, 300, 800, 600});
        const pid_t pid = launchApp("Notes", start).pid;
        const std::vector<SnapScreen> screens = engine->snapScreens().screens;
        ASSERT_EQ(screens.size(), 1u);
        for (WindowAction action : actions) {
            SCOPED_TRACE(testing::Message() << action);
            auto result = SnapCalculator::calculate({action,
                                                     SnapGeometry::flipped(start, 900),
                                                     screens,
                                                     std::nullopt,
                                                     std::nullopt,
                                                     std::nullopt,
                                                     std::nullopt,
                                                     true,
                                                     {}});
            const platform::WindowID window = addWindow(pid, start);
            press(action);
            glide();
            // The display jumps have nowhere to go with one snap screen.
            EXPECT_EQ(boundsOf(window), result ? SnapGeometry::flipped(result->rect, 900) : start);
            desktop->closeWindow(window);
        }
    }
}

// Window numbers come back: a window of another application that gets the number of one
// that went with its application inherits nothing of it.
TEST_F(SnapEngineTest, AQuitApplicationsWindowsAreForgotten) {
    startEngine();
    const auto term = launchApp("Terminal", {200, 150, 1000, 600}, [](auto& w) {
        w.minimumSize = platform::Size{900, 200};
    });
    press(WindowAction::leftHalf);
    glide();
    ASSERT_TRUE(engine->limits().count(term.window));
    ASSERT_TRUE(engine->history().restoreRect(term.window));

    desktop->terminate(term.pid);
    settle();
    EXPECT_TRUE(logged("Terminal quit"));
    EXPECT_TRUE(engine->connections().empty());
    EXPECT_FALSE(engine->limits().count(term.window));
    EXPECT_FALSE(engine->history().restoreRect(term.window));
    EXPECT_FALSE(engine->history().lastActions.count(term.window));

    const auto notes =
        launchApp("Notes", {300, 200, 800, 600}, [&](auto& w) { w.number = term.window; });
    ASSERT_EQ(notes.window, term.window);
    press(WindowAction::restore);
    EXPECT_TRUE(logged("restore: nothing to go back to for " + std::to_string(notes.window)));
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 720, 875}));
}

// The snap screens a press uses are those of the screens as they are now: each change of the
// screens after an earlier press is seen by the next one, exactly as a fresh look sees it.
TEST_F(SnapEngineTest, TheSnapScreensFollowEveryChangeOfTheScreens) {
    struct Case {
        const char* name;
        std::function<void(SnapEngineTest&)> change;
    };
    const Case cases[] = {
        {"a screen added", [](SnapEngineTest& t) { t.addSideScreen(); }},
        {"a screen removed",
         [](SnapEngineTest& t) {
             t.addSideScreen();
             (void)t.engine->snapScreens();
             t.desktop->removeScreen(t.desktop->simScreens().back().displayID);
         }},
        {"the Dock grown",
         [](SnapEngineTest& t) {
             t.desktop->updateScreen(t.mainDisplay,
                                     [](auto& s) { s.visibleFrame = {0, 80, 1440, 795}; });
         }},
        {"the primary taller",
         [](SnapEngineTest& t) {
             t.desktop->updateScreen(t.mainDisplay, [](auto& s) {
                 s.frame = {0, 0, 1440, 1000};
                 s.visibleFrame = {0, 0, 1440, 975};
             });
         }},
        {"the primary without a UUID, a second screen kept",
         [](SnapEngineTest& t) {
             t.addSideScreen();
             (void)t.engine->snapScreens();
             t.desktop->updateScreen(t.mainDisplay, [](auto& s) { s.hasUUID = false; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endWorld();
        makeWorld();
        startEngine();
        (void)engine->snapScreens();
        c.change(*this);

        const KestaSnapEngine::Screens now = engine->snapScreens();
        const DisplayLayout fresh = currentDisplayLayout();
        EXPECT_EQ(now.mainHeight, fresh.primaryHeight.value_or(0));
        std::vector<SnapScreen> expected;
        for (const KestaDisplay& d : fresh.displays) {
            SnapScreen s;
            s.id = d.uuid;
            s.frame = d.frame;
            s.visibleFrame = d.visibleFrame;
            expected.push_back(s);
        }
        EXPECT_EQ(now.screens, expected);
    }
}

// A press after the Dock grew places the window in the visible frame as it is now.
TEST_F(SnapEngineTest, APressAfterTheDockGrewUsesTheNewVisibleFrame) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 720, 875}));

    desktop->updateScreen(mainDisplay, [](auto& s) { s.visibleFrame = {0, 80, 1440, 795}; });
    press(WindowAction::rightHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({720, 80, 720, 795}));
}

}  // namespace
}  // namespace kesta
