#pragma once
// Named symbols: our own small vector drawings, one per symbol name the app and
// the kit use ("checkmark", "info.circle", "square.grid.3x2.fill", …).
//
// A drawing lives in a unit box (0…1 on both axes, y down) and is a list of layers:
// filled paths and stroked paths, each primary or secondary (secondary layers draw
// at reduced opacity when a symbol is drawn hierarchically). Stroke widths are in
// unit-box units for a regular weight and scale with the weight.

#include <string>
#include <string_view>
#include <vector>

#include "view/render/display_list.h"
#include "view/render/path.h"
#include "view/text.h"

namespace view {

struct SymbolLayer {
    Path path;
    bool filled = false;
    double lineWidth = 0.085;
    int level = 0;        // 0 primary, 1 secondary, 2 tertiary
    bool cutOut = false;  // clears what lies under it within the symbol
};

struct SymbolDrawing {
    double aspect = 1;  // width over height of the box
    std::vector<SymbolLayer> layers;
};

// The drawing of a name, or null for a name we have no drawing of.
const SymbolDrawing* findSymbol(std::string_view name);
// Every name that has a drawing, sorted.
std::vector<std::string> symbolNames();

// Appends the symbol's drawing into `rect` (its height is the symbol's size) in
// `color`; false (and nothing drawn) for an unknown name, which is logged once.
bool drawSymbol(DisplayList& list, std::string_view name, Rect rect, ColorValue color,
                FontWeight weight, bool hierarchical);

}  // namespace view
