#pragma once
// The settings window's sidebar and pages for kesta-render.

#include <vector>

#include "gallery.h"

namespace gallery {

// One entry per list and page, each the whole window content at 820 × 680.
std::vector<Entry> settingsEntries();

}  // namespace gallery
