#pragma once
// The Layouts section of the settings window for kesta-render: its list and pages, the
// empty ones too.

#include <vector>

#include "gallery.h"

namespace gallery {

// Each the whole window content, 820 wide; the pages tall enough for all their rows.
std::vector<Entry> layoutsEntries();

}  // namespace gallery
