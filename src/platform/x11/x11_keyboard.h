#pragma once
// Key presses on this program's own X windows as the platform's key events: the
// key symbol and the text typed come from the keyboard's real layout (xkbcommon),
// the key code is the platform's layout-independent one (the key's unshifted
// symbol on a US keyboard), and the modifiers are the core ones (Super is ⌘).
// Owned by the X11 desktop and used on its event thread only.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::x11 {

class Connection;

// The platform key code of an X key symbol (letters in either case); none for a
// symbol no key of the platform's keyboard carries.
std::optional<std::uint16_t> keyCodeForKeysym(std::uint32_t keysym);

struct KeyInput {
    std::uint32_t keysym = 0;
    std::uint16_t keyCode = 0;          // the platform's; 0 when it has none
    std::string text;                   // what the press types, "" for none
    std::string textIgnoringModifiers;  // what the key types unshifted
    std::uint64_t modifierFlags = 0;    // the platform's event flags
    bool modifier = false;              // a modifier key itself (Shift, Super, …)
    bool operator==(const KeyInput&) const = default;
};

// The platform event flags of a core modifier mask.
std::uint64_t eventFlagsOfModifiers(std::uint16_t mask);

class X11Keyboard {
  public:
    // None when no keymap can be made for the server's keyboard.
    static std::unique_ptr<X11Keyboard> create(const Connection& connection);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    // The key press `press` is on the keyboard as it is now.
    KeyInput translate(const xcb_key_press_event_t& press);
    // Reads the layout again (the mapping or the keyboard changed).
    void reload();

  private:
    struct Impl;
    explicit X11Keyboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
