// The Todo pass on the simulated desktop with the real engine: the Todo app's window into
// the strip, the others out of it, and the room given back when Todo mode goes off.
#include "layouts/keepers/todo_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/snap_engine_test_support.h"
#include "geometry/todo_command.h"

namespace kesta {
namespace {

using platform::Rect;

class TodoTest : public testing_support::SnapEngineTest {
  public:
    // Tasks is the Todo app, with a 400-point strip on the right of the main screen
    // (bottom-left 1040…1440 × 0…875).
    void SetUp() override {
        SnapEngineTest::SetUp();
        addSideScreen();
        preferences->setTodoApp("com.example.Tasks");
        preferences->setTodoStrip(TodoStrip::Side::right, 400);
        preferences->setTodoOn(true);
    }

    void pass() {
        engine->todo(TodoCommand::reflowTodo);
        glide();
    }

    std::vector<KestaSnapEngine::MoveRecord> movesTitled(const std::string& title) const {
        std::vector<KestaSnapEngine::MoveRecord> found;
        for (const auto& m : engine->moves())
            if (m.title == title) found.push_back(m);
        return found;
    }

    static constexpr Rect kStrip{1040, 25, 400, 875};  // top-left coordinates
};

TEST_F(TodoTest, APassKeepsTheTodoWindowInTheStripAndMovesOthersOut) {
    startEngine();
    const auto tasks = launchApp("Tasks", {100, 100, 500, 600});
    const auto halfIn = launchApp("Notes", {900, 100, 300, 500});
    const Rect wide{0, 150, 1300, 400};
    const auto wider = addWindow(halfIn.pid, wide);
    const auto mail = launchApp("Mail", {1600, 100, 800, 600});  // on the side screen
    const std::size_t mark = logTexts().size();
    pass();

    EXPECT_EQ(boundsOf(tasks.window), kStrip);
    EXPECT_EQ(boundsOf(halfIn.window), (Rect{740, 100, 300, 500}));  // shifted by its overlap
    EXPECT_EQ(boundsOf(wider), (Rect{0, 150, 1040, 400}));           // cut at the strip's edge
    EXPECT_EQ(boundsOf(mail.window), (Rect{1600, 100, 800, 600}));
    const std::string fit =
        std::to_string(tasks.window) + " to 1040,25 400\u00d7875, 3 apps asked about their windows";
    EXPECT_EQ(todoKeeper().lastFit, fit);
    bool fitLogged = false;
    for (const auto& line : logSince(mark)) fitLogged = fitLogged || line == "todo: fit " + fit;
    EXPECT_TRUE(fitLogged);
    EXPECT_EQ(movesTitled("Todo strip").size(), 1u);
    EXPECT_EQ(movesTitled("Out of the Todo strip").size(), 2u);
    ASSERT_TRUE(todoKeeper().window);
    EXPECT_EQ(todoKeeper().window->windowID, tasks.window);

    // Everything in place: the Todo window is already there and nothing moves again.
    const std::size_t again = logTexts().size();
    pass();
    const auto lines = logSince(again);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Todo strip: " + std::to_string(tasks.window) + " is already there"),
              lines.end());
    EXPECT_EQ(movesTitled("Todo strip").size(), 1u);
    EXPECT_EQ(movesTitled("Out of the Todo strip").size(), 2u);
}

TEST_F(TodoTest, TheRememberedWindowIsKeptAndIgnoredAppsStayInTheStrip) {
    startEngine();
    const auto tasks = launchApp("Tasks", {100, 100, 500, 600});
    const auto second = addWindow(tasks.pid, {150, 120, 500, 600});
    const auto ignored = launchApp("Music", {1100, 100, 300, 300});
    preferences->setIgnored("com.example.Music", true);
    todoKeeper().window = WindowKey{tasks.pid, tasks.window};  // the one behind
    pass();
    EXPECT_EQ(boundsOf(tasks.window), kStrip);
    EXPECT_EQ(boundsOf(second), (Rect{150, 120, 500, 600}));
    EXPECT_EQ(boundsOf(ignored.window), (Rect{1100, 100, 300, 300}));

    // The remembered window closed: the first standard window of the scan is taken.
    desktop->closeWindow(tasks.window);
    pass();
    EXPECT_EQ(todoKeeper().window->windowID, second);
    EXPECT_EQ(boundsOf(second), kStrip);
}

TEST_F(TodoTest, PassesThatCannotRunSayWhy) {
    startEngine();
    engine->todo(TodoCommand::reflowTodo);
    glide();
    EXPECT_EQ(todoKeeper().lastFit, "no Todo app this build may move");
    EXPECT_EQ(logTexts().back(),
              "todo: com.example.Tasks isn't running, or isn't one this build may move");

    const auto tasks = launchApp("Tasks", {100, 100, 500, 600},
                                 [](platform::sim::SimWindow& w) { w.subrole = "AXDialog"; });
    pass();
    EXPECT_EQ(todoKeeper().lastFit, "the Todo app has no window to keep");
    EXPECT_EQ(logTexts().back(), "todo: Tasks has no standard window");
    EXPECT_EQ(boundsOf(tasks.window), (Rect{100, 100, 500, 600}));
}

// Paused between the Todo app's answer and the others': nothing moves and nothing is
// "already there", but the others are still asked and the fit is still logged.
TEST_F(TodoTest, APauseBetweenTheTwoHopsMovesNothing) {
    startEngine();
    const auto tasks = launchApp("Tasks", {100, 100, 500, 600});
    const auto notes = launchApp("Notes", {900, 100, 300, 500});
    desktop->updateApp(tasks.pid, [](platform::sim::SimApp& a) { a.hung = true; });
    engine->todo(TodoCommand::reflowTodo);
    desktop->waitUntilMessagesWait(1);
    collectConnections();
    engine->setActive(false, KestaPause::locked);
    const std::size_t mark = logTexts().size();
    desktop->updateApp(tasks.pid, [](platform::sim::SimApp& a) { a.hung = false; });
    glide();

    EXPECT_EQ(boundsOf(tasks.window), (Rect{100, 100, 500, 600}));
    EXPECT_EQ(boundsOf(notes.window), (Rect{900, 100, 300, 500}));
    EXPECT_TRUE(engine->moves().empty());
    const auto lines = logSince(mark);
    for (const auto& line : lines) EXPECT_EQ(line.find("is already there"), std::string::npos);
    EXPECT_EQ(lines.back(), "todo: fit " + std::to_string(tasks.window) +
                                " to 1040,25 400\u00d7875, 2 apps asked about their windows");
}

// With Todo mode off the strip is no longer kept free: snaps use the whole screen again.
TEST_F(TodoTest, SwitchingTodoOffGivesTheRoomBack) {
    startEngine();
    launchApp("Tasks", {100, 100, 500, 600});
    const auto notes = launchApp("Notes", {200, 100, 600, 500});
    pass();
    engine->perform(WindowAction::maximize);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{0, 25, 1040, 875}));

    preferences->setTodoOn(false);
    engine->preferencesChanged(KestaPreferenceChange::todo, *preferences);
    glide();
    engine->perform(WindowAction::maximize);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{0, 25, 1440, 875}));
    EXPECT_FALSE(engine->report().todoScreen);
}

}  // namespace
}  // namespace kesta
