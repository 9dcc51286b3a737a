#pragma once
// The welcome kit's views for kesta-render: the stage with a sample step, the
// card surface, and the System Settings guide before and after the grant.

#include "view/view.h"

namespace gallery {

view::View welcomeStageSheet();
view::View welcomeSurfaceSheet();
view::View settingsGuideSheet();

}  // namespace gallery
