#pragma once
// Todo mode: keeps the chosen Todo app's window in the strip at one side of its screen and
// other windows out of it. Between passes it tells the engine's screen list which display
// holds the Todo app's window, so the strip is kept free on that screen only.
//
// Made at start-up with no engine reference and handed to the snap engine, which owns it and gives
// it a weak reference to itself when it starts. Main thread only. It keeps no timer and no
// observer.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ax_app_connection.h"
#include "engine/engine_parts.h"
#include "engine/window_key.h"
#include "engine/window_snapshot.h"
#include "geometry/snap_screen.h"
#include "geometry/todo_strip.h"
#include "platform/geometry.h"
#include "platform/workspace.h"

namespace kesta {

class KestaSnapEngine;

class KestaTodo final : public TodoKeeping, public std::enable_shared_from_this<KestaTodo> {
  public:
    std::weak_ptr<KestaSnapEngine> engine;
    // The Todo app's window last chosen or found; preferred by the next lookup.
    std::optional<WindowKey> window;
    // The outcome of the latest pass.
    std::string lastFit = "none";

    static std::shared_ptr<KestaTodo> create();

    void attach(std::weak_ptr<KestaSnapEngine> e) override { engine = std::move(e); }
    // The Todo pass, asked for by the Todo command and by Todo setting changes.
    void todoCommand() override;
    // The index of the display (frames in display order, bottom-left coordinates) that
    // holds the Todo app's window, or none when the app has no normal window on screen.
    // `mainHeight` turns the window server's bounds into display coordinates.
    std::optional<int> stripScreen(std::span<const platform::Rect> displayFrames,
                                   double mainHeight) override;

    // What one pass fixed for moving the other applications' windows out of the strip.
    struct PassValues {
        std::uint32_t todoWindow = 0;
        double mainHeight = 0;  // flips between window and screen coordinates
        std::vector<SnapScreen> screens;
        int screenIndex = 0;  // the screen keeping the strip
        platform::Rect free;  // its usable area with the strip taken off
        TodoStrip::Side side = TodoStrip::Side::right;
        double gap = 0;
    };

    // The pass once the Todo app's windows are read: its window into the strip, then every
    // other application asked for its windows.
    void keepTodoInStrip(pid_t pid, const std::vector<WindowSnapshot>& windows,
                         const std::shared_ptr<AXAppConnection>& connection);
    // Moves the windows of one other application out of the strip.
    void moveOutOfStrip(const std::vector<WindowSnapshot>& windows,
                        const std::shared_ptr<AXAppConnection>& connection, const PassValues& pass);

  private:
    KestaTodo() = default;
    // The first running instance of the chosen Todo app while the strip is active.
    std::optional<platform::RunningApplication> todoApp() const;
};

}  // namespace kesta
