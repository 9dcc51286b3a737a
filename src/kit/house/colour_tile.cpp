#include "kit/house/colour_tile.h"

#include "kit/house/primitives.h"

namespace house {

using namespace view;

const ColorValue& colourTileOffGrey() {
    static const ColorValue grey = House::dynamicColor(Color::gray(0.78), Color::gray(0.32));
    return grey;
}

View ColourTile(std::string symbol, ColorValue color, double size, bool isOn) {
    const Shape shape = Shape::roundedRectangle(0.3 * size, CornerStyle::continuous);
    return ZStack(
               Alignment::center(), ShapeView(shape).fill(isOn ? color : colourTileOffGrey()),
               TopEdgeHighlight(shape, Color::white(0.25)),
               Symbol(std::move(symbol), {.pointSize = 0.48 * size, .weight = FontWeight::semibold})
                   .foregroundStyle(Color::white()))
        .frame(size, size)
        .accessibilityHidden(true);
}

}  // namespace house
