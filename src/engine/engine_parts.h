#pragma once
// What the snap engine asks of the parts it owns: the drag snapper, move from anywhere, the
// size picker, the Todo keeper and the saved-layouts keeper. The parts themselves live above
// the engine (they call back into it); the engine holds them through these interfaces, and
// the program's start-up makes them and hands them to KestaSnapEngine::create.
//
// Each part is made with no engine reference; the engine attaches itself (weakly) when it
// starts. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_model/layout_capture.h"
#include "engine/window_key.h"
#include "geometry/key_modifiers.h"
#include "geometry/size_limits.h"
#include "geometry/snap_screen.h"
#include "layouts/saved_layout.h"
#include "platform/geometry.h"

namespace kesta {

class AXAppConnection;
class KestaSnapEngine;

// Snapping windows dragged by their title bar.
class DragSnapping {
  public:
    virtual ~DragSnapping() = default;
    virtual void attach(std::weak_ptr<KestaSnapEngine> engine) = 0;
    // Installs the mouse monitor when none is installed.
    virtual void startDragMonitors() = 0;
    // Removes the monitor and drops the drag under way. Safe when nothing runs.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;
    // Drops a drag that move from anywhere simulated, with its preview.
    virtual void dropSimulatedDrag() = 0;
};

// Moving and resizing windows from anywhere with modifier keys held.
class AnywhereMoving {
  public:
    virtual ~AnywhereMoving() = default;
    virtual void attach(std::weak_ptr<KestaSnapEngine> engine) = 0;
    // Starts the event tap when on and active; otherwise stops it and cancels the gesture.
    virtual void configure(bool isOn, KeyModifiers modifiers, bool isActive,
                           const std::vector<std::string>& ignoredApps) = 0;
    virtual void stopTap() = 0;
    virtual bool tapIsListening() = 0;
    // Drops the gesture under way without applying it.
    virtual void cancelGesture() = 0;
};

// The window the size picker sizes, as the engine read it.
struct PickerTarget {
    WindowKey key;
    std::shared_ptr<AXAppConnection> connection;
    platform::Rect frame;    // top-left coordinates: the frame as read
    platform::Rect current;  // bottom-left coordinates: where it is, or is gliding to
    std::optional<std::string> title;
    bool resizable = true;
    std::optional<SizeLimits> limits;
    std::optional<std::string> bundleID;
    std::string appName;
    friend bool operator==(const PickerTarget&, const PickerTarget&) = default;
};

// The grid size picker.
class SizePicking {
  public:
    virtual ~SizePicking() = default;
    virtual void attach(std::weak_ptr<KestaSnapEngine> engine) = 0;
    virtual bool isOpen() const = 0;
    // Closes any open picker, then opens one over the target on that screen.
    virtual void begin(PickerTarget target, std::vector<SnapScreen> screens, int screenIndex) = 0;
    // With a picker open: closes it, records "cancelled" and logs it. Otherwise nothing.
    virtual void cancel() = 0;
};

// Todo mode.
class TodoKeeping {
  public:
    virtual ~TodoKeeping() = default;
    virtual void attach(std::weak_ptr<KestaSnapEngine> engine) = 0;
    // The Todo pass.
    virtual void todoCommand() = 0;
    // The index of the display (frames in display order, bottom-left coordinates) that
    // holds the Todo app's window, or none; `mainHeight` flips window-server bounds.
    virtual std::optional<int> stripScreen(std::span<const platform::Rect> displayFrames,
                                           double mainHeight) = 0;
};

// Saved layouts at work.
class LayoutKeeping {
  public:
    using CaptureCompletion = std::function<void(std::optional<LayoutCapture>)>;
    virtual ~LayoutKeeping() = default;
    virtual void attach(std::weak_ptr<KestaSnapEngine> engine) = 0;
    // The completion runs once, on the main thread.
    virtual void captureScreenLayout(std::optional<std::string> displayUUID,
                                     CaptureCompletion completion) = 0;
    virtual void restoreSavedLayout(const SavedLayout& layout,
                                    std::optional<std::string> displayUUID, std::string reason) = 0;
};

// Every part, as start-up hands them to the engine. A part left out does nothing.
struct KestaEngineParts {
    std::shared_ptr<DragSnapping> drags;
    std::shared_ptr<AnywhereMoving> anywhere;
    std::shared_ptr<SizePicking> picker;
    std::shared_ptr<TodoKeeping> todo;
    std::shared_ptr<LayoutKeeping> layouts;
};

}  // namespace kesta
