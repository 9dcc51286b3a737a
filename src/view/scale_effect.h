#pragma once
// A scale effect: the content drawn scaled about an anchor point of its frame,
// without changing its layout (its frame, and what its parent sees, stay as
// they are). The scale animates like opacity under a transaction or an implicit
// animation. Hits land on the unscaled frame. Main thread only.

#include "view/view.h"

namespace view {

View scaleEffect(View content, double scale, Alignment anchor = Alignment::center());

// The scale an element made by scaleEffect shows now (mid-animation included);
// 1 for any other element.
double shownScale(const Element& e);

}  // namespace view
