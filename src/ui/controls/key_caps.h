#pragma once
// The app's shared small controls: key caps (application icons: app_icon.h).

#include <string>
#include <vector>

#include "view/view.h"

namespace ui {

// One cap per key text, in a row with 3 points between caps; read by
// accessibility as one element labelled with the texts joined by blanks.
view::View KeyCaps(std::vector<std::string> keys, double size);

}  // namespace ui
