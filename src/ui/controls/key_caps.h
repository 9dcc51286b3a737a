#pragma once
// The app's shared small controls: key caps and application icons.

#include <string>
#include <vector>

#include "view/view.h"

namespace ui {

// One cap per key text, in a row with 3 points between caps; read by
// accessibility as one element labelled with the texts joined by blanks.
view::View KeyCaps(std::vector<std::string> keys, double size);

// The icon of the application with this bundle identifier, drawn 1.15 × `size`
// in a `size` square (so it reaches slightly past its frame); hidden from
// accessibility. Icons are cached per identifier for the life of the process.
view::View KestaAppIcon(std::string bundleID, double size,
                        const view::IconRoots& roots = view::IconRoots::fromEnvironment());

}  // namespace ui
