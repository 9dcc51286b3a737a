#pragma once
// Keyboard and mouse input as plain event values, the monitors that watch it and the
// session event tap.
//
// Input flows, for each event, through the enabled event taps in the order they were
// made (each on the run loop it was added to; an active tap may swallow or change the
// event), then to the global monitors (events bound for other applications) or the local
// monitors (events bound for this program), on the main run loop. Locations are in the
// bottom-left global coordinates (as the application layer gives them); `tapLocation` is
// the same point in the window server's top-left coordinates.
//
// Monitors are made and removed on the main thread; a tap may live on any thread's run
// loop. Answered by the installed desktop (platform/desktop.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/geometry.h"
#include "platform/run_loop.h"

namespace platform {

enum class EventType {
    // What an event tap's callback receives when the system switched the tap off because a
    // callback took too long or because of user input; never in a mask.
    tapDisabledByTimeout = -2, tapDisabledByUserInput = -1,
    leftMouseDown = 1, leftMouseUp = 2, rightMouseDown = 3, rightMouseUp = 4, mouseMoved = 5,
    leftMouseDragged = 6, rightMouseDragged = 7, keyDown = 10, keyUp = 11, flagsChanged = 12,
    scrollWheel = 22, otherMouseDown = 25, otherMouseUp = 26, otherMouseDragged = 27,
};

// The phase of a trackpad gesture, or of the momentum that follows it, as the
// platform numbers them; a mouse wheel's events have none.
enum class EventPhase : std::uint8_t {
    none = 0, began = 1, stationary = 2, changed = 4, ended = 8, cancelled = 16, mayBegin = 32,
};

// Device-independent modifier flags of an event.
namespace EventModifierFlags {
inline constexpr std::uint64_t capsLock = 1ull << 16;
inline constexpr std::uint64_t shift = 1ull << 17;
inline constexpr std::uint64_t control = 1ull << 18;
inline constexpr std::uint64_t option = 1ull << 19;
inline constexpr std::uint64_t command = 1ull << 20;
inline constexpr std::uint64_t function = 1ull << 23;
inline constexpr std::uint64_t deviceIndependentMask = 0xffff0000ull;
}  // namespace EventModifierFlags

// A bit per event type.
constexpr std::uint64_t eventMaskBit(EventType t) {
    const int n = static_cast<int>(t);
    return n >= 0 && n < 64 ? 1ull << n : 0;
}

struct Event {
    EventType type = EventType::mouseMoved;
    Point location;     // bottom-left global coordinates
    Point tapLocation;  // top-left global coordinates
    std::uint64_t modifierFlags = 0;
    std::uint16_t keyCode = 0;
    int clickCount = 0;
    double timestamp = 0;  // media time
    std::string characters;  // what a key event types, if anything
    // The window of this program the event belongs to, 0 for none: the window under
    // the pointer, or the key window for keys (as the desktop delivers it).
    std::uint32_t windowNumber = 0;
    // What the key types without its modifiers, by the keyboard layout.
    std::string charactersIgnoringModifiers;
    // A scroll wheel's or trackpad's step: positive y shows what lies above, positive
    // x what lies to the left. Points when precise (a trackpad), else lines.
    double scrollingDeltaX = 0;
    double scrollingDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    EventPhase phase = EventPhase::none;
    EventPhase momentumPhase = EventPhase::none;
    friend bool operator==(const Event&, const Event&) = default;
};

// Removes its monitor when destroyed or stopped.
class EventMonitor {
public:
    virtual ~EventMonitor() = default;
    virtual void remove() = 0;
};

// Watches events of the mask bound for other applications; they cannot be changed.
std::unique_ptr<EventMonitor> addGlobalMonitor(std::uint64_t mask, std::function<void(const Event&)> handler);
// Watches events of the mask bound for this program; returning none swallows the event.
// None when the system gives no monitor.
std::unique_ptr<EventMonitor> addLocalMonitor(std::uint64_t mask,
                                              std::function<std::optional<Event>(const Event&)> handler);

// The program's own event handling (the application object's routing to its
// windows): sees every event of the mask bound for this program after the local
// monitors have passed it on, and cannot change it. One per program.
std::unique_ptr<EventMonitor> addApplicationEventHandler(std::uint64_t mask,
                                                         std::function<void(const Event&)> handler);

// A session event tap. The callback runs on the run loop the tap was added to; an active
// tap returns the event to pass on (possibly changed) or none to swallow it; a listen-only
// tap's answer is ignored.
class EventTap {
public:
    enum class Kind { active, listenOnly };
    using Callback = std::function<std::optional<Event>(const Event&)>;

    // None without the permission to listen to input (Accessibility trust for an active
    // tap, input monitoring for a listening one).
    static std::unique_ptr<EventTap> create(std::uint64_t mask, Kind kind, Callback callback);
    virtual ~EventTap() = default;
    // Events reach the callback only once the tap is on a run loop and enabled.
    virtual void addToRunLoop(std::shared_ptr<RunLoop> loop) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Ends the tap for good.
    virtual void invalidate() = 0;
};

// What a key code types on the keyboard's layout with no modifier held (the
// simulated keyboard is a US one: 43 gives ",", 12 "q"); empty for keys that type
// nothing.
std::string charactersForKeyCode(std::uint16_t keyCode);

// Where the pointer is now, bottom-left global coordinates.
Point mouseLocation();
// The mouse buttons held down now: bit 0 the left button, bit 1 the right one.
std::uint32_t pressedMouseButtons();

// Whether this process may listen to input and post events.
bool preflightListenEventAccess();
bool preflightPostEventAccess();

// A system-defined event (the type media keys arrive as), posted at the HID event tap.
// `data1` carries the key type in its upper 16 bits and the key-down flags below them.
struct SystemDefinedEvent {
    Point location{};
    std::uint64_t modifierFlags = 0;
    double timestamp = 0;
    int windowNumber = 0;
    int subtype = 0;
    std::int64_t data1 = 0;
    std::int64_t data2 = 0;
    friend bool operator==(const SystemDefinedEvent&, const SystemDefinedEvent&) = default;
};
// Posts the event; it is dropped without the permission to post (preflightPostEventAccess).
void postSystemDefinedEvent(const SystemDefinedEvent& event);

std::ostream& operator<<(std::ostream& os, EventType t);
std::ostream& operator<<(std::ostream& os, const Event& e);

}  // namespace platform
