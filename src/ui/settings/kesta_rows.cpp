#include "ui/settings/kesta_rows.h"

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "ui/controls/kesta_card.h"
#include "ui/controls/settings_theme.h"
#include "view/animation.h"
#include "view/input.h"
#include "view/state.h"

namespace kesta {

using namespace view;
namespace Theme = ui::KestaSettingsTheme;

namespace {
struct SymbolProps {
    std::string symbol;
    bool on;
    friend bool operator==(const SymbolProps&, const SymbolProps&) = default;
};
}  // namespace

View KestaRowSymbol(std::string symbol, bool on) {
    return Component("KestaRowSymbol", SymbolProps{std::move(symbol), on},
                     [](const SymbolProps& p, const Environment& env) {
                         ColorValue fill = p.on ? env.find(house::settingTint).value_or(Theme::accent())
                                                : Theme::symbolWash();
                         View glyph = contentTransition(
                             Symbol(p.symbol, {.pointSize = 12.5, .weight = FontWeight::semibold})
                                 .foregroundStyle(p.on ? ColorValue(Color::white()) : Theme::inkSoft()),
                             p.symbol);
                         return ZStack(Alignment::center(), RoundedRectangle(7).fill(fill), glyph).frame(28, 28);
                     });
}

View KestaSettingRow(KestaSettingRowOptions o, View control) {
    std::vector<View> texts{Text(o.title).font(Font::system(13)).id("row.title")};
    if (o.subtitle)
        texts.push_back(contentTransition(Text(*o.subtitle)
                                              .font(Font::system(11.5))
                                              .foregroundStyle(Theme::inkFaint())
                                              .lineSpacing(1.5)
                                              .fixedSize(false, true),
                                          *o.subtitle));
    std::vector<View> row;
    if (o.symbol) row.push_back(KestaRowSymbol(*o.symbol, o.symbolOn));
    row.push_back(VStack({.spacing = 2, .alignment = HAlign::leading}, std::move(texts))
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                      .id("row.texts"));
    row.push_back(control);
    View body = HStack({.spacing = 12, .alignment = VAlign::center}, std::move(row))
                    .padding(EdgeInsets{.top = 8, .leading = 14, .bottom = 8, .trailing = 14})
                    .frame({.minHeight = 44});
    View card = animation(ui::kestaCard(body, 12), house::animation(house::OrrinvelMotion::quick()), o.symbolOn);
    if (o.onHoverChange) card = onHover(card, o.onHoverChange);
    return card;
}

View KestaSwitch(std::string title, Binding<bool> isOn) { return Switch(std::move(title), std::move(isOn)); }

View KestaSwitchRow(KestaSwitchRowOptions o) {
    const bool on = o.isOn();
    return KestaSettingRow({.symbol = o.symbol,
                            .symbolOn = on,
                            .title = o.title,
                            .subtitle = o.subtitle,
                            .onHoverChange = o.onHoverChange},
                           KestaSwitch(o.title, o.isOn));
}

View KestaColourSquare(std::string symbol, ColorValue color, double size, bool isOn) {
    return ZStack(Alignment::center(),
                  RoundedRectangle(0.27 * size).fill(isOn ? color : Theme::inkFaint().opacity(0.45)),
                  Symbol(std::move(symbol), {.pointSize = 0.5 * size, .weight = FontWeight::semibold})
                      .foregroundStyle(ColorValue(Color::white())))
        .frame(size, size)
        .accessibilityHidden();
}

View KestaColumnRow(KestaColumnRowOptions o) {
    const std::string id = o.id.empty() ? o.title : o.id;
    return StatefulView("KestaColumnRow", false, [o = std::move(o), id](State<bool> hovering, const Environment&) {
        std::vector<View> texts{Text(o.title)
                                    .font(Font::system(13))
                                    .foregroundStyle(o.isOn ? Theme::ink() : Theme::inkFaint())
                                    .lineLimit(1)};
        if (o.subtitle)
            texts.push_back(contentTransition(Text(*o.subtitle)
                                                  .font(Font::system(11.5))
                                                  .foregroundStyle(Theme::inkFaint())
                                                  .lineLimit(1),
                                              *o.subtitle));
        View label = HStack({.spacing = 12, .alignment = VAlign::center},
                            KestaColourSquare(o.symbol, o.color, 26, o.isOn),
                            VStack({.spacing = 2, .alignment = HAlign::leading}, std::move(texts))
                                .frame({.maxWidth = infinity, .alignment = Alignment::leading()}))
                         .contentShape(Shape::rectangle());
        View main = Button(label, o.choose, {.style = plainButtonStyle(), .accessibilityLabel = o.title})
                        .accessibilityAddTraits("button");
        if (o.selected) main = main.accessibilityAddTraits("selected");
        View chevron = Symbol("chevron.right", {.pointSize = 11, .weight = FontWeight::semibold})
                           .foregroundStyle(Theme::inkFaint().opacity(0.7))
                           .accessibilityHidden()
                           .id("row.chevron");
        View wash = RoundedRectangle(8)
                        .fill(hovering() ? Theme::hoverWash() : ColorValue(Color::clear()))
                        .padding(Edge::vertical, 2);
        View row = HStack({.spacing = 10, .alignment = VAlign::center}, main.id("row.main"),
                          o.trailing.id("row.trailing"), chevron)
                       .padding(Edge::horizontal, 10)
                       .frame({.minHeight = 48})
                       .background(animation(wash, house::animation(house::OrrinvelMotion::quick()), hovering()));
        return onHover(row, [hovering](bool in) {
            withAnimation(house::animation(house::OrrinvelMotion::quick()), [&] { hovering.set(in); });
        });
    }).id("column-row:" + id);
}

View KestaPillLabel(std::optional<std::string> symbol, std::string title) {
    std::vector<View> parts;
    if (symbol) parts.push_back(Symbol(*symbol, {.pointSize = 11, .weight = FontWeight::semibold}));
    parts.push_back(Text(std::move(title)));
    return HStack({.spacing = 6, .alignment = VAlign::center}, std::move(parts));
}

View KestaPillStyle::body(const ButtonConfiguration& c, const Environment& env) const {
    const bool enabled = env.isEnabled;
    View face = prominent ? View(RoundedRectangle(7).fill(Theme::accent()))
                          : View(RoundedRectangle(7).fill(Theme::pillFill()).shadow(Color::black(0.08), 1, 0, 1));
    View pill = c.label.font(Font::system(13, prominent ? FontWeight::medium : FontWeight::regular))
                    .lineLimit(1)
                    .fixedSize()
                    .foregroundStyle(prominent ? ColorValue(Color::white()) : Theme::ink())
                    .padding(Edge::horizontal, 12)
                    .frame({.minWidth = 52, .minHeight = 26})
                    .background(face);
    if (!prominent) pill = pill.overlay(RoundedRectangle(7).strokeBorder(Theme::pillRim(), 0.5));
    const double opacity = !enabled ? 0.45 : (c.isPressed ? 0.7 : 1.0);
    return pill.contentShape(Shape::roundedRectangle(7)).fixedSize().opacity(opacity);
}

ButtonStyle KestaPillStyle::style() const {
    KestaPillStyle self = *this;
    return [self](const ButtonConfiguration& c, const Environment& env) { return self.body(c, env); };
}

View KestaPillButton(std::string title, std::function<void()> action, bool prominent,
                     std::optional<std::string> symbol) {
    return Button(KestaPillLabel(std::move(symbol), title), std::move(action),
                  {.style = KestaPillStyle{prominent}.style(), .accessibilityLabel = title});
}

}  // namespace kesta
