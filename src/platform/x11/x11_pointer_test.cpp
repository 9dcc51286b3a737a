// The pointer read from raw XInput 2 events, moved and pressed through XTest.

#include "platform/x11/x11_pointer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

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

// A raw XInput event as the connection hands it over: the header, then the mask of
// the valuators it carries and their values.
std::vector<std::uint32_t> rawEvent(std::uint8_t opcode, std::uint16_t type, std::uint32_t detail,
                                    std::uint16_t source, std::uint32_t flags,
                                    const std::vector<std::pair<int, double>>& valuators) {
    xcb_input_raw_button_press_event_t head{};
    head.response_type = XCB_GE_GENERIC;
    head.extension = opcode;
    head.event_type = type;
    head.deviceid = 2;
    head.sourceid = source;
    head.detail = detail;
    head.flags = flags;
    head.valuators_len = 1;
    std::vector<std::uint32_t> out(sizeof head / 4 + 1 + 2 * valuators.size());
    std::memcpy(out.data(), &head, sizeof head);
    std::uint32_t& mask = out[sizeof head / 4];
    size_t at = sizeof head / 4 + 1;
    for (const auto& [number, value] : valuators) {
        mask |= 1u << number;
        const double whole = std::floor(value);
        xcb_input_fp3232_t v{static_cast<std::int32_t>(whole),
                             static_cast<std::uint32_t>((value - whole) * 4294967296.0)};
        std::memcpy(&out[at], &v, sizeof v);
        at += 2;
    }
    return out;
}

TEST(X11PointerTest, ASmoothScrollIsItsValuatorsChangeAndTheWheelPressesMadeOfItAreLeftOut) {
    std::string why;
    auto desktop = testing::TestDesktop::start(testing::DesktopSetup{}, &why);
    ASSERT_TRUE(desktop) << why;
    auto conn = Connection::open(desktop->display());
    ASSERT_TRUE(conn);
    auto pointer = X11Pointer::create(**conn);
    ASSERT_TRUE(pointer);
    const std::uint8_t opcode = xcb_get_extension_data((*conn)->raw(), &xcb_input_id)->major_opcode;
    // A touchpad's valuators as libinput gives them: 2 across and 3 down, 15 a line.
    constexpr std::uint16_t kPad = 9, kMouse = 11;
    pointer->setScrollAxes(kPad, {{2, false, 15}, {3, true, 15}});
    constexpr std::uint32_t kEmulated = XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED;
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t detail;
        std::uint16_t source;
        std::uint32_t flags;
        std::vector<std::pair<int, double>> valuators;
        std::optional<PointerEvent::Kind> kind;
        double scrollX = 0, scrollY = 0;
        int button = 0;
    };
    const Case cases[] = {
        {"two lines down", XCB_INPUT_RAW_MOTION, 0, kPad, 0, {{3, 30}},
         PointerEvent::Kind::scrolled, 0, -2},
        {"a part of a line up and across, with a move", XCB_INPUT_RAW_MOTION, 0, kPad, 0,
         {{0, 4}, {2, -7.5}, {3, -3.75}}, PointerEvent::Kind::scrolled, 0.5, 0.25},
        {"a move of the touchpad's pointer", XCB_INPUT_RAW_MOTION, 0, kPad, 0, {{0, 3}, {1, -2}},
         PointerEvent::Kind::moved},
        {"a device without scroll valuators moves", XCB_INPUT_RAW_MOTION, 0, kMouse, 0, {{3, 30}},
         PointerEvent::Kind::moved},
        {"the wheel press made of a smooth scroll", XCB_INPUT_RAW_BUTTON_PRESS, 5, kPad, kEmulated,
         {}, std::nullopt},
        {"and its release", XCB_INPUT_RAW_BUTTON_RELEASE, 5, kPad, kEmulated, {}, std::nullopt},
        {"a real wheel's notch", XCB_INPUT_RAW_BUTTON_PRESS, 4, kMouse, 0, {},
         PointerEvent::Kind::buttonDown, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = rawEvent(opcode, c.type, c.detail, c.source, c.flags, c.valuators);
        const auto got =
            pointer->translate(*reinterpret_cast<const xcb_generic_event_t*>(bytes.data()));
        ASSERT_EQ(got.has_value(), c.kind.has_value());
        if (!got) continue;
        EXPECT_EQ(got->kind, *c.kind);
        EXPECT_DOUBLE_EQ(got->scrollX, c.scrollX);
        EXPECT_DOUBLE_EQ(got->scrollY, c.scrollY);
        EXPECT_EQ(got->button, c.button);
    }
    // The buttons held are the real ones: the made-up presses left none down.
    auto release = rawEvent(opcode, XCB_INPUT_RAW_BUTTON_RELEASE, 4, kMouse, 0, {});
    auto up = pointer->translate(*reinterpret_cast<const xcb_generic_event_t*>(release.data()));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->state.buttons, 0);
}

}  // namespace
}  // namespace platform::x11
