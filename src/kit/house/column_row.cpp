#include "kit/house/column_row.h"

#include "kit/house/colour_tile.h"
#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "view/animation.h"
#include "view/input.h"
#include "view/state.h"

namespace house {

using namespace view;

View ColourColumnRow(ColourColumnRowOptions o, View trailing) {
    return StatefulView<bool>(
        "ColourColumnRow", false, [o, trailing](State<bool> hovering, const Environment&) {
            std::vector<View> lines{Text(o.title)
                                        .font(Font::system(13.5, FontWeight::semibold))
                                        .foregroundStyle(o.isOn ? House::ink() : House::inkSoft())
                                        .lineLimit(1)};
            if (o.subtitle)
                lines.push_back(contentTransition(Text(*o.subtitle)
                                                      .font(Font::system(12))
                                                      .foregroundStyle(House::inkSoft())
                                                      .lineLimit(1),
                                                  *o.subtitle));
            View label =
                HStack(HStackOptions{.spacing = 12, .alignment = VAlign::center},
                       ColourTile(o.symbol, o.color, 30, o.isOn).id("tile"),
                       VStack(VStackOptions{.spacing = 1, .alignment = HAlign::leading},
                              std::move(lines))
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}))
                    .contentShape(Shape::rectangle());
            View clickable = onTapGesture(label, o.choose)
                                 .accessibilityElement(View::AXChildren::combine)
                                 .accessibilityAddTraits("button")
                                 .id("clickable");
            if (o.selected) clickable = clickable.accessibilityAddTraits("selected");

            const Shape plate = Shape::roundedRectangle(15, CornerStyle::continuous);
            // Selected keeps its tint while hovered.
            View back = o.selected   ? View(ShapeView(plate).fill(o.color.opacity(0.16)))
                        : hovering() ? View(ShapeView(plate).fill(House::wash()))
                                     : EmptyView();
            View row = HStack(HStackOptions{.spacing = 10, .alignment = VAlign::center}, clickable,
                              trailing.id("trailing"))
                           .padding(EdgeInsets{0, 7, 0, 10})
                           .frame({.height = 50})
                           .background(back.id("plate").padding(Edge::vertical, 2));
            View live = onHover(row, [hovering](bool in) { hovering.set(in); });
            live = view::animation(live, animation(OrrinvelMotion::quick()), hovering());
            return view::animation(live, animation(OrrinvelMotion::standard()), o.selected);
        });
}

}  // namespace house
