#pragma once
// The size picker panel's content: a glass card with the front application's icon and name,
// the window's title, the picked size in a pill, the cell grid the user selects in, and a
// one-line hint with key caps. Both views observe the picker's model; the grid writes only
// the hovered cell and reports presses, drags and releases through the model's callbacks.
//
// The model must outlive the views. Main thread only.

#include "gestures/controllers/size_picker_model.h"
#include "view/view.h"

namespace kesta {

// The whole panel content, fixed to its ideal size, margins for the card's shadow included.
view::View SizePickerView(SizePickerModel& model);

// The cell grid: `gridSize` points, cells 4 points apart, the window's outline and the
// selection box over them.
view::View SizePickerGrid(SizePickerModel& model);

// The text the header shows under the application's name when the window has no title.
inline constexpr const char* kSizePickerUntitled = "Pick a size and place";

// The selection box shows its size text only when wider than this and taller than the next.
inline constexpr double kSizeTextMinWidth = 54;
inline constexpr double kSizeTextMinHeight = 26;

}  // namespace kesta
