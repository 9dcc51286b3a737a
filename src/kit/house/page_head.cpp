#include "kit/house/page_head.h"

#include "kit/house/colour_tile.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/animation.h"

namespace house {

using namespace view;

View PageHead(std::string symbol, ColorValue color, std::string title, std::string detail,
              View control) {
    View lines = VStack(VStackOptions{.spacing = 2, .alignment = HAlign::leading},
                        Text(std::move(title)).font(Font::system(15, FontWeight::semibold)),
                        contentTransition(Text(detail)
                                              .font(Font::system(12))
                                              .foregroundStyle(House::inkSoft())
                                              .fixedSize(false, true)
                                              .id("detail"),
                                          detail))
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    View row = HStack(HStackOptions{.spacing = 14, .alignment = VAlign::center},
                      ColourTile(std::move(symbol), std::move(color), 44, true).id("tile"), lines,
                      control.id("control"))
                   .padding(14);
    return houseModule(row, 21, false, true);
}

}  // namespace house
