#pragma once
// Global hot keys on an X display: each combination is a passive key grab on
// the root window, made once for every state of the lock modifiers (Caps Lock,
// Num Lock) so that a shortcut still works with them on. Key codes are the
// platform's layout-independent codes, turned into the display's key codes
// through their key symbols. ⌃ ⌥ ⇧ ⌘ are Control, Alt (Mod1), Shift and Super
// (Mod4). A combination another client already grabs is refused as taken.
// Main thread, like the connection.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/hot_keys.h"

namespace platform::x11 {

class Connection;

// The X key symbol of a platform key code; none for a code without one.
std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode);
// The X modifier mask of a platform hot-key modifier mask.
std::uint16_t modifierMaskFor(std::uint32_t hotKeyModifiers);

class X11HotKeys {
  public:
    explicit X11HotKeys(const Connection& connection);
    ~X11HotKeys();
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    // kEventHotKeyExistsErr when another client holds the combination (or this
    // one already registered it), kEventHotKeyInvalidErr when the key is not on
    // this keyboard.
    Expected<HotKeyRef, OSStatus> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                 EventHotKeyID id);
    OSStatus unregisterHotKey(HotKeyRef ref);
    // The id of the hot key a key press on the root window is, if any.
    std::optional<EventHotKeyID> match(const xcb_key_press_event_t& press) const;
    // Grabs again after the keyboard mapping changed (MappingNotify).
    void keyboardMappingChanged();
    // The lock-modifier masks every grab is made under (Caps Lock, Num Lock, both, none).
    std::vector<std::uint16_t> lockVariants() const;

  private:
    struct Grab {
        HotKeyRef ref;
        std::uint32_t keyCode = 0, modifiers = 0;
        EventHotKeyID id;
        xcb_keycode_t xKey = 0;
        std::uint16_t xMods = 0;
    };
    std::optional<xcb_keycode_t> xKeyCodeFor(std::uint32_t keysym) const;
    bool grab(xcb_keycode_t key, std::uint16_t mods);
    void ungrab(xcb_keycode_t key, std::uint16_t mods);
    void loadKeymap();

    const Connection& connection_;
    // The core keyboard mapping: perKeyCode_ symbols for each key from minKeyCode_.
    std::vector<std::uint32_t> keysyms_;
    int perKeyCode_ = 0;
    int minKeyCode_ = 8;
    std::uint16_t numLockMask_ = 0;
    std::vector<Grab> grabs_;
    std::uint64_t nextRef_ = 1;
};

}  // namespace platform::x11
