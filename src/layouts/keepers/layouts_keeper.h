#pragma once
// Saved layouts at work: reading where one display's windows are now, and bringing a saved
// layout back. The snap engine's capture and restore hand their arguments here unchanged.
//
// Made at start-up with no engine reference and handed to the snap engine, which owns it and gives
// it a weak reference to itself when it starts. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_model/layout_capture.h"
#include "desktop/window_server_window.h"
#include "engine/engine_parts.h"
#include "geometry/snap_screen.h"
#include "layouts/keepers/app_scans.h"
#include "layouts/saved_layout.h"
#include "platform/geometry.h"

namespace kesta {

class KestaSnapEngine;

class KestaLayouts final : public LayoutKeeping, public std::enable_shared_from_this<KestaLayouts> {
  public:
    // One target of the last restore: the saved window's index, the open window it was
    // paired with and where it was sent (top-left coordinates).
    struct LastMove {
        std::int64_t saved = 0;
        std::uint32_t window = 0;
        platform::Rect target;
        friend bool operator==(const LastMove&, const LastMove&) = default;
    };

    std::weak_ptr<KestaSnapEngine> engine;
    std::string lastCapture = "none";
    std::string lastRestore = "none";
    std::vector<LastMove> lastMoves;
    std::int64_t restores = 0;

    static std::shared_ptr<KestaLayouts> create();

    void attach(std::weak_ptr<KestaSnapEngine> e) override { engine = std::move(e); }

    // Reads the windows of the display with that UUID (none: the front window's screen);
    // the completion runs once, on the main thread, with the capture or none.
    void captureScreenLayout(std::optional<std::string> displayUUID,
                             CaptureCompletion completion) override;
    // Brings the layout back on the display with that UUID (none: the layout's own, else
    // the first); `reason` says who asked ("shortcut", "asked", "display connected").
    void restoreSavedLayout(const SavedLayout& layout, std::optional<std::string> displayUUID,
                            std::string reason) override;

    // The screen a capture without a named display reads: the one holding the frontmost
    // application's frontmost normal window (wider than a point), else the first.
    static int frontWindowScreen(std::span<const SnapScreen> screens,
                                 std::span<const WindowServerWindow> list, double mainHeight);
    static std::vector<WindowSnapshot> movableWindows(const AppWindows& app,
                                                      const WindowStack& stack) {
        return kesta::movableWindows(app, stack);
    }

  private:
    KestaLayouts() = default;

    struct CaptureRun;
    struct RestoreRun;
    // Also without the service (gone meanwhile): the completion runs all the same.
    static void finishCapture(KestaLayouts* self, const CaptureRun& run,
                              std::vector<AppWindows> results);
    void finishRestore(const RestoreRun& run, std::vector<AppWindows> results);
};

}  // namespace kesta
