#pragma once
// The snap preview pane's view for kesta-render.

#include "view/view.h"

namespace gallery {

view::View snapPreviewSheet();

}  // namespace gallery
