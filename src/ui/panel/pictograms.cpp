#include "ui/panel/pictograms.h"

#include <algorithm>
#include <cmath>

#include "geometry/snap_calculator.h"
#include "kit/house/palette.h"
#include "ui/panel/desktop_picture.h"

namespace ui {

using kesta::WindowAction;
using namespace view;
namespace House = house::House;

platform::Rect pictogramRect(WindowAction action, double aspect) {
    const double a = std::isfinite(aspect) ? std::max(0.1, aspect) : 0.1;
    // A canvas never flatter than one point, so the unit conversion never divides by zero.
    const double H = std::max(1.0, rounded(1600 / a));
    const platform::Rect start(432, rounded((1 - 0.56) * H / 2), 736, rounded(0.56 * H));
    platform::Rect r = start;
    switch (action) {
        case WindowAction::larger:
        case WindowAction::smaller: {
            const double s = action == WindowAction::larger ? 1 : -1;
            const double dx = 128 * s, dy = 0.08 * H * s;
            r = {start.minX() - dx, start.minY() - dy, start.width() + 2 * dx,
                 start.height() + 2 * dy};
            break;
        }
        case WindowAction::restore:
        case WindowAction::nextDisplay:
        case WindowAction::previousDisplay:
            break;
        default: {
            kesta::SnapScreen screen{.id = "pictogram",
                                     .frame = {0, 0, 1600, H},
                                     .visibleFrame = {0, 0, 1600, H}};
            kesta::SnapRequest request{.action = action,
                                       .window = start,
                                       .screens = {screen},
                                       .settings = {.gap = 0,
                                                    .repeatMode = kesta::RepeatMode::cycleSizes,
                                                    .almostMaximizeShare = 0.9,
                                                    .sizeStep = 30}};
            auto result = kesta::SnapCalculator::calculate(request);
            // No result or the no-action answer keeps the start window.
            if (result) r = result->rect;
            break;
        }
    }
    return {r.minX() / 1600, (H - r.maxY()) / H, r.width() / 1600, r.height() / H};
}

std::optional<std::string_view> symbolName(WindowAction action) {
    switch (action) {
        case WindowAction::larger: return "arrow.up.left.and.arrow.down.right";
        case WindowAction::smaller: return "arrow.down.right.and.arrow.up.left";
        case WindowAction::center: return "plus";
        case WindowAction::restore: return "arrow.uturn.backward";
        case WindowAction::moveLeft: return "arrow.left";
        case WindowAction::moveRight: return "arrow.right";
        case WindowAction::moveUp: return "arrow.up";
        case WindowAction::moveDown: return "arrow.down";
        case WindowAction::nextDisplay: return "arrow.right.to.line";
        case WindowAction::previousDisplay: return "arrow.left.to.line";
        default: return std::nullopt;
    }
}

std::optional<std::string_view> symbolName(const kesta::ShortcutTarget& target) {
    using Kind = kesta::ShortcutTarget::Kind;
    switch (target.kind()) {
        case Kind::action: return symbolName(*target.action());
        case Kind::todo:
            return *target.todoCommand() == kesta::TodoCommand::toggleTodo
                       ? "checklist"
                       : "arrow.left.and.right";
        case Kind::layout: return "rectangle.3.group";
        case Kind::sizePicker: return "square.grid.3x2";
    }
    return std::nullopt;
}

double drawableAspect(double aspect) {
    return std::isfinite(aspect) && aspect > 0 ? aspect : 1.6;
}

double snapSceneAspect(const std::vector<kesta::KestaDisplay>& displays) {
    if (displays.empty()) return 1.6;
    const auto& frame = displays.front().frame;
    const double w = frame.size.width, h = frame.size.height;
    if (!(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return 1.6;
    return std::clamp(w / h, 0.5, 3.0);
}

namespace {

struct PlaceProps {
    platform::Rect place;
    std::optional<std::string> symbol;
    double aspect;
    double width;
    bool onAccent;
    friend bool operator==(const PlaceProps&, const PlaceProps&) = default;
};

// `v` with its top-left corner at (x, y) of a top-leading stack.
View at(View v, double x, double y) { return v.padding(EdgeInsets{y, x, 0, 0}); }

View placeBody(const PlaceProps& p) {
    const double W = p.width;
    const double H = rounded(W / drawableAspect(p.aspect));
    const auto& pl = p.place;
    const double x = 2 + pl.minX() * (W - 4);
    const double y = 2 + pl.minY() * (H - 4);
    const double w = std::max(2.0, pl.width() * (W - 4));
    const double h = std::max(2.0, pl.height() * (H - 4));
    std::vector<View> layers;
    layers.push_back(RoundedRectangle(0.11 * W).fill(p.onAccent ? ColorValue(Color::white(0.18))
                                                                : House::hairline()));
    layers.push_back(RoundedRectangle(0.11 * W).strokeBorder(
        p.onAccent ? ColorValue(Color::white(0.7)) : House::inkSoft().opacity(0.45), 1));
    layers.push_back(at(RoundedRectangle(std::max(1.5, 0.05 * W))
                            .fill(p.onAccent ? ColorValue(Color::white()) : House::accent())
                            .frame(w - 1, h - 1),
                        x + 0.5, y + 0.5));
    if (p.symbol) {
        layers.push_back(at(Symbol(*p.symbol, {.pointSize = std::max(6.0, 0.62 * std::min(w, h)),
                                               .weight = FontWeight::bold})
                                .foregroundStyle(p.onAccent ? House::accent()
                                                            : ColorValue(Color::white()))
                                .frame(w, h),
                            x, y));
    }
    return ZStack(Alignment::topLeading(), std::move(layers))
        .frame(W, H, Alignment::topLeading())
        .accessibilityHidden(true);
}

}  // namespace

View PlacePictogram(platform::Rect place, std::optional<std::string> symbol, double aspect,
                    double width, bool onAccent) {
    return Component("PlacePictogram",
                     PlaceProps{place, std::move(symbol), aspect, width, onAccent},
                     [](const PlaceProps& p, const Environment&) { return placeBody(p); });
}

View ActionPictogram(WindowAction action, double aspect, double width, bool onAccent) {
    auto symbol = symbolName(action);
    return PlacePictogram(pictogramRect(action, aspect),
                          symbol ? std::optional<std::string>(std::string(*symbol)) : std::nullopt,
                          aspect, width, onAccent);
}

namespace {

View frontContent(const ScreenSceneOptions& o, platform::Rect r) {
    std::vector<View> items;
    const double side = std::min(r.width(), r.height());
    if (o.symbol) {
        const double size = std::max(10.0, side * (o.label ? 0.2 : 0.28));
        items.push_back(Symbol(*o.symbol, {.pointSize = size, .weight = FontWeight::semibold})
                            .foregroundStyle(Color::white())
                            .shadow(Color::black(0.25), 3));
    }
    if (o.label && r.width() > 90) {
        items.push_back(Text(*o.label)
                            .font(Font::system(11.5, FontWeight::semibold))
                            .foregroundStyle(Color::gray(0.1))
                            .lineLimit(1)
                            .padding(Edge::horizontal, 10)
                            .frame(View::FrameOptions{.height = 24})
                            .background(ZStack(Alignment::center(),
                                               Capsule().fill(Color::white(0.82)),
                                               Capsule().strokeBorder(Color::white(), 0.5))
                                            .shadow(Color::black(0.12), 4, 0, 1))
                            .padding(6));
    }
    if (items.empty()) return EmptyView();
    return VStack(VStackOptions{.spacing = 8}, std::move(items));
}

View marker(kesta::SnapDirectional area, double W, double H) {
    using D = kesta::SnapDirectional;
    const double m = std::max(4.0, 0.014 * W);
    const double e = 0.1 * W;
    View shape;
    double x = 0, y = 0;
    if (area.isCorner()) {
        const bool left = area == D::topLeft || area == D::bottomLeft;
        const bool top = area == D::topLeft || area == D::topRight;
        x = left ? m : W - 3.4 * m;
        y = top ? m : H - 3.4 * m;
        shape = Circle().fill(Color::white()).frame(2.4 * m, 2.4 * m);
    } else {
        Size s{};
        switch (area) {
            case D::top: x = e, y = 0, s = {W - 2 * e, m}; break;
            case D::bottom: x = e, y = H - m, s = {W - 2 * e, m}; break;
            case D::left: x = 0, y = e, s = {m, H - 2 * e}; break;
            default: x = W - m, y = e, s = {m, H - 2 * e}; break;
        }
        shape = Capsule().fill(Color::white()).frame(s.width, s.height);
    }
    return at(shape.shadow(House::accent().opacity(0.8), 6), x, y);
}

View sceneBody(const ScreenSceneOptions& o, Size size) {
    const double W = size.width, H = size.height;
    const double s = W / 500;
    const double t = std::max(6.0, 0.035 * H);
    const double g = std::max(1.5, o.gap * W / 1512) / 2;
    const double q = std::max(4.0, 10 * s);
    std::vector<platform::Rect> rects;
    for (const auto& p : o.places) {
        platform::Rect r(p.minX() * W + g, t + p.minY() * (H - t) + g,
                         std::max(4.0, p.width() * W - 2 * g),
                         std::max(4.0, p.height() * (H - t) - 2 * g));
        rects.push_back(r);
    }
    std::vector<View> layers;
    layers.push_back(DesktopPicture(Size{W, H}));
    layers.push_back(Rectangle().fill(Color::white(0.3)).frame(W, t));
    if (!rects.empty()) {
        std::vector<View> holes;
        for (const auto& r : rects)
            holes.push_back(at(RoundedRectangle(q).fill(Color::black()).frame(r.width(), r.height()),
                               r.minX(), r.minY()));
        // Blurred once per size, not at every drawing.
        View frost = FrostedDesktopPicture(Size{W, H}, std::max(4.0, 9 * s), 1.2).frame(W, H);
        layers.push_back(frost.mask(ZStack(Alignment::topLeading(), std::move(holes))
                                       .frame(W, H, Alignment::topLeading())));
    }
    for (size_t i = rects.size(); i-- > 0;) {
        const bool front = i == 0;
        const auto& r = rects[i];
        auto tile = ZStack(Alignment::center(),
                           RoundedRectangle(q).fill(Color::white(front ? 0.22 : 0.14)),
                           RoundedRectangle(q).fill(House::accent().opacity(front ? 0.22 : 0.08)),
                           RoundedRectangle(q).strokeBorder(Color::white(front ? 0.85 : 0.5),
                                                            front ? 1.2 : 0.8),
                           front ? frontContent(o, r) : EmptyView())
                        .frame(r.width(), r.height())
                        .shadow(Color::black(front ? 0.18 : 0.08), 6 * s, 0, 2 * s)
                        .id("tile." + std::to_string(i));
        layers.push_back(at(tile, r.minX(), r.minY()));
    }
    if (o.area) layers.push_back(marker(*o.area, W, H));
    return ZStack(Alignment::topLeading(), std::move(layers)).frame(W, H, Alignment::topLeading());
}

}  // namespace

View ScreenScene(ScreenSceneOptions options) {
    const double aspect = drawableAspect(options.aspect);
    const double radius = options.cornerRadius;
    return Component("ScreenScene", std::move(options),
                     [](const ScreenSceneOptions& o, const Environment&) {
                         return GeometryReader([o](Size size) { return sceneBody(o, size); });
                     })
        .aspectRatio(aspect, ContentMode::fit)
        .clipShape(Shape::roundedRectangle(radius))
        .overlay(RoundedRectangle(radius).strokeBorder(House::rule(), 0.5))
        .accessibilityHidden(true);
}

}  // namespace ui
