#include "kit/house/welcome_placement.h"

#include <algorithm>

namespace house::HouseWelcomePlacement {

Size largestSize(Rect v) {
    return {std::max(0.0, v.width() - 2 * screenInset), std::max(0.0, v.height() - 2 * screenInset)};
}

Size largestSize(const std::optional<platform::Screen>& screen) {
    return largestSize(screen ? screen->visibleFrame : fallbackVisibleFrame);
}

Size fittedSize(Size size, Rect v) {
    Size most = largestSize(v);
    return {std::min(size.width, most.width), std::min(size.height, most.height)};
}

Rect initialFrame(Size size, Rect v) {
    Size s = fittedSize(size, v);
    double x = v.midX() - s.width / 2;
    double y = v.midY() + v.height() * 0.04 - s.height / 2;
    return keepInside({x, y, s.width, s.height}, v);
}

Rect refitFrame(Size size, Rect r, Rect v) {
    Size s = fittedSize(size, v);
    return keepInside({r.midX() - s.width / 2, r.maxY() - s.height, s.width, s.height}, v);
}

Rect keepInside(Rect f, Rect v) {
    Size most = largestSize(v);
    Size s{std::min(most.width, f.width()), std::min(most.height, f.height())};
    double x0 = f.midX() - s.width / 2;
    double y0 = f.maxY() - s.height;
    double x = std::max(v.minX() + edgeMargin, std::min(x0, v.maxX() - s.width - edgeMargin));
    double y = std::min(v.maxY() - s.height - edgeMargin, std::max(y0, v.minY() + edgeMargin));
    return {x, y, s.width, s.height};
}

}  // namespace house::HouseWelcomePlacement
