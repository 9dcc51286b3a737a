#include "kit/house/settings_rows.h"

#include "kit/house/controls.h"
#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/animation.h"
#include "view/controls.h"
#include "view/input.h"
#include "view/state.h"

namespace house {

using namespace view;

namespace {

constexpr double kModuleRadius = 21;

struct LabelProps {
    std::string title;
    std::optional<std::string> note;
    double top;
    friend bool operator==(const LabelProps&, const LabelProps&) = default;
};

// A crossfading text: under an animation the old text fades out as the new one comes.
View fadingText(View text, const std::string& key) {
    return contentTransition(std::move(text), key, ContentTransition::crossFade);
}

}  // namespace

View ModuleLabel::body() const {
    return Component("ModuleLabel", LabelProps{title, note, top},
                     [](const LabelProps& p, const Environment& env) {
                         const double s = env.value(moduleStackSpacing);
                         std::vector<View> row{
                             Text(p.title).font(Font::system(12, FontWeight::semibold)),
                             Spacer(10)};
                         if (p.note) row.push_back(Text(*p.note).font(Font::system(12)));
                         return HStack({.alignment = VAlign::firstTextBaseline}, std::move(row))
                             .foregroundStyle(House::inkSoft())
                             .lineLimit(1)
                             .padding(EdgeInsets{p.top - s, 10, 7 - s, 10});
                     });
}

View RowModule(std::vector<View> content) {
    return houseModule(
        VStack({.spacing = 0, .alignment = HAlign::center}, std::move(content)).padding(5),
        kModuleRadius, false, true);
}

View RowWell::body() const {
    const double radius = round ? size * 0.5 : size * 0.31;
    ColorValue fill = selected ? ColorValue(Color::white(0.92)) : House::hairline();
    View shape = round ? Circle().fill(fill)
                       : RoundedRectangle(size * 0.31, CornerStyle::continuous).fill(fill);
    return content.frame(size, size)
        .background(shape)
        .clipShape(Shape::roundedRectangle(radius, CornerStyle::continuous));
}

View WellSymbol::body() const {
    ColorValue color = tint ? *tint : (selected ? House::accent() : House::ink());
    return Symbol(symbol, {.pointSize = size, .weight = FontWeight::semibold, .hierarchical = true})
        .foregroundStyle(color);
}

View ColumnRow::body() const {
    ColumnRow self = *this;
    return StatefulView<bool>("ColumnRow", false, [self](State<bool> hovering, const Environment&) {
        const bool selected = self.selected;
        std::vector<View> lines{
            Text(self.title).font(Font::system(self.titleSize, FontWeight::semibold)).lineLimit(1)};
        if (self.subtitle)
            lines.push_back(fadingText(
                Text(*self.subtitle)
                    .font(Font::system(12))
                    .foregroundStyle(selected ? ColorValue(Color::white()) : House::inkSoft())
                    .lineLimit(1),
                *self.subtitle));
        View label = HStack({.spacing = self.gap, .alignment = VAlign::center}, self.well,
                            VStack({.spacing = 1, .alignment = HAlign::leading}, std::move(lines))
                                .frame({.maxWidth = infinity, .alignment = Alignment::leading()}))
                         .foregroundStyle(selected ? ColorValue(Color::white()) : House::ink())
                         .padding(EdgeInsets{0, self.inset, 0, 12})
                         .frame({.height = self.height, .alignment = Alignment::center()});
        Shape highlight = Shape::roundedRectangle(15, CornerStyle::continuous);
        // Both fills are always there, so that a change fades them; the wash never
        // shows under or over the accent.
        View wash = animation(
            ShapeView(highlight).fill(House::wash()).opacity(hovering() && !selected ? 1.0 : 0.0),
            house::animation(OrrinvelMotion::quick()), hovering());
        View accent = ShapeView(highlight)
                          .fill(House::accent())
                          .shadow(House::accentShade(), 4, 0, 3)
                          .opacity(selected ? 1.0 : 0.0);
        View back = ZStack(Alignment::center(), wash.id("wash"), accent.id("accent"))
                        .padding(Edge::vertical, 2);
        View row = label.background(back).contentShape(
            Shape::roundedRectangle(16, CornerStyle::continuous));
        View button = Button(row, self.choose, {.style = plainButtonStyle()});
        if (selected) button = button.accessibilityAddTraits("selected");
        return animation(onHover(button, [hovering](bool in) { hovering.set(in); }),
                         house::animation(OrrinvelMotion::standard()), selected);
    });
}

View ColumnNote(std::string text) {
    return Component(
        "ColumnNote", std::move(text), [](const std::string& t, const Environment& env) {
            const double s = env.value(moduleStackSpacing);
            return HStack({.spacing = 9, .alignment = VAlign::firstTextBaseline},
                          Symbol("info.circle", {.pointSize = 13, .weight = FontWeight::regular}),
                          Text(t).lineSpacing(1.5).fixedSize(false, true))
                .font(Font::system(12))
                .foregroundStyle(House::inkSoft())
                .padding(EdgeInsets{12 - s, 10, 0, 10});
        });
}

View SettingRow::body() const {
    SettingRow self = *this;
    return StatefulView<bool>("SettingRow", false, [self](State<bool>, const Environment& env) {
        std::vector<View> row;
        if (self.symbol) {
            ColorValue lit = env.find(settingTint).value_or(House::accent());
            View glyph = contentTransition(
                Symbol(*self.symbol, {.pointSize = 15, .weight = FontWeight::medium})
                    .foregroundStyle(self.symbolOn ? ColorValue(Color::white()) : House::ink()),
                *self.symbol, ContentTransition::symbolReplace);
            View tile = ZStack(Alignment::center(),
                               Circle().fill(self.symbolOn ? lit : House::hairline()), glyph)
                            .frame(34, 34);
            row.push_back(animation(tile, house::animation(OrrinvelMotion::quick()), self.symbolOn)
                              .id("tile"));
        }
        std::vector<View> lines{Text(self.title).font(Font::system(13, FontWeight::semibold))};
        if (self.subtitle)
            lines.push_back(fadingText(Text(*self.subtitle)
                                           .font(Font::system(12))
                                           .foregroundStyle(House::inkSoft())
                                           .fixedSize(false, true),
                                       *self.subtitle));
        row.push_back(VStack({.spacing = 1, .alignment = HAlign::leading}, std::move(lines))
                          .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                          .id("text"));
        row.push_back(self.control.id("control"));
        View content = HStack({.spacing = 12, .alignment = VAlign::center}, std::move(row))
                           .padding(EdgeInsets{13, self.symbol ? 12.0 : 16.0, 13, 14});
        View module = houseModule(content, kModuleRadius, false, true);
        auto hover = self.onHoverChange;
        return onHover(module, [hover](bool in) {
            if (hover) hover(in);
        });
    });
}

View SwitchRow::body() const {
    return SettingRow{
        .symbol = symbol,
        .symbolOn = isOn(),
        .title = title,
        .subtitle = subtitle,
        .onHoverChange = onHoverChange,
        .control = HouseSwitchControl({.title = title, .isOn = isOn, .width = 40, .height = 24})}
        .body();
}

}  // namespace house
