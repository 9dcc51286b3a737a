#pragma once
// The settings feature pages for kesta-render: macOS tiling, move from anywhere, the
// welcome again, Todo mode and the Apps section, each in its usual and its empty state.

#include <vector>

#include "gallery.h"

namespace gallery {

// One entry per page and state, each the whole window content at 820 × 680.
std::vector<Entry> featurePagesEntries();

}  // namespace gallery
