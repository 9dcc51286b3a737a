#pragma once
// The pointer across the whole X display: XInput 2 raw events on the root
// window (they arrive even while another client holds the pointer, as during a
// title-bar drag), turned into plain values with the pointer's place and the
// modifiers held. One thread translates (the desktop's event thread).

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::x11 {

class Connection;

struct PointerState {
    int x = 0, y = 0;             // root coordinates
    std::uint16_t modifiers = 0;  // the core modifier mask (Shift, Control, Mod1, Mod4, …)
    std::uint16_t buttons = 0;    // bit 0: button 1 … bit 4: button 5
    bool operator==(const PointerState&) const = default;
};

struct PointerEvent {
    enum class Kind { moved, buttonDown, buttonUp, scrolled };
    Kind kind = Kind::moved;
    int button = 0;  // for buttonDown and buttonUp
    // For scrolled: lines, positive up and left as the wheel's buttons 4 and 6 give
    // them, fractions of a line from a smooth scroll.
    double scrollX = 0, scrollY = 0;
    PointerState state;
    bool operator==(const PointerEvent&) const = default;
};

// A device's smooth-scroll valuator: its number and how much of it is one line.
struct ScrollAxis {
    int number = 0;
    bool vertical = true;
    double increment = 1;
};

class X11Pointer {
  public:
    // None when the server has no XInput 2.
    static std::unique_ptr<X11Pointer> create(const Connection& connection);

    // The pointer event `event` is, if it is one of the raw events selected here
    // (raw key events only keep the modifiers up to date). The buttons and the
    // modifier keys held are counted from the raw events themselves, in their
    // order: the server's state, asked after the fact, may already be past a quick
    // release. The place is the pointer's latest.
    std::optional<PointerEvent> translate(const xcb_generic_event_t& event);
    // Where the pointer is now, and what is held.
    std::optional<PointerState> query() const;
    // Reads which keys are Shift, Control, Alt and Super again (MappingNotify).
    void keyboardMappingChanged();
    // The buttons held, as told by an event that came instead of a raw one.
    void setButtons(std::uint16_t buttons) { buttons_ = buttons; }
    // The smooth-scroll valuators of each input device (read from the server at the
    // start); a wheel press the server makes up from them is left out, their change
    // is the scroll.
    void setScrollAxes(int device, std::vector<ScrollAxis> axes);
    void readScrollAxes();

  private:
    X11Pointer(const Connection& connection, std::uint8_t opcode)
        : connection_(connection), opcode_(opcode) {}
    std::uint16_t modifiersHeld() const;

    const Connection& connection_;
    std::uint8_t opcode_;
    std::uint16_t buttons_ = 0;              // down now
    std::vector<std::uint8_t> keysDown_;     // modifier keys down now
    std::uint16_t modifierOfKey_[256] = {};  // Shift, Control, Mod1 or Mod4 per key code
    std::uint16_t startModifiers_ = 0;       // held before the first key event
    bool keyEventSeen_ = false;
    std::map<int, std::vector<ScrollAxis>> scrollAxes_;  // by device id
};

}  // namespace platform::x11
