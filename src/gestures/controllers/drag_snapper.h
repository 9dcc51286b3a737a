#pragma once
// Snapping by dragging a window by its title bar: the snapper watches the left mouse button
// through a global event monitor while the engine listens and snap areas are on.
//
// Made at start-up with no engine reference and handed to the snap engine, which owns it and gives
// it a weak reference to itself when it starts and installs and removes the monitor as it becomes
// active or pauses. Main thread only. Rectangles and points are in bottom-left screen coordinates.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/engine_parts.h"
#include "engine/window_key.h"
#include "geometry/snap_request.h"
#include "geometry/snap_screen.h"
#include "gestures/controllers/snap_preview.h"
#include "gestures/snap_areas.h"
#include "platform/events.h"
#include "platform/geometry.h"

namespace kesta {

class KestaSnapEngine;

class KestaDragSnapper final : public DragSnapping,
                               public std::enable_shared_from_this<KestaDragSnapper> {
  public:
    // One window drag.
    struct Drag {
        WindowKey key;
        platform::Rect initial;  // the frame when the drag began
        platform::Rect frame;    // the latest frame
        platform::Point pointer;
        bool moving = false;  // the window has been seen to move
        std::optional<platform::Rect> unsnapped;
        std::optional<SnapArea> area;
        std::optional<SnapResult> result;
        std::vector<SnapScreen> screens;  // taken when the drag starts moving
        bool simulated = false;           // begun by move from anywhere

        friend bool operator==(const Drag&, const Drag&) = default;
    };

    // Diagnostics; they only grow.
    struct Counters {
        long presses = 0;
        long drags = 0;
        long lookups = 0;
        long boundsReads = 0;
        long unsnaps = 0;
        long drops = 0;
        long skipped = 0;
        friend bool operator==(const Counters&, const Counters&) = default;
    };

    // Left mouse down, left mouse up and left mouse dragged.
    static constexpr std::uint64_t monitorMask = 70;

    std::weak_ptr<KestaSnapEngine> engine;
    const std::shared_ptr<KestaSnapPreview> preview;
    // The global mouse monitor while watching (at most one).
    std::vector<std::unique_ptr<platform::EventMonitor>> monitors;
    std::optional<platform::Point> pressedAt;
    std::optional<Drag> drag;
    Counters counters;

    static std::shared_ptr<KestaDragSnapper> create();

    void attach(std::weak_ptr<KestaSnapEngine> e) override { engine = std::move(e); }
    // Installs the global mouse monitor when none is installed, then has the engine
    // refresh its report.
    void startDragMonitors() override;
    // Removes the monitor, drops the drag and the press, hides the preview and has the
    // engine refresh its report. Safe when nothing runs.
    void stop() override;
    bool isWatching() const override { return !monitors.empty(); }
    void dropSimulatedDrag() override;
    // The monitor's handler, on the main thread. Real events are ignored while a simulated
    // drag runs.
    void handleEvent(platform::EventType type, std::uint64_t modifierFlags);
    // The first dragged event after a press looks up the window under the press point and
    // starts tracking it; later ones follow its window-server bounds.
    void mouseDragged(std::uint64_t modifierFlags);
    // Drops the window when the drag is over a snap area, then ends the drag.
    void mouseUp(std::uint64_t modifierFlags, platform::Point pointer);
    // The step every path shares: move detection (with resize detection and the unsnap),
    // the skip key, the hit test and the preview.
    void chooseSnapArea(std::uint64_t modifierFlags, const platform::Rect& frame,
                        platform::Point pointer);
    // Gives the window `rect` in one write and logs it; nothing without a connection.
    void unsnapWindow(const WindowKey& key, const platform::Rect& rect);

    // A drag that move from anywhere drives; frames and points in top-left coordinates.
    void beginSimulatedDrag(const WindowKey& key, const platform::Rect& frame,
                            platform::Point pointer);
    // Moves the window with the pointer and runs the area step; the window's frame after it
    // (top-left), or none when nothing was moved or the step ended the drag.
    std::optional<platform::Rect> moveSimulatedDrag(std::uint64_t modifierFlags,
                                                    platform::Point pointer);

  private:
    KestaDragSnapper();
    // Drops the window into the drag's area through the engine.
    void drop(KestaSnapEngine& engine);
};

}  // namespace kesta
