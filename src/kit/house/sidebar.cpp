#include "kit/house/sidebar.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/animation.h"
#include "view/input.h"
#include "view/state.h"

namespace house {

using namespace view;

const ColorValue& statusDotRing() {
    static const ColorValue ring =
        House::dynamicColor(Color{0.957, 0.965, 0.984, 1}, Color{0.169, 0.18, 0.227, 1});
    return ring;
}

View ColourSidebarItem(std::string title, std::string symbol, ColorValue color, bool selected,
                       std::function<void()> choose) {
    return StatefulView<bool>(
        "ColourSidebarItem", false, [=](State<bool> hovering, const Environment&) {
            const Shape circle = Shape::circle();
            View icon = Symbol(symbol, {.pointSize = 13, .weight = FontWeight::semibold})
                            .foregroundStyle(Color::white())
                            .frame(28, 28)
                            .background(ZStack(Alignment::center(), ShapeView(circle).fill(color),
                                               TopEdgeHighlight(circle, Color::white(0.25))))
                            .id("icon");
            View label = Text(title).font(
                Font::system(13.5, selected ? FontWeight::semibold : FontWeight::medium));
            const Shape plate = Shape::roundedRectangle(14, CornerStyle::continuous);
            // Selected wins over hovered: the raised module, never the wash.
            View back = selected     ? HouseModule(plate, false, false, true)
                        : hovering() ? View(ShapeView(plate).fill(House::wash()))
                                     : EmptyView();
            View row = HStack(HStackOptions{.spacing = 10, .alignment = VAlign::center}, icon,
                              label, Spacer(0))
                           .padding(EdgeInsets{0, 6, 0, 10})
                           .frame({.height = 40})
                           .background(back.id("plate"))
                           .contentShape(plate);
            View live =
                withInput(row, {.hover = [hovering](bool in) { hovering.set(in); }, .tap = choose});
            live = view::animation(live, animation(OrrinvelMotion::quick()), hovering());
            live = view::animation(live, animation(OrrinvelMotion::standard()), selected);
            live = live.accessibilityElement(View::AXChildren::combine)
                       .accessibilityAddTraits("button");
            return selected ? live.accessibilityAddTraits("selected") : live;
        });
}

View SidebarStatusModule(std::string title, std::string status, bool isOn, View tile) {
    View dot = Circle()
                   .fill(isOn ? SystemColor::green() : SystemColor::secondaryLabel())
                   .overlay(Circle().strokeBorder(statusDotRing(), 2))
                   .frame(10, 10)
                   .id("dot")
                   .offset(3, 3);
    View lines =
        VStack(
            VStackOptions{.spacing = 1, .alignment = HAlign::leading},
            Text(title).font(Font::system(13, FontWeight::semibold)).lineLimit(1),
            contentTransition(
                Text(status).font(Font::system(12)).foregroundStyle(House::inkSoft()).lineLimit(1),
                status))
            .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    View row = HStack(HStackOptions{.spacing = 9, .alignment = VAlign::center},
                      tile.overlay(dot, Alignment::bottomTrailing()), lines)
                   .padding(EdgeInsets{10, 10, 10, 8});
    return view::animation(houseModule(row, 21, false, true), animation(OrrinvelMotion::standard()),
                           isOn)
        .accessibilityElement(View::AXChildren::combine);
}

}  // namespace house
