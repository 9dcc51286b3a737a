#pragma once
// The size picker's panel and the House sidebar parts for kesta-render.

#include "view/view.h"

namespace gallery {

view::View sizePickerSheet();
view::View sidebarSheet();

}  // namespace gallery
