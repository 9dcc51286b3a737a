// The snap engine's life cycle, its report, the event log and the dispatch of the size
// picker, Todo and settings requests, on the simulated desktop with the real engine and
// its owned parts.
#include <gtest/gtest.h>

#include "engine/engine_test_support.h"
#include "engine/snap_engine.h"
#include "testing/snap_engine_test_support.h"
#include "platform/hot_keys.h"

namespace kesta {
namespace {

using platform::Rect;
using testing_support::kControlOption;
using testing_support::SnapEngineTest;

void pressSizePicker(platform::sim::SimDesktop& desktop) {
    desktop.pressKey(static_cast<std::uint16_t>(KeyCode::space.rawValue), kControlOption);
}

TEST_F(SnapEngineTest, StartingTwiceChangesNothingAndAStopEndsEverything) {
    startEngine(false);
    EXPECT_EQ(logTexts(),
              (std::vector<std::string>{"start: 1 displays, accessibility true, hot keys wanted"}));
    engine->startEngine(currentDisplays(), *preferences);
    EXPECT_EQ(engine->log().size(), 1u);
    // Started but not active: nothing is registered or watched.
    EXPECT_EQ(engine->report(), KestaEngineReport{});

    engine->setActive(true, std::nullopt);
    const KestaEngineReport active = engine->report();
    EXPECT_TRUE(active.shortcutsRegistered);
    EXPECT_TRUE(active.snapAreasWatching);
    EXPECT_TRUE(active.anywhereListening);
    // Asked again, an active engine neither logs nor refreshes.
    const std::size_t lines = engine->log().size();
    engine->setActive(true, std::nullopt);
    EXPECT_EQ(engine->log().size(), lines);

    engine->stop();
    EXPECT_EQ(logTexts().back(), "stop");
    EXPECT_TRUE(engine->hotKeys().refs.empty());
    EXPECT_TRUE(drags().monitors.empty());
    EXPECT_FALSE(anywhere().tapIsListening());
    // A new start runs in full.
    engine->startEngine(currentDisplays(), *preferences);
    EXPECT_EQ(logTexts().back(), "start: 1 displays, accessibility true, hot keys wanted");
}

// After stop the engine does no more work: a panel click, a shortcut press and a setting
// change move nothing, make no connection and log nothing; destroying it then leaves none of
// the threads it made.
TEST_F(SnapEngineTest, AfterStopNothingWorksAndDestructionEndsEveryThread) {
    const int threadsBefore = testing_support::connectionThreadCount();
    startEngine();
    notes = launchApp("Notes", {200, 150, 800, 600});
    press(WindowAction::leftHalf);
    glide();
    ASSERT_EQ(engine->connections().size(), 1u);
    engine->stop();
    const Rect notesAt = boundsOf(notes.window);
    const auto editor = launchApp("Editor", {100, 100, 600, 400});
    const std::size_t mark = engine->log().size();

    engine->perform(WindowAction::rightHalf);
    press(WindowAction::rightHalf);
    engine->handleShortcut(ShortcutTarget(WindowAction(WindowAction::maximize)));
    engine->preferencesChanged(KestaPreferenceChange::all, *preferences);
    engine->setActive(true, std::nullopt);
    engine->todo(TodoCommand::reflowTodo);
    engine->openSizePicker();
    glide();

    EXPECT_EQ(logSince(mark), std::vector<std::string>{});
    EXPECT_TRUE(engine->connections().empty());
    EXPECT_FALSE(engine->isActive());
    EXPECT_TRUE(engine->hotKeys().refs.empty());
    EXPECT_FALSE(picker().isOpen());
    EXPECT_EQ(boundsOf(editor.window), (Rect{100, 100, 600, 400}));
    EXPECT_EQ(boundsOf(notes.window), notesAt);

    seen.clear();  // only the engine holds its connections now
    engine.reset();
    EXPECT_EQ(testing_support::connectionThreadCount(), threadsBefore);
}

TEST_F(SnapEngineTest, TheReportIsToldOnlyWhenItChanges) {
    startEngine(false);
    int told = 0;
    engine->setOnReportChange([&] { ++told; });
    engine->refreshReport();
    EXPECT_EQ(told, 0);
    engine->setActive(true, std::nullopt);
    EXPECT_GE(told, 1);
    const int afterActive = told;
    engine->refreshReport();
    EXPECT_EQ(told, afterActive);

    // A pause asked for twice logs twice and refreshes, but the report stays the same.
    engine->setActive(false, std::nullopt);
    const int afterPause = told;
    engine->setActive(false, std::nullopt);
    EXPECT_EQ(told, afterPause);
    const auto texts = logTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "paused: ?"), 2);
}

TEST_F(SnapEngineTest, TheEventLogKeepsItsNewest200Lines) {
    startEngine(false);
    for (int i = 0; i < 201; ++i) engine->appendLog("line " + std::to_string(i));
    ASSERT_EQ(engine->log().size(), 200u);
    EXPECT_EQ(logTexts().front(), "line 1");
    EXPECT_EQ(logTexts().back(), "line 200");
    // "<ISO 8601 time with milliseconds>Z <text>".
    const std::string& line = engine->log().back();
    EXPECT_EQ(line.substr(0, 2), "20");
    EXPECT_EQ(line.find('Z'), 23u);
    EXPECT_EQ(line.substr(24), " line 200");
}

TEST_F(SnapEngineTest, TheSizePickerOpensOnTheFrontWindowAndItsShortcutClosesIt) {
    startEngine();
    const auto notes = launchApp("Notes", {0, 25, 720, 875});
    const std::string n = std::to_string(notes.window);

    pressSizePicker(*desktop);
    settle();
    ASSERT_TRUE(picker().isOpen());
    EXPECT_EQ(logTexts().back(), "size picker: open on Notes " + n + ", screen 1, grid 6 \u00d7 4");
    // The cells under the window, the left half, are selected, and the preview shows them.
    const auto& session = *picker().session;
    EXPECT_EQ(session.selection, (GridSelection{{0, 0}, {2, 3}}));
    ASSERT_TRUE(session.pick);
    EXPECT_EQ(session.pick->action, WindowAction::leftHalf);
    EXPECT_EQ(picker().preview->shownRect, (Rect{0, 0, 720, 875}));

    pressSizePicker(*desktop);
    settle();
    EXPECT_FALSE(picker().isOpen());
    EXPECT_FALSE(picker().preview->isShowing());
    EXPECT_EQ(picker().lastOutcome, "cancelled");
    EXPECT_EQ(logTexts().back(), "size picker: cancelled");
}

TEST_F(SnapEngineTest, APickerChoiceMovesTheWindowThroughTheEngine) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    const std::string n = std::to_string(notes.window);
    engine->openSizePicker();
    settle();
    ASSERT_TRUE(picker().isOpen());

    // The first column of the 6 × 4 grid: no window action is a sixth of the width.
    picker().select({0, 0}, {0, 3});
    picker().commit();
    glide();
    EXPECT_FALSE(picker().isOpen());
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 240, 875}));
    ASSERT_EQ(engine->moves().size(), 1u);
    EXPECT_EQ(engine->moves().back().source, KestaSnapEngine::Source::picker);
    EXPECT_EQ(engine->moves().back().action, std::nullopt);
    EXPECT_EQ(logTexts().back(), "picker \u2192 picker (1 \u00d7 4) on Notes " + n + " via picker");
    EXPECT_EQ(engine->report().lastAction, std::nullopt);
    EXPECT_EQ(engine->report().lastActionApp, "Notes");
    // A choice without an action leaves no snap record; the frame before stays the
    // window's restore rectangle.
    EXPECT_FALSE(engine->history().lastActions.count(notes.window));
    EXPECT_EQ(engine->history().restoreRect(notes.window),
              SnapGeometry::flipped(Rect{200, 150, 800, 600}, 900));

    // The same choice again: already there.
    engine->openSizePicker();
    settle();
    picker().select({0, 0}, {0, 3});
    picker().commit();
    settle();
    EXPECT_EQ(logTexts().back(), "size picker: " + n + " is already at 1 \u00d7 4");
}

TEST_F(SnapEngineTest, AWindowShortcutClosesAnOpenPickerAndMoves) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    engine->openSizePicker();
    settle();
    ASSERT_TRUE(picker().isOpen());
    press(WindowAction::rightHalf);
    glide();
    EXPECT_FALSE(picker().isOpen());
    EXPECT_TRUE(logged("size picker: cancelled"));
    EXPECT_EQ(boundsOf(notes.window), topLeft({720, 0, 720, 875}));
}

TEST_F(SnapEngineTest, ThePickerRefusesWhatTheEngineRefuses) {
    startEngine();
    launchApp("Notes", {200, 150, 800, 600},
              [](auto& w) { w.subrole = std::string(platform::AXRole::floatingWindow); });
    engine->openSizePicker();
    settle();
    EXPECT_FALSE(picker().isOpen());
    EXPECT_EQ(logTexts().back(), "size picker: Notes's window left alone (notStandard)");

    engine->setActive(false, KestaPause::off);
    engine->openSizePicker();
    EXPECT_EQ(logTexts().back(), "size picker: not listening");
}

TEST_F(SnapEngineTest, TodoCommandsAndTheTodoScreen) {
    addSideScreen();
    startEngine(false);
    engine->todo(TodoCommand::reflowTodo);
    EXPECT_EQ(logTexts().back(), "reflowTodo: not listening");

    engine->setActive(true, std::nullopt);
    int toggles = 0;
    engine->setOnToggleTodo([&] { ++toggles; });
    engine->todo(TodoCommand::toggleTodo);
    EXPECT_EQ(toggles, 1);

    // The Todo app's window is on the second screen: only that screen keeps the strip.
    launchApp("Tasks", {2800, 100, 500, 800});
    preferences->setTodoApp("com.example.Tasks");
    preferences->setTodoOn(true);
    engine->preferencesChanged(KestaPreferenceChange::todo, *preferences);
    const auto screens = engine->snapScreens().screens;
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].todo, std::nullopt);
    EXPECT_EQ(screens[1].todo, preferences->todoStrip());
    EXPECT_EQ(engine->report().todoScreen, screens[1].id);
    ASSERT_TRUE(todoKeeper().window);
    // Todo off: no screen keeps it.
    preferences->setTodoOn(false);
    engine->preferencesChanged(KestaPreferenceChange::todo, *preferences);
    engine->snapScreens();
    EXPECT_EQ(engine->report().todoScreen, std::nullopt);
}

TEST_F(SnapEngineTest, TheEventTapIsRefusedWithoutAccessibilityAndMadeAgainLater) {
    desktop->setTrusted(false);
    startEngine();
    EXPECT_TRUE(logged("start: 1 displays, accessibility false, hot keys wanted"));
    EXPECT_TRUE(logged("anywhere: on, \u2303\u2325, tap refused"))
        << testing::PrintToString(logTexts());
    EXPECT_FALSE(engine->report().anywhereListening);

    desktop->setTrusted(true);
    engine->remakeEventTap();
    EXPECT_EQ(logTexts().back(), "anywhere: on, \u2303\u2325, tap in");
    EXPECT_TRUE(engine->report().anywhereListening);

    // Switched off in the settings, the tap goes.
    preferences->setAnywhere(false, KeyModifiers::control | KeyModifiers::command);
    engine->preferencesChanged(KestaPreferenceChange::anywhere, *preferences);
    EXPECT_EQ(logTexts().back(), "anywhere: off, \u2303\u2318, tap refused");
    EXPECT_FALSE(engine->report().anywhereListening);
}

TEST_F(SnapEngineTest, SettingsChangesReachTheOwnedParts) {
    startEngine();
    preferences->setSnapAreasOn(false);
    engine->preferencesChanged(KestaPreferenceChange::snapAreas, *preferences);
    EXPECT_EQ(logTexts().back(), "preferences: snapAreas");
    EXPECT_FALSE(engine->report().snapAreasWatching);

    engine->setShortcutsSuspended(true);
    EXPECT_FALSE(engine->report().shortcutsRegistered);
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{200, 150, 800, 600}));
    engine->setShortcutsSuspended(false);
    EXPECT_TRUE(engine->report().shortcutsRegistered);

    preferences->setAnimates(false);
    engine->preferencesChanged(KestaPreferenceChange::behaviour, *preferences);
    EXPECT_FALSE(engine->animator().enabled);

    addSideScreen();
    engine->displaysChanged(currentDisplays());
    EXPECT_EQ(logTexts().back(), "displays: [\"Built-in Display\", \"Studio Display\"]");
}

TEST_F(SnapEngineTest, TheWelcomeFilterTakesPressesFirst) {
    startEngine();
    const auto notes = launchApp("Notes", {200, 150, 800, 600});
    engine->setShortcutFilter([](const ShortcutTarget& t) {
        return t == ShortcutTarget(WindowAction(WindowAction::leftHalf));
    });
    press(WindowAction::leftHalf);
    glide();
    EXPECT_EQ(logTexts().back(), "leftHalf: taken by the welcome");
    EXPECT_EQ(boundsOf(notes.window), (Rect{200, 150, 800, 600}));
    press(WindowAction::rightHalf);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft({720, 0, 720, 875}));
}

TEST_F(SnapEngineTest, MoveRecordsKeepTheNewest200) {
    startEngine(false);
    for (std::uint32_t i = 1; i <= 201; ++i)
        engine->recordMove({WindowKey{1, i},
                            std::nullopt,
                            std::nullopt,
                            "Todo strip",
                            KestaSnapEngine::Source::todo,
                            "Tasks",
                            std::nullopt,
                            0,
                            {},
                            {},
                            {},
                            0,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt});
    ASSERT_EQ(engine->moves().size(), 200u);
    EXPECT_EQ(engine->moves().front().key.windowID, 2u);
    EXPECT_EQ(logTexts().back(), "todo \u2192 todo (Todo strip) on Tasks 201 via todo");
    // A final write for the dropped record finds nothing to complete.
    WriteReport late;
    late.pid = 1;
    late.windowID = 1;
    late.asked = {0, 0, 10, 10};
    late.got = late.asked;
    engine->handleWriteReport(late);
    EXPECT_EQ(engine->moves().front().got, std::nullopt);
}

TEST_F(SnapEngineTest, SourcesReadAndWriteTheirRawNames) {
    for (KestaSnapEngine::Source s : KestaSnapEngine::Source::allCases())
        EXPECT_EQ(KestaSnapEngine::Source::parse(s.rawValue()), s);
    EXPECT_EQ(KestaSnapEngine::Source::parse("Drag"), std::nullopt);
    EXPECT_EQ(KestaSnapEngine::Source::allCases().size(), 7u);
}

}  // namespace
}  // namespace kesta
