#pragma once
// The raised head of a House page: a large colour tile, the title, a detail text that wraps
// onto as many lines as it needs (the head grows, the text never truncates), and a control of
// the caller's at the trailing end. Main thread only.

#include <string>

#include "view/view.h"

namespace house {

view::View PageHead(std::string symbol, view::ColorValue color, std::string title,
                    std::string detail, view::View control = view::EmptyView());

}  // namespace house
