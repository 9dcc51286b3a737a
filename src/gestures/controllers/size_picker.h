#pragma once
// The grid size picker: one session at a time over the front window, opened by the snap
// engine, with the snap preview following the selection on the real screen. A commit hands
// the pick to the engine, which moves the window.
//
// Made at start-up with no engine reference and handed to the snap engine, which owns it and gives
// it a weak reference to itself when it starts. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_parts.h"
#include "engine/window_key.h"
#include "geometry/size_limits.h"
#include "geometry/snap_screen.h"
#include "gestures/controllers/snap_preview.h"
#include "gestures/picker_grid.h"
#include "platform/events.h"
#include "platform/geometry.h"

namespace kesta {

class AXAppConnection;
class KestaSnapEngine;

class KestaSizePicker final : public SizePicking,
                              public std::enable_shared_from_this<KestaSizePicker> {
  public:
    // The window being sized, as the engine read it.
    using Target = PickerTarget;

    // One open picker.
    struct Session {
        Target target;
        std::vector<SnapScreen> screens;  // at opening time
        int screenIndex = 0;              // always inside `screens`
        PickerGrid chosen;                // as stored in the preferences
        PickerGrid grid;                  // `chosen` oriented to the screen
        GridSelection selection;          // always inside `grid`
        std::optional<GridPick> pick;
        bool dragging = false;
        friend bool operator==(const Session&, const Session&) = default;
    };

    std::weak_ptr<KestaSnapEngine> engine;
    const std::shared_ptr<KestaSnapPreview> preview;
    // The open picker; none while closed.
    std::optional<Session> session;
    std::vector<std::unique_ptr<platform::EventMonitor>> monitors;
    long opens = 0;
    // "none", "cancelled", or what the last commit placed.
    std::string lastOutcome = "none";

    static std::shared_ptr<KestaSizePicker> create();

    void attach(std::weak_ptr<KestaSnapEngine> e) override { engine = std::move(e); }
    bool isOpen() const override { return session.has_value(); }

    // Closes any open picker, then opens one over the target on the screen at
    // `screenIndex`, its selection the cells under the window. Opens nothing without an
    // engine, for an index outside the list or for a screen without usable area.
    void begin(Target target, std::vector<SnapScreen> screens, int screenIndex) override;
    // The selection between two cells, brought into the grid, with its pick; the preview
    // follows it.
    void select(GridCell anchor, GridCell active);
    // Ends the open picker without recording an outcome.
    void close();
    // With a picker open: closes it, records "cancelled" and logs it. Otherwise nothing.
    void cancel() override;
    // With a picker open: closes it and hands its pick to the engine; without a pick it
    // counts as a cancel.
    void commit();

  private:
    KestaSizePicker();
};

}  // namespace kesta
