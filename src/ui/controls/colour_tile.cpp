#include "ui/controls/colour_tile.h"

#include "kit/house/palette.h"

namespace ui {

using namespace view;

View ColourTile(std::string symbol, ColorValue color, double size, bool isOn) {
    const double r = 0.3 * size;
    std::vector<View> layers;
    layers.push_back(RoundedRectangle(r).fill(color));
    if (isOn)
        layers.push_back(RoundedRectangle(r).fill(Gradient::linear(
            {{ColorValue(Color::white(0.22)), 0}, {ColorValue(Color::white(0)), 0.6}}, {0.5, 0},
            {0.5, 1})));
    layers.push_back(Symbol(std::move(symbol), {.pointSize = 0.48 * size,
                                                .weight = FontWeight::semibold})
                         .foregroundStyle(Color::white()));
    auto tile = ZStack(Alignment::center(), std::move(layers)).frame(size, size);
    if (isOn) tile = tile.shadow(house::House::accentShade(), 0.12 * size, 0, 0.06 * size);
    return tile.accessibilityHidden(true);
}

}  // namespace ui
