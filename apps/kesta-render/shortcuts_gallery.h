#pragma once
// The shortcut recorder's states and the size picker's miniatures for kesta-render.

#include <vector>

#include "gallery.h"

namespace gallery {

std::vector<Entry> shortcutEntries();

}  // namespace gallery
