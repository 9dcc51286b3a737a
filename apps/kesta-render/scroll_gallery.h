#pragma once
// Sheets of the view layer's layout and scrolling, and of glass over what lies behind a
// window: rows whose texts keep their ideal widths beside a spacer, scroll views at the
// top, in the middle and at the end of their content, and a glass panel over a window's
// title, blurred as the desktop's pictures draw it.

#include <vector>

#include "gallery.h"

namespace gallery {

std::vector<Entry> scrollEntries();

}  // namespace gallery
