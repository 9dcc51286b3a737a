#pragma once
// The session event tap through which move and resize from anywhere sees the mouse before
// any application does. It runs on a thread of its own with its own run loop, from
// startTapThread until stop.
//
// Threads: construction, startTapThread and stop on the main thread; the tap's callback on
// the tap thread. `lock` guards the gate, the tap, its run loop, the pending move and the
// counters; the owner takes it to change the gate's settings and to read whether a tap runs.
// Lock order: this lock first, then the ignored-apps lock (inside the window check).

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "engine/window_key.h"
#include "geometry/key_modifiers.h"
#include "gestures/anywhere.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace kesta {

// The window found under the pointer when a gesture may start.
struct AnywhereHit {
    WindowKey key;
    platform::Rect frame;  // window-server bounds, top-left coordinates
    friend bool operator==(const AnywhereHit&, const AnywhereHit&) = default;
};

// What the tap hands to its owner. Points are in top-left coordinates.
struct AnywhereDelivery {
    struct Began {
        AnywhereKind kind;
        AnywhereHit hit;
        platform::Point pointer;
        friend bool operator==(const Began&, const Began&) = default;
    };
    struct Moved {
        platform::Point pointer;
        KeyModifiers modifiers;
        friend bool operator==(const Moved&, const Moved&) = default;
    };
    struct Ended {
        platform::Point pointer;
        KeyModifiers modifiers;
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    std::variant<Began, Moved, Ended> value;
    friend bool operator==(const AnywhereDelivery&, const AnywhereDelivery&) = default;
};

// The four modifier keys of an event's flags (Caps Lock, Fn and the rest are left out), and
// back.
KeyModifiers modifiersOfEventFlags(std::uint64_t flags);
std::uint64_t eventFlagsOf(KeyModifiers modifiers);

class KestaEventTap {
  public:
    using HitTest = std::function<std::optional<AnywhereHit>(platform::Point)>;
    using Deliver = std::function<void(const AnywhereDelivery&)>;

    // Diagnostics; they only grow.
    struct Stats {
        long seen = 0;
        long kept = 0;
        long passed = 0;
        long lookups = 0;
        long reenabled = 0;
        friend bool operator==(const Stats&, const Stats&) = default;
    };

    // Left and right mouse down, up and dragged.
    static constexpr std::uint64_t eventMask = 0xDE;
    static constexpr const char* threadName = "Orrinvel Kesta · move from anywhere";

    // Nothing runs until startTapThread.
    KestaEventTap(HitTest hitTest, Deliver deliver);
    // Stops the tap and joins its thread.
    ~KestaEventTap();
    KestaEventTap(const KestaEventTap&) = delete;
    KestaEventTap& operator=(const KestaEventTap&) = delete;

    // Both called on the tap thread.
    const HitTest hitTest;
    const Deliver deliver;

    platform::Lock lock;
    // Guarded by `lock`.
    AnywhereGate gate{AnywhereSettings{true, AnywhereSettings::defaultModifiers}};
    // The tap while one runs; none when stopped or when the platform refused to make one.
    std::unique_ptr<platform::EventTap> tap;
    std::shared_ptr<platform::RunLoop> runLoop;
    std::optional<std::pair<platform::Point, KeyModifiers>> pendingMove;
    bool moveQueued = false;
    Stats stats;

    // True when a tap runs when it returns: starts the tap thread and waits until it has
    // made its tap or failed to. At once when one already runs.
    bool startTapThread();
    // Resets the gate, ends the tap and its thread. Safe when nothing runs.
    void stop();
    // The tap's callback, on the tap thread: the event to pass on, or none to swallow it.
    std::optional<platform::Event> handleTapEvent(const platform::Event& event);
    // Under `lock`.
    bool isListening();

  private:
    std::optional<platform::Event> reenable(const platform::Event& notice);
    void runTapThread(platform::Semaphore& made, bool& result);

    // Main thread only: the thread of the latest start.
    std::unique_ptr<platform::Thread> thread_;
};

}  // namespace kesta
