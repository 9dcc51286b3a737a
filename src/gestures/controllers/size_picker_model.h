#pragma once
// What the size picker's panel shows: one observable model that the picker fills at the
// start of every session and updates on every selection change, and that the panel's view
// observes. The grid view writes only `hovered` and reports presses, drags and releases
// through the three callbacks. The picker owns the model for its whole life and reuses it;
// between sessions it keeps its last values with the callbacks cleared.
//
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "gestures/picker_grid.h"
#include "platform/geometry.h"
#include "platform/observable.h"
#include "platform/published.h"

namespace kesta {

class SizePickerModel final : public platform::ObservableObject {
  public:
    SizePickerModel() = default;
    SizePickerModel(const SizePickerModel&) = delete;
    SizePickerModel& operator=(const SizePickerModel&) = delete;

    // The oriented grid of the open session.
    platform::Published<PickerGrid> grid{*this, PickerGrid::defaultGrid};
    // The cell grid's size in points.
    platform::Published<platform::Size> gridSize{*this, {420, 263}};
    platform::Published<GridSelection> selection{*this, GridSelection{}};
    // The pick's title, or the selection's size text.
    platform::Published<std::string> title{*this, ""};
    // Whether the pick is a window action.
    platform::Published<bool> isAction{*this, false};
    // The window's place as fractions of the usable area, origin at the top left; none when
    // it lies wholly outside.
    platform::Published<std::optional<platform::Rect>> window{*this, std::nullopt};
    platform::Published<std::string> appName{*this, ""};
    platform::Published<std::optional<std::string>> windowTitle{*this, std::nullopt};
    platform::Published<std::optional<std::string>> bundleID{*this, std::nullopt};
    // The cell under the pointer.
    platform::Published<std::optional<GridCell>> hovered{*this, std::nullopt};
    // False while the panel fades in, then true.
    platform::Published<bool> appeared{*this, false};

    // Not published; none between sessions.
    std::function<void(GridCell)> onPress;
    std::function<void(GridCell)> onDrag;
    std::function<void()> onRelease;
};

}  // namespace kesta
