// The pointer read from raw XInput 2 events, moved and pressed through XTest.

#include "platform/x11/x11_pointer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xtest.h>

#include <chrono>

#include "platform/x11/x11_test_desktop.h"

namespace platform::x11 {
namespace {

TEST(X11PointerTest, MovesAndButtonsAnywhereOnTheDisplayArriveWithThePointersPlace) {
    std::string why;
    auto desktop = testing::TestDesktop::start(testing::DesktopSetup{}, &why);
    ASSERT_TRUE(desktop) << why;
    // A client window under the pointer that takes presses (and so holds the pointer
    // from press to release): its presses and the moves between still reach us.
    auto window = desktop->launch(testing::ClientSetup{});
    ASSERT_TRUE(window);
    auto conn = Connection::open(desktop->display());
    ASSERT_TRUE(conn);
    auto pointer = X11Pointer::create(**conn);
    ASSERT_TRUE(pointer);

    xcb_connection_t* input = desktop->connection().raw();
    xcb_test_fake_input(input, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, desktop->connection().root(),
                        300, 250, 0);
    xcb_test_fake_input(input, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(input, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, desktop->connection().root(),
                        20, 400, 0);
    xcb_test_fake_input(input, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(input);

    std::vector<PointerEvent> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto released = [&] {
        for (const PointerEvent& e : seen)
            if (e.kind == PointerEvent::Kind::buttonUp) return true;
        return false;
    };
    while (!released() && std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event((*conn)->raw())) {
            if (auto e = pointer->translate(*ev)) seen.push_back(*e);
            std::free(ev);
        }
        pollfd p{(*conn)->fileDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    ASSERT_TRUE(released());
    auto down = std::find_if(seen.begin(), seen.end(), [](const PointerEvent& e) {
        return e.kind == PointerEvent::Kind::buttonDown;
    });
    ASSERT_NE(down, seen.end());
    EXPECT_EQ(down->button, 1);
    // The move between press and release is a drag, however late it is read.
    auto up = std::find_if(down, seen.end(), [](const PointerEvent& e) {
        return e.kind == PointerEvent::Kind::buttonUp;
    });
    EXPECT_TRUE(std::any_of(down, up, [](const PointerEvent& e) {
        return e.kind == PointerEvent::Kind::moved && e.state.buttons == 1;
    }));
    EXPECT_EQ(up->state.buttons, 0);
    auto now = pointer->query();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->x, 20);
    EXPECT_EQ(now->y, 400);
    EXPECT_EQ(now->buttons, 0);
}

}  // namespace
}  // namespace platform::x11
