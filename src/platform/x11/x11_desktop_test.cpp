// The back-end against a real X server and window manager: Xvfb split into two
// monitors, openbox managing real client windows.

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/x11/x11_test_desktop.h"
#include "platform/x11/x11_windows.h"

namespace platform::x11 {

std::ostream& operator<<(std::ostream& os, const PixelRect& r);

namespace {

using testing::ClientSetup;
using testing::DesktopSetup;
using testing::TestDesktop;

class X11DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DesktopSetup setup;
        setup.monitors = {{"LEFT", {0, 0, 1280, 900}, false},
                          {"RIGHT", {1280, 0, 1280, 900}, true}};
        std::string why;
        desktop_ = TestDesktop::start(setup, &why);
        ASSERT_TRUE(desktop_) << why;
    }

    Connection& conn() { return desktop_->connection(); }
    X11Client client(xcb_window_t w) {
        auto c = readClient(conn(), w);
        EXPECT_TRUE(c.has_value());
        return c.value_or(X11Client{});
    }
    bool framesTo(xcb_window_t w, const PixelRect& target) {
        return desktop_->waitUntil([&] {
            auto c = readClient(conn(), w);
            return c && c->frame() == target;
        });
    }

    std::unique_ptr<TestDesktop> desktop_;
};

TEST_F(X11DesktopTest, MonitorsComePrimaryFirstAndADockTakesRoomFromItsOwnMonitorOnly) {
    ClientSetup dock;
    dock.title = "panel";
    dock.geometry = {0, 0, 1280, 30};
    dock.dockTop = 30;
    dock.dockFrom = 0;
    dock.dockTo = 1279;
    auto panel = desktop_->launch(dock);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(desktop_->waitUntil([&] {
        auto m = readMonitors(conn());
        return m.size() == 2 && m[1].visibleFrame.y == 30;
    })) << "the dock's strut was never seen";

    auto monitors = readMonitors(conn());
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].connector, "RIGHT");
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].frame, (PixelRect{1280, 0, 1280, 900}));
    EXPECT_EQ(monitors[0].visibleFrame, (PixelRect{1280, 0, 1280, 900}));
    EXPECT_EQ(monitors[1].connector, "LEFT");
    EXPECT_EQ(monitors[1].visibleFrame, (PixelRect{0, 30, 1280, 870}));
    EXPECT_NE(monitors[0].uuid, monitors[1].uuid);
    EXPECT_EQ(monitors[0].uuid, readMonitors(conn())[0].uuid) << "a monitor's id is stable";
}

TEST_F(X11DesktopTest, EachMonitorRefreshesAtTheModeOfTheScreenUnderIt) {
    // Xvfb's own mode has no timings: the usual rate stands in for it.
    for (const X11Monitor& m : readMonitors(conn())) EXPECT_EQ(m.refreshRate, 60) << m.connector;
    ASSERT_TRUE(desktop_->setRefreshRate(30));
    ASSERT_TRUE(desktop_->waitUntil([&] {
        auto m = readMonitors(conn());
        return m.size() == 2 && m[0].refreshRate != 60 && m[1].refreshRate != 60;
    }));
    // The monitor with no output of its own takes the rate of the one it lies on.
    for (const X11Monitor& m : readMonitors(conn()))
        EXPECT_NEAR(m.refreshRate, 30, 0.01) << m.connector;
}

TEST_F(X11DesktopTest, AClientIsReadWithItsDecorationsAndLandsExactlyOnTheFrameAsked) {
    ClientSetup setup;
    setup.title = "Notes — draft";
    setup.className = "KestaNotes";
    auto notes = desktop_->launch(setup);
    ASSERT_TRUE(notes);
    X11Client c = client(notes->window());
    EXPECT_EQ(c.title, "Notes — draft");
    EXPECT_EQ(c.className, "KestaNotes");
    EXPECT_EQ(c.instance, "kestaNotes");
    EXPECT_EQ(c.pid, notes->pid());
    EXPECT_TRUE(c.resizable());
    EXPECT_GT(c.decorations.top, 0) << "openbox draws a title bar";
    EXPECT_EQ(c.frame().width, c.client.width + c.decorations.left + c.decorations.right);

    const std::vector<xcb_window_t> stack = clientsInStackingOrder(conn());
    EXPECT_NE(std::find(stack.begin(), stack.end(), notes->window()), stack.end());

    // The left half of the primary monitor, decorations included.
    const PixelRect leftHalf{1280, 0, 640, 900};
    requestFrame(conn(), c, leftHalf);
    EXPECT_TRUE(framesTo(notes->window(), leftHalf)) << client(notes->window()).frame();
    // Then to the other monitor's right half.
    const PixelRect otherRight{640, 0, 640, 900};
    requestFrame(conn(), client(notes->window()), otherRight);
    EXPECT_TRUE(framesTo(notes->window(), otherRight)) << client(notes->window()).frame();
}

TEST_F(X11DesktopTest, AMaximisedClientIsRestoredBeforeItMoves) {
    auto w = desktop_->launch(ClientSetup{});
    ASSERT_TRUE(w);
    const Extents restoredDecorations = client(w->window()).decorations;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w->window();
    ev.type = conn().atoms()._NET_WM_STATE;
    ev.data.data32[0] = 1;  // add
    ev.data.data32[1] = conn().atoms()._NET_WM_STATE_MAXIMIZED_VERT;
    ev.data.data32[2] = conn().atoms()._NET_WM_STATE_MAXIMIZED_HORZ;
    ev.data.data32[3] = 2;
    xcb_send_event(conn().raw(), 0, conn().root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    ASSERT_TRUE(desktop_->waitUntil([&] {
        auto c = readClient(conn(), w->window());
        return c && c->state.maximizedHorizontally && c->state.maximizedVertically;
    }));
    const PixelRect quarter{1280, 450, 640, 450};
    requestFrame(conn(), client(w->window()), quarter);
    // The window manager may restore the old size after the move, and a
    // maximised window's decorations differ: once the state and the decorations
    // show the window restored, the frame is asked again.
    ASSERT_TRUE(desktop_->waitUntil([&] {
        auto c = readClient(conn(), w->window());
        return c && !c->state.maximizedHorizontally && !c->state.maximizedVertically &&
               c->decorations == restoredDecorations;
    }));
    requestFrame(conn(), client(w->window()), quarter);
    EXPECT_TRUE(framesTo(w->window(), quarter)) << client(w->window()).frame();
}

TEST_F(X11DesktopTest, SizeLimitsAreTheClientsAndTheFrameGivenIsWhatIsRead) {
    ClientSetup minimum;
    minimum.minWidth = 700;
    minimum.minHeight = 500;
    minimum.geometry = {100, 100, 800, 600};
    auto big = desktop_->launch(minimum);
    ClientSetup fixed;
    fixed.dialog = true;
    fixed.geometry = {200, 200, 320, 200};
    fixed.minWidth = fixed.maxWidth = 320;
    fixed.minHeight = fixed.maxHeight = 200;
    auto dialog = desktop_->launch(fixed);
    ASSERT_TRUE(big && dialog);

    X11Client b = client(big->window());
    EXPECT_EQ(b.hints.minWidth, 700);
    EXPECT_TRUE(b.resizable());
    X11Client d = client(dialog->window());
    EXPECT_EQ(d.kind, WindowKind::dialog);
    EXPECT_FALSE(d.resizable());

    // Asked for less than its minimum, the client keeps its minimum size.
    const PixelRect small{1280, 0, 400, 300};
    requestFrame(conn(), b, small);
    ASSERT_TRUE(desktop_->waitUntil([&] {
        auto c = readClient(conn(), big->window());
        return c && c->frame().x == 1280 && c->frame().y == 0 && c->client.width != 800;
    })) << client(big->window()).frame();
    EXPECT_EQ(client(big->window()).client.width, 700);
    EXPECT_EQ(client(big->window()).client.height, 500);
}

TEST_F(X11DesktopTest, AClientThatInsistsOnItsSizeKeepsThePlaceAsked) {
    // It asks for its own size back after each resize, without a place: the window
    // manager reads that request through the client's gravity, which a move asked in
    // another gravity would shift by the decorations.
    ClientSetup setup;
    setup.geometry = {200, 200, 500, 300};
    setup.snapBack = true;
    auto fixed = desktop_->launch(setup);
    ASSERT_TRUE(fixed);
    const PixelRect asked{1280, 0, 640, 900};
    const PixelRect kept{1280, 0, 502, 325};  // its own size and openbox's decorations
    requestFrame(conn(), client(fixed->window()), asked);
    // Where it settles: the same frame for a while.
    PixelRect last = client(fixed->window()).frame();
    for (int quiet = 0, checks = 0; quiet < 3 && checks < 50; ++checks) {
        desktop_->waitUntil([] { return false; }, 0.1);
        const PixelRect now = client(fixed->window()).frame();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    EXPECT_EQ(last, kept);
}

TEST(X11RequestedOriginTest, ThePlaceAskedIsTheGravitysReferencePointOnTheFrame) {
    // openbox's default decorations, and GTK's shadow margin on a client without them.
    const Extents openbox{1, 1, 20, 5};
    const Extents gtkShadow{26, 26, 23, 29};
    struct Case {
        const char* what;
        int gravity;
        Extents decorations, shadow;
        std::pair<int, int> origin;
    };
    const PixelRect frame{100, 50, 402, 325};
    const Case cases[] = {
        {"north-west: the frame's corner", 1, openbox, {}, {100, 50}},
        {"static: the client's own corner", 10, openbox, {}, {101, 70}},
        {"north: the top edge's middle", 2, openbox, {}, {101, 50}},
        {"north-east: the top right corner", 3, openbox, {}, {102, 50}},
        {"centre", 5, openbox, {}, {101, 62}},
        {"south-east", 9, openbox, {}, {102, 75}},
        {"south-west", 7, openbox, {}, {100, 75}},
        {"not a gravity: north-west", 0, openbox, {}, {100, 50}},
        {"a shadow margin: the client window's corner, outside the frame seen",
         1,
         {},
         gtkShadow,
         {74, 27}},
        {"a shadow margin, static", 10, {}, gtkShadow, {74, 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        X11Client client;
        client.hints.gravity = c.gravity;
        client.decorations = c.decorations;
        client.shadowMargin = c.shadow;
        EXPECT_EQ(requestedOrigin(client, frame), c.origin);
    }
}

TEST_F(X11DesktopTest, AClientWithoutAPidPropertyIsNamedByTheServer) {
    ClientSetup setup;
    setup.withoutPid = true;
    auto w = desktop_->launch(setup);
    ASSERT_TRUE(w);
    EXPECT_EQ(client(w->window()).pid, w->pid());
}

TEST_F(X11DesktopTest, TheServerGoingAwayBreaksTheConnectionInsteadOfHangingIt) {
    desktop_->killServer();
    EXPECT_FALSE(desktop_->waitUntil([] { return false; }, 2));
    EXPECT_TRUE(conn().broken());
    EXPECT_TRUE(readMonitors(conn()).size() <= 1);
    EXPECT_FALSE(readClient(conn(), 1).has_value());
}

}  // namespace
}  // namespace platform::x11
