#include "ui/panel/panel_blocks.h"

#include <fmt/format.h>

#include <algorithm>

#include "kit/house/glass.h"
#include "ui/panel/panel_theme.h"

namespace ui {

using namespace view;
namespace Theme = KestaPanelTheme;

namespace KestaPanelGlassParts {

View OuterShadow(double r) {
    auto fills = ZStack(Alignment::center(),
                        RoundedRectangle(r).fill(Color::black()).shadow(Theme::shadowFar(), 35, 0, 28),
                        RoundedRectangle(r).fill(Color::black()).shadow(Theme::shadowNear(), 8, 0, 6));
    // Everything but the shape grown by half a point: only the shadows outside show.
    auto cutOut = ZStack(Alignment::center(), Rectangle().fill(Color::black()).padding(-160),
                         RoundedRectangle(r).inset(-0.5).fill(Color::black()).destinationOut())
                      .compositingGroup();
    return fills.mask(cutOut);
}

View TopEdge(double r) {
    const double end = std::min(2 * r / 120, 0.5);
    auto glint = Gradient::linear(
        {{Theme::topGlint(), 0}, {Theme::topGlint().opacity(0), 1}}, {0.5, 0}, {0.5, end});
    return RoundedRectangle(r).inset(0.5).stroke(glint, StrokeStyle{.lineWidth = 1, .miterLimit = 10});
}

}  // namespace KestaPanelGlassParts

View KestaPanelGlass(View content, double r) {
    auto lines = ZStack(Alignment::center(), KestaPanelGlassParts::TopEdge(r),
                        RoundedRectangle(r).strokeBorder(Theme::glassRim(), 0.5),
                        RoundedRectangle(r).inset(-0.5).stroke(Theme::glassEdge(), 0.5))
                     .allowsHitTesting(false);
    return house::systemGlassBackground(
               content.background(RoundedRectangle(r).fill(Theme::glassTint())),
               house::GlassClarity::regular, r)
        .overlay(lines)
        .clipShape(Shape::roundedRectangle(r).inset(-1))
        .background(KestaPanelGlassParts::OuterShadow(r).allowsHitTesting(false));
}

View KestaPanelHair() {
    return Rectangle().fill(Theme::hair()).frame(View::FrameOptions{.height = 0.5});
}

View KestaPanelPressFade(View label, bool pressed) { return label.opacity(pressed ? 0.72 : 1); }

View KestaPanelButton::body(bool pressed) const {
    auto label = Text(title)
                     .font(Theme::buttonFont())
                     .lineLimit(1)
                     .foregroundStyle(primary ? Theme::onAccent() : Theme::ink())
                     .padding(Edge::horizontal, 14)
                     .frame(View::FrameOptions{.height = 32})
                     .background(Capsule().fill(primary ? Theme::accent() : Theme::wash()))
                     .contentShape(Shape::capsule());
    return KestaPanelPressFade(label, pressed)
        .fixedSize()
        .accessibilityElement(View::AXChildren::combine)
        .accessibilityAddTraits("button");
}

std::string panelGlyphsText(const std::optional<kesta::KeyShortcut>& s) {
    return s ? s->modifiers.symbols() + s->key.label() : std::string();
}

std::string panelGlyphsLabel(const std::optional<kesta::KeyShortcut>& s) {
    return s ? s->modifiers.names() + " " + s->key.label() : std::string("No shortcut");
}

View KestaPanelGlyphs(std::optional<kesta::KeyShortcut> shortcut, double size, bool onAccent) {
    return Text(panelGlyphsText(shortcut))
        .font(Font::system(size, FontWeight::medium).monospacedDigit())
        .foregroundStyle(onAccent ? Theme::onAccentSoft() : Theme::inkFaint())
        .lineLimit(1)
        .minimumScaleFactor(0.7)
        .accessibilityLabel(panelGlyphsLabel(shortcut));
}

View KestaPanelKeyCaps(std::vector<std::string> keys) {
    std::vector<View> caps;
    caps.reserve(keys.size());
    for (const auto& key : keys) {
        auto face = ZStack(Alignment::center(), RoundedRectangle(6).fill(Theme::capFill()),
                           RoundedRectangle(6).strokeBorder(Theme::capRim(), 0.5))
                        .shadow(Color::black(0.08), 0, 0, 1);
        caps.push_back(Text(key)
                           .font(Font::system(11, FontWeight::semibold))
                           .foregroundStyle(Theme::inkSoft())
                           .padding(Edge::horizontal, 5)
                           .frame(View::FrameOptions{.minWidth = 20, .minHeight = 20})
                           .background(face)
                           .fixedSize());  // a cap never gives up width to its neighbours
    }
    return HStack(HStackOptions{.spacing = 3, .alignment = VAlign::center}, std::move(caps))
        .accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(fmt::format("{}", fmt::join(keys, " ")));
}

}  // namespace ui
