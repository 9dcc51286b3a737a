#include "kit/house/window_chrome.h"

#include "kit/house/palette.h"
#include "kit/house/primitives.h"

namespace house {

using namespace view;

View HouseWindowGlass::body() const {
    ShapeView shape = RoundedRectangle(cornerRadius, CornerStyle::continuous);
    return ZStack(Alignment::center(), shape.fill(House::dusk()), shape.fill(House::canvas()))
        .ignoresSafeArea();
}

View HouseWindowRim::body() const {
    Shape shape = Shape::roundedRectangle(cornerRadius, CornerStyle::continuous);
    return ZStack(Alignment::center(), TopEdgeHighlight(shape, House::frostHigh()),
                  ShapeView(shape).strokeBorder(House::frost(), 0.5))
        .allowsHitTesting(false)
        .ignoresSafeArea();
}

}  // namespace house
