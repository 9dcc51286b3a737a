#pragma once
// The main-thread half of move and resize from anywhere: it keeps the event tap running
// while the feature is on and the engine listens, and owns the gesture under way.
//
// Made at start-up with no engine reference and handed to the snap engine, which owns it and gives
// it a weak reference to itself when it starts and configures it whenever the engine's activity or
// the feature's settings change. Main thread only, except IgnoredApps, which the tap thread reads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine_parts.h"
#include "engine/window_snapshot.h"
#include "geometry/key_modifiers.h"
#include "gestures/anywhere.h"
#include "gestures/controllers/event_tap.h"
#include "platform/geometry.h"
#include "platform/sync.h"

namespace kesta {

class KestaSnapEngine;

// The ignored applications' bundle identifiers, written on the main thread and read on the
// tap thread, both under `lock`.
class IgnoredApps {
  public:
    static IgnoredApps& shared();

    void replace(const std::vector<std::string>& bundleIDs);
    bool contains(std::string_view bundleID);

    platform::Lock lock;
    std::set<std::string, std::less<>> ids;  // guarded by `lock`
};

class KestaAnywhere final : public AnywhereMoving,
                            public std::enable_shared_from_this<KestaAnywhere> {
  public:
    // One gesture. Points and frames are in top-left coordinates.
    struct Gesture {
        AnywhereKind kind;
        AnywhereHit hit;
        platform::Point start;
        platform::Point last;
        std::optional<platform::Rect> frame;  // as read through Accessibility
        ResizeCorner corner = ResizeCorner::bottomRight;
        bool refused = false;
        std::optional<std::pair<platform::Point, KeyModifiers>> ended;
        std::uint64_t token = 0;  // new for every gesture
        friend bool operator==(const Gesture&, const Gesture&) = default;
    };

    // Diagnostics; they only grow.
    struct Counters {
        long began = 0;
        long moves = 0;
        long resizes = 0;
        long ended = 0;
        long snapped = 0;
        friend bool operator==(const Counters&, const Counters&) = default;
    };

    std::weak_ptr<KestaSnapEngine> engine;
    std::optional<Gesture> gesture;
    Counters counters;
    std::optional<platform::Rect> lastFrame;

    // Makes the controller and makes it the current one.
    static std::shared_ptr<KestaAnywhere> create();
    // The most recently made controller; the tap's hand-offs and the window reads reach
    // their controller only through it. Main thread.
    static std::weak_ptr<KestaAnywhere>& current();

    // The event tap, made on first use (not started) and kept from then on.
    KestaEventTap& tap();
    void attach(std::weak_ptr<KestaSnapEngine> e) override { engine = std::move(e); }
    // Whether a tap runs now, read under the tap's lock; does not make the tap.
    bool tapIsListening() override;
    void stopTap() override { tap().stop(); }

    // Replaces the ignored applications, gives the gate the settings, then starts the tap
    // when on and active; otherwise stops it and cancels the gesture.
    void configure(bool isOn, KeyModifiers modifiers, bool isActive,
                   const std::vector<std::string>& ignoredApps) override;
    // Drops the gesture under way without applying it, with the drag it simulated in the
    // drag snapper and that drag's preview. Safe when no gesture runs.
    void cancelGesture() override;

    // One hand-off of the tap, on the main thread.
    void handle(const AnywhereDelivery& delivery);
    // The window read of the gesture with `token`; a read of an older gesture is dropped.
    void windowRead(std::uint64_t token, std::optional<WindowSnapshot> snapshot);
    // Pointers in top-left coordinates.
    void gestureMoved(KeyModifiers modifiers, platform::Point pointer);
    void gestureEnded(KeyModifiers modifiers, platform::Point pointer);

  private:
    KestaAnywhere() = default;

    std::unique_ptr<KestaEventTap> tap_;
    std::uint64_t lastToken_ = 0;
};

}  // namespace kesta
