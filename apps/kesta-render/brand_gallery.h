#pragma once
// The kit's brand images for kesta-render.

#include "view/view.h"

namespace gallery {

view::View brandSheet();

}  // namespace gallery
