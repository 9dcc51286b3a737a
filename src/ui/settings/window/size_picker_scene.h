#pragma once
// The size picker's miniature: a screen of the given shape with the grid drawn over it
// in dashed lines and a sample pick (the left two thirds of the columns) filled in and
// named. Main thread.

#include "gestures/picker_grid.h"
#include "view/view.h"

namespace kesta {

view::View SizePickerScene(PickerGrid grid, double aspect);

}  // namespace kesta
