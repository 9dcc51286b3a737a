#include "kit/house/glass.h"

#include "view/material.h"

namespace house {

using namespace view;

namespace {
ShapeView roundedRect(double r) {
    return RoundedRectangle(r, CornerStyle::continuous);
}
const char* clarityName(GlassClarity c) {
    return c == GlassClarity::clear ? "clear" : "regular";
}
}  // namespace

View systemGlassBackground(View content, GlassClarity clarity, double r) {
    Shape shape = Shape::roundedRectangle(r, CornerStyle::continuous);
    if (systemHasGlass())
        return content.background(MaterialFill(shape, Materials::glass(clarityName(clarity))));
    MaterialStyle material =
        clarity == GlassClarity::clear ? Materials::ultraThin() : Materials::thin();
    return content.background(
        ZStack(Alignment::center(), MaterialFill(shape, material),
               roundedRect(r).strokeBorder(ColorValue(Color::white(0.18)), 1)));
}

View cardGlass(View content, double r) {
    Shape shape = Shape::roundedRectangle(r, CornerStyle::continuous);
    if (systemHasGlass()) {
        // Tinted black 0.32 when dark, white 0.62 otherwise: resolved when drawn.
        auto tint = ColorValue::dynamic(Color::white(0.62), Color::black(0.32));
        return content.background(MaterialFill(shape, Materials::glass("regular", tint)));
    }
    auto rim = ColorValue::dynamic(Color::white(0.4), Color::white(0.12));
    return content.background(ZStack(Alignment::center(), MaterialFill(shape, Materials::regular()),
                                     roundedRect(r).strokeBorder(rim, 1)));
}

void AdaptiveGlassView::viewDidChangeEffectiveAppearance(Appearance a) {
    GlassEffectView::viewDidChangeEffectiveAppearance(a);
    refreshTint();
}

void AdaptiveGlassView::refreshTint() {
    std::optional<Color> wanted;
    if (dimsInDarkMode && bestMatchesDark(effectiveAppearance())) wanted = Color::gray(0.04, 0.42);
    if (wanted == tintColor()) return;
    setTintColor(wanted);
}

std::unique_ptr<HostedView> SystemGlass::make() const {
    if (systemHasGlass()) return std::make_unique<AdaptiveGlassView>();
    auto v = std::make_unique<VisualEffectView>();
    v->material = 13;
    v->blendingMode = 0;
    v->state = 1;
    v->setWantsLayer(true);
    return v;
}

void SystemGlass::update(HostedView& hosted) const {
    if (auto* glass = dynamic_cast<GlassEffectView*>(&hosted); glass && systemHasGlass()) {
        if (glass->cornerRadius() != cornerRadius) glass->setCornerRadius(cornerRadius);
        int style = clarity == GlassClarity::clear ? 1 : 0;
        if (glass->style() != style) glass->setStyle(style);
        if (auto* adaptive = dynamic_cast<AdaptiveGlassView*>(glass)) {
            bool dims = clarity == GlassClarity::clear;
            if (adaptive->dimsInDarkMode != dims) {
                adaptive->dimsInDarkMode = dims;
                adaptive->refreshTint();
            }
        }
        return;
    }
    auto* effect = dynamic_cast<VisualEffectView*>(&hosted);
    if (!effect || !effect->layer) return;
    Layer& layer = *effect->layer;
    if (layer.cornerRadius != cornerRadius || !layer.masksToBounds) {
        layer.cornerRadius = cornerRadius;
        layer.cornerCurve = "continuous";
        layer.masksToBounds = true;
        ++layer.writes;
    }
}

View SystemGlass::draw(const HostedView& hosted) {
    if (const auto* glass = dynamic_cast<const GlassEffectView*>(&hosted)) {
        Shape shape = Shape::roundedRectangle(glass->cornerRadius(), CornerStyle::continuous);
        std::optional<ColorValue> tint;
        if (glass->tintColor()) tint = ColorValue(*glass->tintColor());
        return MaterialFill(shape,
                            Materials::glass(glass->style() == 1 ? "clear" : "regular", tint));
    }
    if (const auto* effect = dynamic_cast<const VisualEffectView*>(&hosted)) {
        MaterialStyle m = Materials::hudWindow();
        m.material = effect->material;
        m.blending = effect->blendingMode;
        m.state = effect->state;
        bool clips = effect->layer && effect->layer->masksToBounds;
        double r = clips ? effect->layer->cornerRadius : 0;
        return MaterialFill(Shape::roundedRectangle(r, CornerStyle::continuous), m);
    }
    return EmptyView();
}

}  // namespace house
