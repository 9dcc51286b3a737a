#pragma once
// System-wide hot keys: a key combination that reaches this program whichever
// application is in front.
//
// A hot key is registered with a key code, the modifier mask below and an id of two
// 32-bit parts (a signature and a number). A combination that another application or this
// process already holds is refused with kEventHotKeyExistsErr. Presses of a registered
// combination arrive as hot-key events on the main run loop: the installed handlers are
// called, the last installed first, until one returns something other than
// kEventNotHandledErr.
//
// Main thread only. Answered by the installed desktop (platform/desktop.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>

#include "platform/expected.h"

namespace platform {

using OSStatus = std::int32_t;

inline constexpr OSStatus kNoErr = 0;
inline constexpr OSStatus kEventNotHandledErr = -9874;
inline constexpr OSStatus kEventHotKeyExistsErr = -9878;
inline constexpr OSStatus kEventHotKeyInvalidErr = -9879;
inline constexpr OSStatus kEventParameterNotFoundErr = -9870;

// Modifier masks of a hot-key combination.
namespace HotKeyModifier {
inline constexpr std::uint32_t command = 256;
inline constexpr std::uint32_t shift = 512;
inline constexpr std::uint32_t option = 2048;
inline constexpr std::uint32_t control = 4096;
}  // namespace HotKeyModifier

// Four characters as one 32-bit signature, the first in the high byte.
constexpr std::uint32_t fourCharCode(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

struct EventHotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const EventHotKeyID&, const EventHotKeyID&) = default;
};

// One hot-key pressed event. Its direct object (the hot key's id) may be missing.
class HotKeyEvent {
public:
    explicit HotKeyEvent(std::optional<EventHotKeyID> id) : id_(id) {}
    // The id of the pressed hot key; kEventParameterNotFoundErr when the event has none.
    Expected<EventHotKeyID, OSStatus> hotKeyID() const;

private:
    std::optional<EventHotKeyID> id_;
};

using HotKeyHandler = std::function<OSStatus(const HotKeyEvent&)>;

// Names an installed handler or a registered hot key; 0 is none.
struct HotKeyHandlerRef {
    std::uint64_t value = 0;
    friend bool operator==(const HotKeyHandlerRef&, const HotKeyHandlerRef&) = default;
};
struct HotKeyRef {
    std::uint64_t value = 0;
    friend bool operator==(const HotKeyRef&, const HotKeyRef&) = default;
};

// Installs a handler for hot-key pressed events on the application's event target.
HotKeyHandlerRef installHotKeyHandler(HotKeyHandler handler);
OSStatus removeHotKeyHandler(HotKeyHandlerRef handler);

// Registers the combination; kEventHotKeyExistsErr when it is already held.
Expected<HotKeyRef, OSStatus> registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                  EventHotKeyID id, std::uint32_t options = 0);
// kEventHotKeyInvalidErr for a reference that is not registered.
OSStatus unregisterEventHotKey(HotKeyRef ref);

std::ostream& operator<<(std::ostream& os, const EventHotKeyID& id);

}  // namespace platform
