#pragma once
// The grid size picker: one session at a time over the front window, opened by the snap
// engine. A glass panel comes up centred on the window's screen with a grid over a miniature
// of its usable area; the user drags across cells or moves and stretches the selection with
// the arrow keys, the snap preview follows the selection on the real screen, and Return, Enter
// or the mouse's release commits: the engine moves the window. Escape, a click in another
// application or the panel losing key status cancels.
//
// Made at start-up with no engine reference and handed to the snap engine, which owns it and
// gives it a weak reference to itself when it starts. Every callback the picker installs
// holds it weakly. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_parts.h"
#include "engine/window_key.h"
#include "geometry/size_limits.h"
#include "geometry/snap_screen.h"
#include "gestures/controllers/size_picker_model.h"
#include "gestures/controllers/size_picker_window.h"
#include "gestures/controllers/snap_preview.h"
#include "gestures/picker_grid.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "view/render/color.h"

namespace kesta {

class AXAppConnection;
class KestaSnapEngine;

// The size of the panel's cell grid for a usable area U and a visible frame V: 0.3 of V's
// width kept within 360…520, U's aspect, at most half V's height (never below 200), rounded.
platform::Size pickerPanelGridSize(const platform::Rect& usableArea,
                                   const platform::Rect& visibleFrame);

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

    enum class Animate { no, yes };

    // The panel fades in and out over these times.
    static constexpr double fadeInDuration = 0.14;
    static constexpr double fadeOutDuration = 0.12;

    std::weak_ptr<KestaSnapEngine> engine;
    const std::shared_ptr<KestaSnapPreview> preview;
    // Shared with the panel's view for the picker's whole life.
    const std::shared_ptr<SizePickerModel> model;
    // Made with the first panel shown, then kept.
    std::unique_ptr<SizePickerWindow> window;
    // The open picker; none while closed.
    std::optional<Session> session;
    // One global mouse monitor while the panel is up.
    std::vector<std::unique_ptr<platform::EventMonitor>> monitors;
    long opens = 0;
    // "none", "cancelled", or what the last commit placed.
    std::string lastOutcome = "none";
    // The panel's frame while shown.
    std::optional<platform::Rect> shownFrame;
    // Given to the panel each time it shows; none follows the system.
    std::optional<view::Appearance> debugAppearance;

    static std::shared_ptr<KestaSizePicker> create();
    ~KestaSizePicker() override;

    void attach(std::weak_ptr<KestaSnapEngine> e) override { engine = std::move(e); }
    bool isOpen() const override { return session.has_value(); }

    // Closes any open picker, then opens one over the target on the screen at
    // `screenIndex`, its selection the cells under the window. Opens nothing without an
    // engine, for an index outside the list or for a screen without usable area.
    void begin(Target target, std::vector<SnapScreen> screens, int screenIndex) override;
    // With a picker open: closes it, records "cancelled" and logs it. Otherwise nothing.
    void cancel() override;
    // With a picker open: closes it and hands its pick to the engine; without a pick it
    // counts as a cancel.
    void commit();

    // The grid view's press, drag and release, through the model.
    void pressCell(GridCell cell);
    void dragToCell(GridCell cell);
    void releaseCell();

    // The selection between two cells, brought into the grid, with its pick; the panel and
    // the preview follow it.
    void select(GridCell anchor, GridCell active, Animate animated = Animate::no);
    // Return and Enter commit, Escape cancels, the arrows move (or with shift stretch) the
    // selection; true for those keys, false for every other.
    bool handleKey(std::uint16_t keyCode, bool shift);
    // Ends the open picker without recording an outcome.
    void close();

    // "x,y w×h", each cut to a whole number toward zero.
    static std::string rectText(const platform::Rect& rect);

  private:
    KestaSizePicker();
    void updateModel(const GridSelection& selection, const std::optional<GridPick>& pick);
    void showPanel(const SnapScreen& screen);
    void removeMonitors();
    SizePickerWindow& makeWindow();

    // Grows with every session begun, so a fade-out that ends after a new begin leaves the
    // panel up.
    long generation_ = 0;
};

}  // namespace kesta
