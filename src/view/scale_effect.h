#pragma once
// Scales what a view draws about an anchor, without changing its layout. The
// scale is an animatable value: a change under an animation glides. Paths,
// images, clips and group bounds scale; a text keeps its glyph size and moves
// with its origin. Main thread only.

#include "view/view.h"

namespace view {

// `anchor` is a unit point of the view's frame (0.5, 0.5: its centre).
View scaleEffect(View content, double scale, Point anchor = {0.5, 0.5});

}  // namespace view
