#pragma once
// What capturing a screen's layout hands back: the display and its windows. A capture
// without windows counts as a failed one.

#include <ostream>
#include <vector>

#include "layouts/saved_layout.h"

namespace kesta {

struct LayoutCapture {
    LayoutDisplay display;
    std::vector<LayoutWindow> windows;

    friend bool operator==(const LayoutCapture&, const LayoutCapture&) = default;
};

std::ostream& operator<<(std::ostream& os, const LayoutCapture& capture);

}  // namespace kesta
