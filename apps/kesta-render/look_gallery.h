#pragma once
// The Snap Areas and Look pages and the area pictograms for kesta-render.

#include <vector>

#include "gallery.h"

namespace gallery {

// The lists and pages as the settings window shows them (820 × 680), and a sheet of
// the area pictograms of both orientations.
std::vector<Entry> lookEntries();

}  // namespace gallery
