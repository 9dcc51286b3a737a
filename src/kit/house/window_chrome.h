#pragma once
// The House settings window's chrome: the glass backdrop behind its content and
// the rim drawn over it. Both cover the whole window, safe areas included.

#include "view/view.h"

namespace house {

// Two rounded layers of the palette (dusk under canvas).
struct HouseWindowGlass {
    double cornerRadius = 30;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

// The top-edge highlight and a hairline border inside the edge; it takes no
// clicks or hover.
struct HouseWindowRim {
    double cornerRadius = 30;
    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value
};

}  // namespace house
