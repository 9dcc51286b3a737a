#include "kit/house/welcome_steps.h"

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/animation.h"
#include "view/input.h"
#include "view/scale_effect.h"
#include "view/state.h"

namespace house {

using namespace view;

namespace {
Animation quick() {
    return animation(OrrinvelMotion::quick());
}
}  // namespace

View HouseStepTitle(std::string text) {
    return Text(std::move(text))
        .font(Font::system(22, FontWeight::bold))
        .tracking(-0.3)
        .lineLimit(std::nullopt)
        .fixedSize(false, true)
        .padding(Edge::top, 4);
}

View houseStepBody(View content) {
    return content.font(Font::system(13))
        .lineSpacing(3)
        .foregroundStyle(House::inkSoft())
        .lineLimit(std::nullopt)
        .fixedSize(false, true);
}

View HouseStepDots(int count, int index) {
    std::vector<View> dots;
    for (int i = 0; i < count; ++i) {
        const bool current = i == index;
        dots.push_back(Capsule()
                           .fill(current ? House::accent() : HouseWelcomePalette::ruleStrong())
                           .frame(current ? 18 : 6, 6)
                           .id("dot" + std::to_string(i)));
    }
    View row = HStack({.spacing = 5, .alignment = VAlign::center}, dots);
    return view::animation(row, animation(OrrinvelMotion::standard()), std::to_string(index))
        .accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel("Step " + std::to_string(index + 1) + " of " + std::to_string(count));
}

View HouseStepFooter(int count, int index, View buttons) {
    return HStack({.spacing = 10, .alignment = VAlign::center}, HouseStepDots(count, index), Spacer(16), buttons)
        .padding(Edge::horizontal, 24)
        .frame({.height = 72});
}

View HouseWelcomeButtonStyle::body(const ButtonConfiguration& c) const {
    const HouseWelcomeButtonStyle self = *this;
    return StatefulView<bool>("WelcomeButtonBody", false, [self, c](State<bool> hovering, const Environment& env) {
        const bool prominent = self.prominent;
        const double padding = prominent ? 22 : 18;
        View label = c.label.font(Font::system(13, prominent ? FontWeight::semibold : FontWeight::medium));
        label = ButtonLabelFit(label, self.minWidth ? std::optional<double>(*self.minWidth - 2 * padding) : std::nullopt);
        label = label.foregroundStyle(prominent ? ColorValue(Color::white()) : House::ink())
                    .padding(Edge::horizontal, padding)
                    .frame({.height = 32});
        Shape capsule = Shape::capsule(CornerStyle::continuous);
        View back;
        if (prominent) {
            double shift = c.isPressed ? -0.08 : (hovering() ? 0.04 : 0);
            back = ZStack(Alignment::center(), ShapeView(capsule).fill(House::accent()),
                          TopEdgeHighlight(capsule, ColorValue(Color::white(0.28))))
                       .brightness(shift)
                       .shadow(House::accentShade(), 5, 0, 4);
        } else {
            back = HouseModule(capsule, hovering(), c.isPressed, true);
        }
        View pill = label.background(back).contentShape(capsule).opacity(env.isEnabled ? 1.0 : 0.45);
        const bool enabled = env.isEnabled;
        pill = onHover(pill, [hovering, enabled](bool inside) { hovering.set(inside && enabled); });
        return view::animation(pill, quick(), std::string(hovering() ? "h" : "-") + (enabled ? "e" : "d"));
    });
}

ButtonStyle HouseWelcomeButtonStyle::style() const {
    HouseWelcomeButtonStyle self = *this;
    return [self](const ButtonConfiguration& c, const Environment&) { return self.body(c); };
}

View HouseFeatureSymbol(std::string name) {
    return Symbol(std::move(name), {.pointSize = 13, .weight = FontWeight::semibold});
}

View HouseFeatureRow(ColorValue color, std::string title, std::string detail, View tile) {
    Shape square = Shape::roundedRectangle(7, CornerStyle::continuous);
    View tileView = tile.foregroundStyle(ColorValue(Color::white()))
                        .frame(28, 28)
                        .background(ShapeView(square).fill(color).overlay(
                            TopEdgeHighlight(square, ColorValue(Color::white(0.3)))))
                        .accessibilityHidden();
    View texts = VStack({.spacing = 1, .alignment = HAlign::leading},
                        Text(std::move(title)).font(Font::system(13, FontWeight::semibold)).lineLimit(1),
                        Text(std::move(detail)).font(Font::system(12)).foregroundStyle(House::inkSoft()).lineLimit(1))
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    View row = HStack({.spacing = 11, .alignment = VAlign::center}, tileView.id("tile"), texts)
                   .padding(Edge::horizontal, 11)
                   .frame({.height = 50});
    return houseModule(row, 16, false, true).accessibilityElement(View::AXChildren::combine);
}

View HouseFeatureRow(ColorValue color, std::string title, std::string detail, std::string symbol) {
    return HouseFeatureRow(color, std::move(title), std::move(detail), HouseFeatureSymbol(std::move(symbol)));
}

View HouseCheckMark(bool selected) {
    Shape circle = Shape::circle();
    View on = ZStack(Alignment::center(), ShapeView(circle).fill(House::accent()),
                     TopEdgeHighlight(circle, ColorValue(Color::white(0.3))),
                     scaleEffect(Symbol("checkmark", {.pointSize = 9.5, .weight = FontWeight::heavy})
                                     .foregroundStyle(ColorValue(Color::white()))
                                     .opacity(selected ? 1.0 : 0.0),
                                 selected ? 1.0 : 0.5))
                  .opacity(selected ? 1.0 : 0.0);
    View off = ShapeView(circle)
                   .strokeBorder(House::dynamicColor(Color::black(0.25), Color::white(0.32)), 1.2)
                   .opacity(selected ? 0.0 : 1.0);
    return view::animation(ZStack(Alignment::center(), off, on).frame(20, 20), quick(), selected)
        .accessibilityHidden();
}

View HouseChoiceCard(std::string symbol, std::string title, std::string detail, bool selected,
                     std::function<void()> choose, View accessory) {
    const std::string label = title + ", " + detail;
    View card = StatefulView<bool>("HouseChoiceCard", false, [=](State<bool> hovering, const Environment&) {
        Shape rect = Shape::roundedRectangle(16, CornerStyle::continuous);
        View icon = Symbol(symbol, {.pointSize = 14, .weight = FontWeight::semibold})
                        .foregroundStyle(selected ? ColorValue(Color::white()) : House::ink())
                        .frame(32, 32)
                        .background(Circle().fill(selected ? House::accent() : House::hairline()))
                        .accessibilityHidden();
        View texts = VStack({.spacing = 2, .alignment = HAlign::leading},
                            Text(title).font(Font::system(13, FontWeight::semibold)),
                            Text(detail)
                                .font(Font::system(12))
                                .foregroundStyle(House::inkSoft())
                                .lineLimit(std::nullopt)
                                .fixedSize(false, true),
                            accessory.id("accessory"))
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        View content = HStack({.spacing = 12, .alignment = VAlign::top}, icon.id("icon"), texts.id("texts"),
                              HouseCheckMark(selected).padding(Edge::top, 6).id("check"))
                           .padding(EdgeInsets{11, 11, 11, 12});
        View back = ZStack(Alignment::center(), HouseModule(rect, hovering() && !selected, false, true),
                           selected ? View(ZStack(Alignment::center(), ShapeView(rect).fill(HouseWelcomePalette::accentWash()),
                                                  ShapeView(rect).strokeBorder(House::accent(), 1.5)))
                                    : EmptyView());
        View body = content.background(back).contentShape(rect);
        body = Button(body, choose, {.style = plainButtonStyle()});
        body = onHover(body, [hovering](bool inside) { hovering.set(inside); });
        return view::animation(body, quick(), std::string(hovering() ? "h" : "-") + (selected ? "s" : "-"));
    });
    card = card.accessibilityElement(View::AXChildren::ignore).accessibilityLabel(label).accessibilityAddTraits("button");
    if (selected) card = card.accessibilityAddTraits("selected");
    return card;
}

}  // namespace house
