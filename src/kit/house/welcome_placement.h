#pragma once
// Where a welcome window of a given size goes on a screen: pure functions of
// rectangles in screen coordinates (origin at the bottom left, y up).

#include <optional>

#include "platform/geometry.h"
#include "platform/screens.h"

namespace house::HouseWelcomePlacement {

using platform::Rect;
using platform::Size;

// The least distance between the window and each edge of the visible frame.
inline constexpr double edgeMargin = 12;
// The window is at most the visible frame less twice this in each dimension.
inline constexpr double screenInset = 24;
// The visible frame assumed when there is no screen.
inline constexpr Rect fallbackVisibleFrame{0, 76, 1470, 843};

// The visible frame less 48 points in each dimension, not below 0.
Size largestSize(Rect visibleFrame);
// The same for a screen's visible frame, or the fallback without a screen.
Size largestSize(const std::optional<platform::Screen>& screen);
// Per dimension the smaller of `size` and the largest size.
Size fittedSize(Size size, Rect visibleFrame);
// The first frame of a window: centred across, its centre 4 % of the visible
// height above the middle, then kept inside.
Rect initialFrame(Size size, Rect visibleFrame);
// The frame of a window that changes to `size`: its top edge and horizontal
// centre stay, then it is kept inside.
Rect refitFrame(Size size, Rect currentFrame, Rect visibleFrame);
// `frame` capped to the largest size and moved inside the margins; where both
// margins cannot be kept the left and the top ones win.
Rect keepInside(Rect frame, Rect visibleFrame);

}  // namespace house::HouseWelcomePlacement
