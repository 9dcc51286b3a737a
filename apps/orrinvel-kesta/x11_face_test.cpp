// The program's own windows on a real X11 desktop (Xvfb and openbox): its
// menu-bar item opens the panel below it, Escape closes the panel and ⌘, from
// it opens the settings window.

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/test_support.h"
#include "platform/x11/x11_test_desktop.h"
#include "platform/x11/x11_windows.h"

namespace {

using namespace platform;
using namespace platform::x11;

using Shown = x11::testing::ShownWindow;

// The program's windows on the screen now, of one window type.
std::vector<Shown> programWindows(Connection& c, const std::string& type) {
    return x11::testing::shownWindows(c, "orrinvel-kesta", type);
}

TEST(X11FaceTest, TheItemOpensThePanelBelowItAndThePanelsKeysWork) {
    VirtualClock::uninstall();
    std::string why;
    auto x =
        x11::testing::TestDesktop::start(x11::testing::DesktopSetup{1280, 900, {}, true}, &why);
    ASSERT_TRUE(x) << why;
    Connection& c = x->connection();
    x11::testing::ClientSetup setup;
    setup.title = "Notes";
    setup.geometry = {300, 200, 400, 300};
    auto notes = x->launch(setup);
    ASSERT_TRUE(notes);

    testing_support::TemporaryFolder home;
    // No session bus: a panel that hosts status items would take the item's own window,
    // which this test clicks.
    auto program = x->startProgram({.executable = KESTA_PROGRAM,
                                    .arguments = {"--desktop", "x11"},
                                    .home = home.path().string()});
    ASSERT_TRUE(program);

    // The menu-bar item: a dock window of ours at the top of the screen.
    ASSERT_TRUE(
        x->waitUntil([&] { return !programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").empty(); }, 30));
    const Shown item = programWindows(c, "_NET_WM_WINDOW_TYPE_DOCK").front();
    EXPECT_EQ(item.frame.y, 0);
    EXPECT_GT(item.frame.x, 1280 / 2);

    // Launching ends with the first-run welcome, which takes the focus; the client is
    // put in front again.
    auto titled = [&](const std::string& title) {
        for (xcb_window_t w : clientsInStackingOrder(c))
            if (auto client = readClient(c, w); client && client->title == title) return true;
        return false;
    };
    ASSERT_TRUE(x->waitUntil(
        [&] {
            auto active = activeClient(c);
            auto client = active ? readClient(c, *active) : std::nullopt;
            return client && client->title == "Welcome to Orrinvel Kesta";
        },
        30));
    auto front = [&] { return activeClient(c) == notes->window(); };
    auto openPanel = [&]() -> std::optional<Shown> {
        if (!front()) requestActivation(c, notes->window(), XCB_CURRENT_TIME);
        if (!x->waitUntil(front)) {
            ADD_FAILURE() << "the client is not in front";
            return std::nullopt;
        }
        // Over the item first, until its tooltip shows that the program saw the pointer
        // come (and not as a drag), then the click.
        x11::testing::movePointer(c.raw(), item.frame.x + item.frame.width / 2,
                                  item.frame.y + item.frame.height / 2);
        x->waitUntil(
            [&] { return !programWindows(c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU").empty(); });
        x11::testing::buttonDown(c.raw(), 1);
        x11::testing::buttonUp(c.raw(), 1);
        std::optional<Shown> panel;
        x->waitUntil([&] {
            for (const Shown& s : programWindows(c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"))
                if (s.frame.width > 200 && s.frame.height > 200) panel = s;
            return panel.has_value();
        });
        return panel;
    };
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // Below the item, and over it across: the item's middle is within the panel.
    EXPECT_GE(panel->frame.y, 0);
    EXPECT_LE(panel->frame.y, item.frame.bottom() + 40);
    const int middle = item.frame.x + item.frame.width / 2;
    EXPECT_TRUE(middle >= panel->frame.x && middle < panel->frame.right());

    // Escape closes the panel, which holds the keyboard while it shows.
    x11::testing::pressKeys(c.raw(), {XKB_KEY_Escape});
    EXPECT_TRUE(x->waitUntil([&] {
        for (const Shown& s : programWindows(c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"))
            if (s.window == panel->window) return false;
        return true;
    }));

    // ⌘, (Super and comma) from the panel opens the settings window, a managed client.
    panel = openPanel();
    ASSERT_TRUE(panel);
    x11::testing::pressKeys(c.raw(), {XKB_KEY_Super_L, XKB_KEY_comma});
    EXPECT_TRUE(x->waitUntil([&] { return titled("Orrinvel Kesta Settings"); }, 10));

    // Told to end, it ends.
    const ExitStatus status = program->waitOrTerminate(0, 10);
    EXPECT_EQ(status.kind, ExitStatus::Kind::exited);
}

}  // namespace
