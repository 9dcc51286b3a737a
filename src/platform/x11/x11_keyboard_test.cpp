// The platform key codes of X key symbols.

#include "platform/x11/x11_keyboard.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/events.h"
#include "platform/x11/x11_hot_keys.h"

namespace platform::x11 {
namespace {

TEST(X11KeyboardTest, KeySymbolsGiveThePlatformsKeyCodesInEitherCase) {
    struct Case {
        std::uint32_t keysym;
        std::optional<std::uint16_t> keyCode;
    };
    const Case cases[] = {
        {XKB_KEY_a, 0},        {XKB_KEY_A, 0},
        {XKB_KEY_w, 13},       {XKB_KEY_W, 13},
        {XKB_KEY_comma, 43},   {XKB_KEY_Escape, 53},
        {XKB_KEY_Return, 36},  {XKB_KEY_Left, 123},
        {XKB_KEY_Super_L, 55}, {XKB_KEY_eacute, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(keyCodeForKeysym(c.keysym), c.keyCode);
        // Both ways agree.
        if (c.keyCode) {
            EXPECT_EQ(keysymForKeyCode(*c.keyCode), xkb_keysym_to_lower(c.keysym));
        }
    }
}

TEST(X11KeyboardTest, CoreModifiersAreThePlatformsWithSuperAsCommand) {
    struct Case {
        std::uint16_t mask;
        std::uint64_t flags;
    };
    const Case cases[] = {
        {0, 0},
        {XCB_MOD_MASK_SHIFT, EventModifierFlags::shift},
        {XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
         EventModifierFlags::control | EventModifierFlags::option},
        {XCB_MOD_MASK_4, EventModifierFlags::command},
        {XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2, EventModifierFlags::capsLock},  // Num Lock is none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(eventFlagsOfModifiers(c.mask), c.flags);
    }
}

}  // namespace
}  // namespace platform::x11
