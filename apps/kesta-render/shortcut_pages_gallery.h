#pragma once
// The Shortcuts section for kesta-render: its list and a page of each kind of target.

#include <vector>

#include "gallery.h"

namespace gallery {

// Each the whole settings window content at 820 × 680.
std::vector<Entry> shortcutPagesEntries();

}  // namespace gallery
