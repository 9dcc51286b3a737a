// Hot keys against a real X server, pressed through XTest as a keyboard would.

#include "platform/x11/x11_hot_keys.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>

#include "platform/x11/x11_test_desktop.h"

namespace platform::x11 {
namespace {

constexpr std::uint32_t kLeftArrow = 123;
constexpr std::uint32_t kF5 = 96;
constexpr std::uint32_t kControlOption = HotKeyModifier::control | HotKeyModifier::option;

class X11HotKeysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        desktop_ = testing::TestDesktop::start(testing::DesktopSetup{}, &why);
        ASSERT_TRUE(desktop_) << why;
        auto conn = Connection::open(desktop_->display());
        ASSERT_TRUE(conn) << conn.error();
        program_ = std::move(*conn);
    }

    void tap(const std::vector<std::uint32_t>& keysyms) {
        testing::pressKeys(desktop_->connection().raw(), keysyms);
    }

    // The ids of the hot keys the next key presses reaching the program are (0
    // for none), within `seconds`.
    std::vector<std::uint32_t> presses(const X11HotKeys& keys, size_t count, double seconds = 5) {
        std::vector<std::uint32_t> out;
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
        while (out.size() < count && clock::now() < deadline) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(program_->raw())) {
                if ((ev->response_type & 0x7F) == XCB_KEY_PRESS)
                    out.push_back(keys.match(*reinterpret_cast<xcb_key_press_event_t*>(ev))
                                      .value_or(EventHotKeyID{})
                                      .id);
                std::free(ev);
            }
            pollfd p{program_->fileDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return out;
    }

    std::unique_ptr<testing::TestDesktop> desktop_;
    std::unique_ptr<Connection> program_;
};

TEST_F(X11HotKeysTest, AShortcutReachesTheProgramWhateverTheLockKeys) {
    X11HotKeys keys(*program_);
    const EventHotKeyID leftHalf{fourCharCode("Kest"), 1};
    ASSERT_TRUE(keys.registerHotKey(kLeftArrow, kControlOption, leftHalf).hasValue());

    tap({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Left});
    auto first = presses(keys, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], leftHalf.id);

    // Num Lock, then Caps Lock on: the same shortcut still arrives.
    tap({XKB_KEY_Num_Lock});
    tap({XKB_KEY_Caps_Lock});
    tap({XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Left});
    auto locked = presses(keys, 1);
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_EQ(locked[0], leftHalf.id);
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsIsTakenAndFreedWhenItLetsGo) {
    auto other = Connection::open(desktop_->display());
    ASSERT_TRUE(other);
    auto holder = std::make_unique<X11HotKeys>(**other);
    ASSERT_TRUE(holder->registerHotKey(kLeftArrow, kControlOption, {1, 1}).hasValue());

    X11HotKeys keys(*program_);
    auto taken = keys.registerHotKey(kLeftArrow, kControlOption, {2, 2});
    ASSERT_FALSE(taken.hasValue());
    EXPECT_EQ(taken.error(), kEventHotKeyExistsErr);
    // Another modifier set is another combination.
    EXPECT_TRUE(
        keys.registerHotKey(kLeftArrow, kControlOption | HotKeyModifier::shift, {2, 3}).hasValue());
    // Our own second registration is refused the same way.
    auto twice = keys.registerHotKey(kLeftArrow, kControlOption | HotKeyModifier::shift, {2, 4});
    ASSERT_FALSE(twice.hasValue());
    EXPECT_EQ(twice.error(), kEventHotKeyExistsErr);

    holder.reset();
    // A round trip on the other connection: the server has taken its ungrabs.
    xcb_connection_t* oc = (*other)->raw();
    std::free(xcb_get_input_focus_reply(oc, xcb_get_input_focus(oc), nullptr));
    EXPECT_TRUE(keys.registerHotKey(kLeftArrow, kControlOption, {2, 2}).hasValue());
}

TEST_F(X11HotKeysTest, KeysAreMappedThroughTheirSymbolsAndUnknownCodesAreInvalid) {
    X11HotKeys keys(*program_);
    struct Case {
        std::uint32_t code;
        std::optional<std::uint32_t> keysym;
    };
    for (const Case& c : std::vector<Case>{{0, XKB_KEY_a},
                                           {kF5, XKB_KEY_F5},
                                           {kLeftArrow, XKB_KEY_Left},
                                           {49, XKB_KEY_space},
                                           {200, std::nullopt}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keysymForKeyCode(c.code), c.keysym);
    }
    auto invalid = keys.registerHotKey(200, kControlOption, {1, 9});
    ASSERT_FALSE(invalid.hasValue());
    EXPECT_EQ(invalid.error(), kEventHotKeyInvalidErr);

    auto f5 = keys.registerHotKey(kF5, 0, {1, 5});
    ASSERT_TRUE(f5.hasValue());
    tap({XKB_KEY_F5});
    auto pressed = presses(keys, 1);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], 5u);
    EXPECT_EQ(keys.unregisterHotKey(*f5), kNoErr);
    EXPECT_EQ(keys.unregisterHotKey(*f5), kEventHotKeyInvalidErr);
}

}  // namespace
}  // namespace platform::x11
