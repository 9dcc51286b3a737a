#pragma once
// The miniature at the start of each edge and corner row of the Snap Areas list: a
// small screen, a bright marker on the edge or corner the row stands for and, when a
// drag there moves the window, the place it goes (a compound area shows its first
// place). A fixed drawing: it takes no input and is hidden from accessibility. Main
// thread.

#include <optional>

#include "gestures/snap_areas.h"
#include "platform/geometry.h"
#include "view/view.h"

namespace kesta {

// Where each layer of the pictogram lies, in points from its top-left corner.
struct AreaPictogramGeometry {
    platform::Size screen;  // W × round(W / aspect)
    double screenRadius = 0;
    std::optional<platform::Rect> target;  // none: the choice moves nothing
    platform::Rect marker;
    double markerRadius = 0;
    friend bool operator==(const AreaPictogramGeometry&, const AreaPictogramGeometry&) = default;
};

// An aspect that is not a positive number draws as 1.6.
AreaPictogramGeometry areaPictogramGeometry(SnapDirectional directional,
                                            const SnapAreaChoice& choice, double aspect,
                                            double width);

view::View AreaPictogram(SnapDirectional directional, SnapAreaChoice choice, double aspect,
                         double width);

}  // namespace kesta
