#include "ui/settings/window/area_pictogram.h"

#include "kit/house/palette.h"
#include "ui/panel/pictograms.h"

namespace kesta {

using namespace view;
using platform::Rect;
namespace House = house::House;

namespace {

// The first place a drag there picks, if any.
std::optional<WindowAction> firstAction(const SnapAreaChoice& choice) {
    if (auto a = choice.windowAction()) return a;
    if (auto c = choice.compoundArea()) {
        const auto actions = c->actions();
        if (!actions.empty()) return actions.front();
    }
    return std::nullopt;
}

Rect markerRect(SnapDirectional d, double W, double H) {
    using D = SnapDirectional;
    switch (d) {
        case D::topLeft:
            return {0, 0, 7, 7};
        case D::top:
            return {7, 0, W - 14, 2.5};
        case D::topRight:
            return {W - 7, 0, 7, 7};
        case D::left:
            return {0, 4.2, 2.5, H - 8.4};
        case D::right:
            return {W - 2.5, 4.2, 2.5, H - 8.4};
        case D::bottomLeft:
            return {0, H - 7, 7, 7};
        case D::bottom:
            return {7, H - 2.5, W - 14, 2.5};
        case D::bottomRight:
            return {W - 7, H - 7, 7, 7};
    }
    return {};
}

View placed(View shape, const Rect& r) {
    return shape.frame(r.width(), r.height()).offset(r.minX(), r.minY());
}

}  // namespace

AreaPictogramGeometry areaPictogramGeometry(SnapDirectional directional,
                                            const SnapAreaChoice& choice, double aspect,
                                            double width) {
    const double a = ui::drawableAspect(aspect);
    const double W = width;
    const double H = rounded(W / a);
    AreaPictogramGeometry g{.screen = {W, H}, .screenRadius = 0.11 * W};
    if (auto action = firstAction(choice)) {
        // The screen less a 2-point margin; each place half a point inside its share.
        const Rect u = ui::pictogramRect(*action, a);
        double w = u.width() * (W - 4) - 1;
        double h = u.height() * (H - 4) - 1;
        if (w <= 2) w = 2;
        if (h <= 2) h = 2;
        g.target = Rect{u.minX() * (W - 4) + 2.5, u.minY() * (H - 4) + 2.5, w, h};
    }
    g.marker = markerRect(directional, W, H);
    g.markerRadius = directional.isCorner() ? 3 : 1.25;
    return g;
}

View AreaPictogram(SnapDirectional directional, SnapAreaChoice choice, double aspect,
                   double width) {
    const AreaPictogramGeometry g = areaPictogramGeometry(directional, choice, aspect, width);
    const Rect screen{0, 0, g.screen.width, g.screen.height};
    std::vector<View> layers;
    layers.push_back(placed(RoundedRectangle(g.screenRadius).fill(House::hairline()), screen));
    layers.push_back(placed(
        RoundedRectangle(g.screenRadius).strokeBorder(House::inkSoft().opacity(0.45), 1), screen));
    if (g.target)
        layers.push_back(
            placed(RoundedRectangle(1.5).fill(House::accent().opacity(0.55)), *g.target));
    layers.push_back(placed(RoundedRectangle(g.markerRadius).fill(House::accent()), g.marker));
    return ZStack(Alignment::topLeading(), std::move(layers))
        .frame(g.screen.width, g.screen.height, Alignment::topLeading())
        .allowsHitTesting(false)
        .accessibilityHidden(true);
}

}  // namespace kesta
