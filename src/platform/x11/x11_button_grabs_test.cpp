// Button grabs on the root window against Xvfb, openbox and a client that tells
// which presses it is given: a press made with a modifier comes here first and
// is kept from the client or given on to it; a plain press goes straight to it.

#include "platform/x11/x11_button_grabs.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/clock.h"
#include "platform/x11/x11_test_desktop.h"

namespace platform::x11 {
namespace {

// Counts "button N" lines.
int pressesIn(const std::string& output, int button) {
    const std::string line = "button " + std::to_string(button) + "\n";
    int n = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        ++n;
    return n;
}

TEST(X11ButtonGrabsTest, AModifiedPressIsKeptOrGivenOnAndAPlainOneIsNotGrabbed) {
    VirtualClock::uninstall();
    std::string why;
    auto x = testing::TestDesktop::start(testing::DesktopSetup{1280, 900, {}, true}, &why);
    ASSERT_TRUE(x) << why;
    testing::ClientSetup setup;
    setup.geometry = {200, 200, 400, 300};
    auto client = x->launch(setup);
    ASSERT_TRUE(client);
    auto own = Connection::open(x->display());
    ASSERT_TRUE(own);
    Connection& conn = **own;
    X11ButtonGrabs grabs(conn, {0, XCB_MOD_MASK_LOCK});
    grabs.setOn(true);
    ASSERT_TRUE(grabs.isOn());
    EXPECT_EQ(X11ButtonGrabs::modifierMixes().size(), 15u);

    xcb_connection_t* input = x->connection().raw();
    struct Case {
        const char* what;
        std::vector<std::uint32_t> held;
        int button;
        bool keep;
        bool grabbed;
    };
    const Case cases[] = {
        {"control, kept", {XKB_KEY_Control_L}, 1, true, true},
        {"control, given on", {XKB_KEY_Control_L}, 1, false, true},
        {"shift and super on the right button, kept",
         {XKB_KEY_Shift_L, XKB_KEY_Super_L},
         3,
         true,
         true},
        {"control with caps lock on, kept", {XKB_KEY_Caps_Lock, XKB_KEY_Control_L}, 1, true, true},
        {"no modifier: never grabbed", {}, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool caps = !c.held.empty() && c.held.front() == XKB_KEY_Caps_Lock;
        if (caps) testing::pressKeys(input, {XKB_KEY_Caps_Lock});
        for (std::uint32_t k : c.held)
            if (k != XKB_KEY_Caps_Lock) testing::keyDown(input, k);
        testing::movePointer(input, 400, 350);
        testing::buttonDown(input, c.button);
        std::optional<xcb_button_press_event_t> frozen;
        const bool came = x->waitUntil(
            [&] {
                while (xcb_generic_event_t* ev = xcb_poll_for_event(conn.raw())) {
                    if ((ev->response_type & 0x7F) == XCB_BUTTON_PRESS)
                        frozen = *reinterpret_cast<xcb_button_press_event_t*>(ev);
                    std::free(ev);
                }
                return frozen.has_value();
            },
            c.grabbed ? 5 : 0.3);
        EXPECT_EQ(came, c.grabbed);
        if (frozen) {
            EXPECT_EQ(frozen->detail, c.button);
            EXPECT_TRUE(grabs.grabs(frozen->detail, frozen->state));
            grabs.answer(frozen->time, c.keep);
        }
        testing::buttonUp(input, c.button);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it)
            if (*it != XKB_KEY_Caps_Lock) testing::keyUp(input, *it);
        if (caps) testing::pressKeys(input, {XKB_KEY_Caps_Lock});
        // A plain press after it: once the client has that one, it has had the first.
        testing::buttonDown(input, 2);
        testing::buttonUp(input, 2);
        std::string seen;
        ASSERT_TRUE(x->waitUntil([&] {
            seen += client->output();
            return pressesIn(seen, 2) > 0;
        })) << seen;
        EXPECT_EQ(pressesIn(seen, c.button), c.keep ? 0 : 1) << seen;
    }

    // Off: nothing is grabbed.
    grabs.setOn(false);
    EXPECT_FALSE(grabs.grabs(1, XCB_MOD_MASK_CONTROL));
}

}  // namespace
}  // namespace platform::x11
