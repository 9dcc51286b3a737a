// Capturing a display's windows and bringing a saved layout back, on the simulated desktop
// with the real engine: scans that answer late, out of order or not at all, a pause in the
// middle, scaling to another display, and a display unplugged and plugged in again.
#include "layouts/keepers/layouts_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_model/displays.h"
#include "testing/snap_engine_test_support.h"
#include "geometry/shortcut_target.h"
#include "platform/dispatch.h"
#include "platform/run_loop.h"

namespace kesta {
namespace {

using platform::Rect;
using platform::RunLoop;

class LayoutsTest : public testing_support::SnapEngineTest {
  public:
    KestaLayouts& layouts() { return dynamic_cast<KestaLayouts&>(engine->layouts()); }

    std::string uuidOf(std::size_t screen) const { return currentDisplays().at(screen).uuid; }

    // Lets one application's connection finish what it was given (the others may be stuck
    // in a hung call), then the main loop.
    void settleApp(pid_t pid) {
        collectConnections();
        auto it = engine->connections().find(pid);
        ASSERT_NE(it, engine->connections().end());
        it->second->runLoop()->waitUntilIdle();
        RunLoop::main().runUntilIdle();
    }
    void setHung(pid_t pid, bool hung) {
        desktop->updateApp(pid, [hung](platform::sim::SimApp& a) { a.hung = hung; });
    }

    // Every capture's answers, as the completion received them.
    struct Captures {
        std::vector<std::optional<LayoutCapture>> answers;
    };
    LayoutKeeping::CaptureCompletion into(std::shared_ptr<Captures> c) {
        return [c](std::optional<LayoutCapture> capture) { c->answers.push_back(capture); };
    }

    std::vector<KestaSnapEngine::MoveRecord> layoutMoves() const {
        std::vector<KestaSnapEngine::MoveRecord> found;
        for (const auto& m : engine->moves())
            if (m.source == KestaSnapEngine::Source::layout) found.push_back(m);
        return found;
    }

    static SavedLayout layoutOn(LayoutDisplay display, std::vector<LayoutWindow> windows) {
        SavedLayout l;
        l.id = "0F6B5C2E-3D41-4A57-9E11-6C1B2A7D9E80";
        l.name = "Work";
        l.display = std::move(display);
        l.windows = std::move(windows);
        return l;
    }
};

// Two Notes windows and a Mail window on the main screen, a third Notes window on the side
// screen. Notes (asked first) answers only after Mail.
TEST_F(LayoutsTest, CaptureNumbersEachAppsWindowsOnTheChosenScreenFrontToBack) {
    addSideScreen();
    startEngine();
    const auto notes = launchApp("Notes", {100, 100, 600, 400});
    addWindow(notes.pid, {200, 150, 500, 300},
              [](platform::sim::SimWindow& w) { w.title = "Second"; });
    const auto notesSide = addWindow(notes.pid, {1600, 100, 800, 600});
    const auto mail = launchApp("Mail", {300, 200, 700, 500});
    ASSERT_LT(notes.pid, mail.pid);

    setHung(notes.pid, true);
    auto captures = std::make_shared<Captures>();
    engine->captureLayout(uuidOf(0), into(captures));
    desktop->waitUntilMessagesWait(1);
    settleApp(mail.pid);
    EXPECT_TRUE(captures->answers.empty());  // Notes has not answered yet
    setHung(notes.pid, false);
    settle();

    ASSERT_EQ(captures->answers.size(), 1u);
    ASSERT_TRUE(captures->answers[0]);
    const LayoutCapture& capture = *captures->answers[0];
    EXPECT_EQ(capture.display,
              (LayoutDisplay{uuidOf(0), "Built-in Display", kMainFrame, kMainVisible}));
    const std::vector<LayoutWindow> expected{
        {"com.example.Mail", "Mail", "Untitled", topLeft({300, 200, 700, 500}), 0},
        {"com.example.Notes", "Notes", "Second", topLeft({200, 150, 500, 300}), 0},
        {"com.example.Notes", "Notes", "Untitled", topLeft({100, 100, 600, 400}), 1},
    };
    EXPECT_EQ(capture.windows, expected);
    EXPECT_EQ(layouts().lastCapture, "screen 1 Built-in Display: 3 windows of 2 apps");
    EXPECT_EQ(logTexts().back(), "layout: read 3 windows on screen 1");

    // Without a display id (and with one no screen has) the front app's front window
    // chooses: Notes' window on the side screen. Mail is still asked and counted.
    desktop->activate(notes.pid);
    desktop->raiseWindow(notesSide);
    for (const std::optional<std::string>& id :
         {std::optional<std::string>{}, std::optional<std::string>{"NO-SUCH-DISPLAY"}}) {
        engine->captureLayout(id, into(captures));
        settle();
        ASSERT_TRUE(captures->answers.back());
        EXPECT_EQ(captures->answers.back()->windows.size(), 1u);
        EXPECT_EQ(layouts().lastCapture, "screen 2 Studio Display: 1 windows of 2 apps");
    }
}

// A scan that never answers times out; a pause midway stops the connections. Either way
// the completion runs exactly once.
TEST_F(LayoutsTest, ACaptureCompletesOnceWhenAnAppHangsOrTheEnginePausesMidway) {
    startEngine();
    const auto notes = launchApp("Notes", {100, 100, 600, 400});
    const auto mail = launchApp("Mail", {300, 200, 700, 500});

    setHung(notes.pid, true);
    auto captures = std::make_shared<Captures>();
    engine->captureLayout(uuidOf(0), into(captures));
    desktop->waitUntilMessagesWait(1);
    settleApp(mail.pid);
    RunLoop::main().advance(AXAppConnection::kMessagingTimeout);
    desktop->waitUntilMessagesAnswered(1);
    settleApp(notes.pid);
    ASSERT_EQ(captures->answers.size(), 1u);
    ASSERT_TRUE(captures->answers[0]);
    EXPECT_EQ(captures->answers[0]->windows.size(), 1u);  // Mail's only
    EXPECT_EQ(layouts().lastCapture, "screen 1 Built-in Display: 1 windows of 2 apps");

    // Paused while Notes still hangs: the connections are dropped under the scan.
    engine->captureLayout(uuidOf(0), into(captures));
    desktop->waitUntilMessagesWait(1);
    settleApp(mail.pid);
    collectConnections();
    engine->setActive(false, KestaPause::off);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(captures->answers.size(), 1u);
    setHung(notes.pid, false);
    settle();
    for (auto& c : seen)
        if (auto loop = c->runLoop()) loop->waitUntilIdle();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(captures->answers.size(), 2u);

    // Not listening: none at once, and the text says so.
    engine->captureLayout(std::nullopt, into(captures));
    ASSERT_EQ(captures->answers.size(), 3u);
    EXPECT_EQ(captures->answers[2], std::nullopt);
    EXPECT_EQ(layouts().lastCapture, "not listening");
    layouts().restoreSavedLayout(layoutOn({}, {}), std::nullopt, "asked");
    EXPECT_EQ(layouts().lastRestore, "Work: not listening");
    EXPECT_EQ(layouts().restores, 0);
}

TEST_F(LayoutsTest, OwnAndIgnoredWindowsAreNeverCaptured) {
    startEngine();
    launchApp("Notes", {100, 100, 600, 400});
    const auto music = launchApp("Music", {200, 200, 400, 300});
    addWindow(desktop->ownPid(), {300, 300, 400, 300});
    preferences->setIgnored("com.example.Music", true);
    auto captures = std::make_shared<Captures>();
    engine->captureLayout(uuidOf(0), into(captures));
    settle();
    ASSERT_TRUE(captures->answers.at(0));
    ASSERT_EQ(captures->answers[0]->windows.size(), 1u);
    EXPECT_EQ(captures->answers[0]->windows[0].bundleID, "com.example.Notes");
    EXPECT_EQ(layouts().lastCapture, "screen 1 Built-in Display: 1 windows of 1 apps");
    EXPECT_EQ(engine->connections().count(music.pid), 0u);
}

TEST_F(LayoutsTest, RestoreSummariesNameSkippedNotRunningAndAlreadyPlacedWindows) {
    startEngine();
    const auto notes = launchApp("Notes", {100, 100, 600, 400});
    const LayoutDisplay display{uuidOf(0), "Built-in Display", kMainFrame, kMainVisible};
    // Saved (bottom-left) half a point off where Notes' window sits.
    const Rect placed{100.5, 400, 600, 400};
    const SavedLayout layout =
        layoutOn(display, {{"com.example.Notes", "Notes", "Untitled", placed, 0},
                           {"com.example.Notes", "Notes", "Other", {0, 0, 700, 875}, 1},
                           {"com.example.Mail", "Mail", std::nullopt, {720, 0, 720, 875}, 0}});
    const std::size_t mark = logTexts().size();
    engine->restore(layout, std::nullopt, "asked");
    glide();
    EXPECT_EQ(logSince(mark),
              (std::vector<std::string>{
                  "connected to Notes (" + std::to_string(notes.pid) + ")",
                  "layout: bringing back Work (asked) on screen 1",
                  "Work: " + std::to_string(notes.window) + " is already there",
                  "layout: Work (asked) on screen 1: 1 of 3 windows, 2 skipped, not running: Mail",
              }));
    EXPECT_TRUE(layoutMoves().empty());
    EXPECT_EQ(layouts().lastMoves,
              (std::vector<KestaLayouts::LastMove>{{0, notes.window, topLeft(placed)}}));
    EXPECT_EQ(layouts().restores, 1);

    // Moved away, the window goes back, recorded as a layout move from where it was.
    desktop->updateWindow(notes.window, [](platform::sim::SimWindow& w) {
        w.bounds = {500, 300, 400, 300};
    });
    // Its shortcut brings the stored layout back.
    preferences->addLayout(layout);
    const std::size_t pressed = logTexts().size();
    engine->handleShortcut(ShortcutTarget::layout(layout.id));
    glide();
    EXPECT_EQ(logSince(pressed).front(), "layout: bringing back Work (shortcut) on screen 1");
    EXPECT_EQ(boundsOf(notes.window), topLeft(placed));
    const auto moves = layoutMoves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].title, "Work");
    EXPECT_EQ(moves[0].from, (Rect{500, 300, 400, 300}));
    EXPECT_EQ(moves[0].asked, topLeft(placed));
    // The frame from before the layout moved it is the one to restore to.
    EXPECT_EQ(engine->history().restoreRect(notes.window), topLeft({500, 300, 400, 300}));
}

// Paused while an app's scan is out: the scan still comes back, once, and the restore
// stops there without a line or a move.
TEST_F(LayoutsTest, ARestorePausedMidwayMovesNothing) {
    startEngine();
    const auto notes = launchApp("Notes", {500, 300, 400, 300});
    const SavedLayout layout =
        layoutOn({uuidOf(0), "Built-in Display", kMainFrame, kMainVisible},
                 {{"com.example.Notes", "Notes", "Untitled", {0, 0, 720, 875}, 0}});
    setHung(notes.pid, true);
    engine->restore(layout, std::nullopt, "asked");
    desktop->waitUntilMessagesWait(1);
    collectConnections();
    engine->setActive(false, KestaPause::noAccessibility);
    const std::size_t mark = logTexts().size();
    setHung(notes.pid, false);
    glide();
    EXPECT_EQ(layouts().restores, 1);
    EXPECT_EQ(layouts().lastRestore, "none");
    EXPECT_TRUE(layouts().lastMoves.empty());
    EXPECT_TRUE(logSince(mark).empty());
    EXPECT_EQ(boundsOf(notes.window), (Rect{500, 300, 400, 300}));
}

// Saved on a 1440-wide display that is not connected; brought back on a 1920-wide one.
TEST_F(LayoutsTest, ALayoutFromAnotherDisplayIsScaledToTheFirstScreen) {
    desktop->removeScreen(mainDisplay);
    desktop->addScreen({.name = "Wide",
                        .frame = {0, 0, 1920, 1080},
                        .visibleFrame = {0, 0, 1920, 1055},
                        .maximumFramesPerSecond = 60});
    startEngine();
    const auto notes = launchApp("Notes", {100, 100, 600, 400});
    const SavedLayout layout =
        layoutOn({"0A1B2C3D-0000-4000-8000-000000001440", "Old", kMainFrame, kMainVisible},
                 {{"com.example.Notes", "Notes", "Untitled", {360, 200, 720, 500}, 0}});
    engine->restore(layout, std::nullopt, "asked");
    glide();
    // Corners mapped: x 360 → 480, 1080 → 1440; y 200 → 241, 700 → 844 (bottom-left).
    EXPECT_EQ(boundsOf(notes.window), SnapGeometry::flipped({480, 241, 960, 603}, 1080));
    EXPECT_EQ(layouts().lastRestore,
              "Work (asked) on screen 1: 1 of 1 windows, scaled from 0,0 1440\u00d7875 to 0,0 "
              "1920\u00d71055");
}

// What the controller does once a display has been plugged in and the list has settled: a
// restore 1.5 s later, a newer connect of the same display replacing a waiting one.
struct PendingConnects {
    std::map<std::string, std::shared_ptr<platform::WorkItem>> items;
    void connected(const std::string& uuid, std::function<void()> restore) {
        if (auto it = items.find(uuid); it != items.end()) it->second->cancel();
        auto item = platform::WorkItem::make(std::move(restore));
        items[uuid] = item;
        platform::mainQueue().asyncAfter(1.5, item);
    }
};

TEST_F(LayoutsTest, APluggedInDisplayIsFoundByItsUUIDWhereverItIsPlaced) {
    const std::string uuid = "7C0D6A2E-51B4-4F0A-9D3E-2B8E6F4A1C90";
    auto side = desktop->addScreen({.name = "Studio Display",
                                    .frame = kSideFrame,
                                    .visibleFrame = kSideVisible,
                                    .maximumFramesPerSecond = 60,
                                    .uuid = uuid});
    startEngine();
    const auto notes = launchApp("Notes", topLeft({1540, 160, 800, 600}));
    ASSERT_EQ(uuidOf(1), uuid);
    auto captures = std::make_shared<Captures>();
    engine->captureLayout(uuid, into(captures));
    settle();
    ASSERT_TRUE(captures->answers.at(0));
    SavedLayout layout = layoutOn(captures->answers[0]->display, captures->answers[0]->windows);
    layout.restoresOnConnect = true;
    ASSERT_EQ(layout.windows.size(), 1u);

    // Unplugged: the window lands on the main screen. Plugged in again, twice within 1.5 s,
    // now to the left of the main screen.
    PendingConnects pending;
    auto replug = [&] {
        desktop->removeScreen(side);
        desktop->updateWindow(notes.window, [](platform::sim::SimWindow& w) {
            w.bounds = {40, 60, 800, 600};
        });
        engine->displaysChanged(currentDisplays());
        side = desktop->addScreen({.name = "Studio Display",
                                   .frame = {-1920, 0, 1920, 1080},
                                   .visibleFrame = {-1920, 60, 1920, 1020},
                                   .maximumFramesPerSecond = 60,
                                   .uuid = uuid});
        engine->displaysChanged(currentDisplays());
        pending.connected(uuid, [&] { engine->restore(layout, uuid, "display connected"); });
    };
    replug();
    RunLoop::main().advance(1.0);
    replug();
    RunLoop::main().advance(1.0);
    EXPECT_EQ(layouts().restores, 0);
    RunLoop::main().advance(0.5);
    glide();
    EXPECT_EQ(layouts().restores, 1);
    EXPECT_EQ(uuidOf(1), uuid);
    EXPECT_EQ(boundsOf(notes.window), topLeft({-1820, 160, 800, 600}));
    EXPECT_EQ(layouts().lastRestore,
              "Work (display connected) on screen 2: 1 of 1 windows, scaled from 1440,60 "
              "1920\u00d71020 to -1920,60 1920\u00d71020");
}

}  // namespace
}  // namespace kesta
