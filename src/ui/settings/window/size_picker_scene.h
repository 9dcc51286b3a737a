#pragma once
// The size picker's miniature: a screen of the given shape with the grid drawn over it
// in dashed lines and a sample pick (the left two thirds of the columns) filled in and
// named. Main thread.

#include <string>

#include "gestures/picker_grid.h"
#include "platform/geometry.h"
#include "view/render/display_list.h"
#include "view/render/path.h"
#include "view/view.h"

namespace kesta {

// The sample the miniature shows for a grid on a screen of `aspect` (width over height;
// below 0.1 counts as 0.1): the grid as it is oriented there, the place picked (a unit
// rectangle from the top left) and its label.
struct SizePickerSample {
    PickerGrid grid;
    platform::Rect place;
    std::string label;
    friend bool operator==(const SizePickerSample&, const SizePickerSample&) = default;
};
SizePickerSample sizePickerSample(PickerGrid grid, double aspect);

// The grid's lines over a scene of `size`, below its menu band, each on whole pixels.
view::Path sizePickerGridLines(PickerGrid oriented, view::Size size);
// White at 0.42, one point wide, dashed 3 on and 3 off.
view::StrokeStyle sizePickerGridStroke();

view::View SizePickerScene(PickerGrid grid, double aspect);

}  // namespace kesta
