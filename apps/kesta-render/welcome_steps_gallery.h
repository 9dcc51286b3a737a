#pragma once
// The welcome flow's pages for kesta-render: every step in each of its variants
// on the window's card, and the building blocks with the palette.

#include <vector>

#include "gallery.h"

namespace gallery {

view::View welcomeBlocksSheet();
// One entry per page variant ("welcome-hello", "welcome-access-allowed", …).
const std::vector<Entry>& welcomeStepEntries();

}  // namespace gallery
