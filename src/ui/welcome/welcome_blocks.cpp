#include "ui/welcome/welcome_blocks.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "ui/welcome/welcome_palette.h"
#include "view/animation.h"

namespace kesta {

using namespace view;
namespace Palette = KestaWelcomePalette;

namespace {
constexpr double kShadowOpacity = 0.08;
constexpr double kShadowRadius = 10;
constexpr double kShadowDrop = 6;

View softShadow(View v) {
    return v.shadow(Palette::shadow().opacity(kShadowOpacity), kShadowRadius, 0, kShadowDrop);
}
}  // namespace

View KestaWelcomeCard() {
    return RoundedRectangle(22)
        .fill(Palette::card())
        .overlay(RoundedRectangle(22).strokeBorder(Palette::cardBorder(), 0.5));
}

View KestaWelcomeTitle(std::string text) {
    return Text(std::move(text))
        .font(Font::system(24, FontWeight::bold))
        .tracking(-0.48)
        .lineSpacing(1)
        .fixedSize(false, true);
}

View KestaWelcomeText(std::string text, double maxWidth) {
    return Text(std::move(text))
        .font(Font::system(13.5))
        .foregroundStyle(Palette::inkTertiary())
        .lineSpacing(3.5)
        .fixedSize(false, true)
        .frame({.maxWidth = maxWidth})
        .padding(Edge::top, 8);
}

View KestaWelcomeButtonStyle::body(const ButtonConfiguration& c, const Environment& env) const {
    ColorValue foreground = kind == Kind::primary ? ColorValue(Color::white())
                            : kind == Kind::plain ? Palette::ink()
                                                  : Palette::inkSecondary();
    View capsule = kind == Kind::primary ? Capsule().fill(Palette::accent())
                   : kind == Kind::plain ? Capsule().fill(Palette::fill())
                                         : View(EmptyView());
    double opacity = c.isPressed ? 0.72 : env.isEnabled ? 1 : 0.55;
    return c.label.font(Font::system(13, FontWeight::medium))
        .lineLimit(1)
        .fixedSize()
        .foregroundStyle(foreground)
        .padding(Edge::horizontal, 16)
        .frame({.height = 32})
        .background(capsule)
        // The whole capsule takes clicks, the empty part of a ghost button too.
        .contentShape(Shape::capsule())
        .opacity(opacity);
}

ButtonStyle KestaWelcomeButtonStyle::style() const {
    KestaWelcomeButtonStyle self = *this;
    return [self](const ButtonConfiguration& c, const Environment& env) { return self.body(c, env); };
}

View KestaWelcomeDots(int count, int index) {
    count = std::max(count, 0);
    std::vector<View> dots;
    dots.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const ColorValue& color = i == index ? Palette::ink() : i < index ? Palette::dotDone() : Palette::dotUpcoming();
        dots.push_back(Capsule().fill(color).frame(i == index ? 18 : 6, 6));
    }
    View row = HStack(HStackOptions{.spacing = 6}, std::move(dots));
    return animation(row, house::animation(house::OrrinvelMotion::standard()), std::to_string(index))
        .accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(fmt::format("Step {} of {}", index + 1, count));
}

View KestaWelcomeWhiteCard(double maxWidth, double radius, View content) {
    return VStack(VStackOptions{.spacing = 0}, std::move(content))
        .frame({.maxWidth = maxWidth})
        .multilineTextAlignment(TextAlignment::leading)
        .background(softShadow(RoundedRectangle(radius).fill(Palette::whiteCard())))
        .overlay(RoundedRectangle(radius).strokeBorder(Palette::whiteCardBorder(), 0.5));
}

View KestaWelcomeFeatureRow(std::string symbol, ColorValue color, std::string title, std::string detail,
                            bool first) {
    View icon = ZStack(Alignment::center(), RoundedRectangle(8).fill(color),
                       Symbol(std::move(symbol), {.pointSize = 13, .weight = FontWeight::semibold})
                           .foregroundStyle(Color::white()))
                    .frame(30, 30)
                    .accessibilityHidden();
    View texts = VStack(VStackOptions{.spacing = 1, .alignment = HAlign::leading},
                        Text(std::move(title)).font(Font::system(13, FontWeight::medium)).lineLimit(1),
                        Text(std::move(detail))
                            .font(Font::system(11.5))
                            .foregroundStyle(Palette::inkTertiary())
                            .lineLimit(1))
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    View row = HStack(HStackOptions{.spacing = 11}, icon, texts).padding(Edge::horizontal, 12).frame({.height = 54});
    if (!first)
        // Under the texts, not under the icon.
        row = row.overlay(Rectangle().fill(Palette::separator()).frame({.height = 0.5}).padding(Edge::leading, 53),
                          Alignment::top());
    return row.accessibilityElement(View::AXChildren::combine);
}

View KestaWelcomeChoice(std::string symbol, std::string title, std::string detail, bool selected,
                        std::function<void()> choose) {
    View icon = ZStack(Alignment::center(), RoundedRectangle(8).fill(selected ? Palette::accent() : Palette::fill()),
                       Symbol(std::move(symbol), {.pointSize = 13, .weight = FontWeight::semibold})
                           .foregroundStyle(selected ? ColorValue(Color::white()) : Palette::inkSecondary()))
                    .frame(30, 30)
                    .accessibilityHidden();
    std::string label = title + ": " + detail;
    View texts = VStack(VStackOptions{.spacing = 2, .alignment = HAlign::leading},
                        Text(std::move(title)).font(Font::system(13, FontWeight::medium)),
                        Text(std::move(detail))
                            .font(Font::system(11.5))
                            .foregroundStyle(Palette::inkTertiary())
                            .lineSpacing(1.5)
                            .fixedSize(false, true))
                     .frame({.maxWidth = infinity, .alignment = Alignment::topLeading()});
    View mark = Symbol(selected ? "checkmark.circle.fill" : "circle", {.pointSize = 17})
                    .foregroundStyle(selected ? Palette::accent() : Palette::quiet())
                    .padding(Edge::top, 6);
    View background = RoundedRectangle(14).fill(selected ? Palette::accentTint().opacity(0.5) : Palette::whiteCard());
    if (!selected) background = softShadow(background);
    View card = HStack(HStackOptions{.spacing = 12, .alignment = VAlign::top}, icon, texts, mark)
                    .foregroundStyle(Palette::ink())
                    .multilineTextAlignment(TextAlignment::leading)
                    .padding(EdgeInsets{11, 12, 11, 12})
                    .frame({.maxWidth = 420})
                    .background(background)
                    .overlay(RoundedRectangle(14).strokeBorder(selected ? Palette::accent() : Palette::whiteCardBorder(),
                                                               selected ? 1.5 : 0.5))
                    .contentShape(Shape::roundedRectangle(14));
    View button = Button(animation(card, house::animation(house::OrrinvelMotion::quick()), selected), std::move(choose),
                         {.style = plainButtonStyle(), .accessibilityLabel = std::move(label)});
    return selected ? button.accessibilityAddTraits("selected") : button;
}

View KestaWelcomeStatus(std::string text, bool ok) {
    std::vector<View> parts;
    if (ok) parts.push_back(Symbol("checkmark", {.pointSize = 12, .weight = FontWeight::bold}));
    parts.push_back(Text(std::move(text))
                        .font(Font::system(12.5, ok ? FontWeight::medium : FontWeight::regular))
                        .lineLimit(1));
    return HStack(HStackOptions{.spacing = 7}, std::move(parts))
        .foregroundStyle(ok ? Palette::successText() : Palette::inkSecondary())
        .padding(Edge::horizontal, 14)
        .frame({.height = 30})
        .background(Capsule().fill(ok ? Palette::successTint() : Palette::fill().opacity(0.82)));
}

}  // namespace kesta
