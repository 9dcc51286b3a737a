#include "kit/house/primitives.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "view/material.h"

namespace house {

using namespace view;

View TopEdgeHighlight(Shape shape, ColorValue color) {
    Gradient fade = Gradient::linear({{color, 0}, {color.opacity(0), 1}}, {0.5, 0}, {0.5, 0.22});
    // Below 22 % of the height the line is clear: drawing stops there.
    Shape band = Shape::custom([](Rect r) {
        Path p;
        // Whole points, so that the clip stays a plain rectangle of pixels.
        double x0 = std::floor(r.minX() - 1), y0 = std::floor(r.minY() - 1);
        double x1 = std::ceil(r.maxX() + 1), y1 = std::ceil(r.minY() + r.height() * 0.22 + 1);
        p.addRect({x0, y0, x1 - x0, y1 - y0});
        return p;
    });
    return ShapeView(shape).strokeBorder(fade, 1).clipShape(band).allowsHitTesting(false);
}

View HouseFrost() {
    MaterialStyle m = Materials::popover();
    m.blending = 0;
    m.state = 1;
    return MaterialFill(Shape::rectangle(), m);
}

View HouseGlass(Shape shape, bool shadow) {
    std::vector<View> layers;
    if (shadow) {
        // The frost above samples what lies behind the window, so on screen the
        // shadow shows only outside the shape; it is cut out under it here.
        View cast = ShapeView(shape)
                        .fill(House::navyDeep())
                        .blur(35)
                        .offset(0, 30)
                        .padding(Edge::horizontal, 8);
        layers.push_back(ZStack(Alignment::center(), cast,
                                ShapeView(shape).fill(ColorValue(Color::black())).destinationOut())
                             .compositingGroup());
    }
    layers.push_back(HouseFrost().clipShape(shape));
    layers.push_back(ShapeView(shape).fill(House::dusk()));
    layers.push_back(ShapeView(shape).fill(House::canvas()));
    layers.push_back(TopEdgeHighlight(shape, House::frostHigh()));
    layers.push_back(ShapeView(shape).strokeBorder(House::frost(), 0.5));
    layers.push_back(ShapeView(shape.inset(-0.5)).stroke(House::navy(), 0.5));
    return ZStack(Alignment::center(), std::move(layers));
}

namespace {
struct ModuleLook {
    Shape shape;
    bool hovering, pressed, lifted;
    friend bool operator==(const ModuleLook&, const ModuleLook&) = default;
};
}  // namespace

View HouseModule(Shape shape, bool hovering, bool pressed, bool lifted) {
    return Component("HouseModule", ModuleLook{std::move(shape), hovering, pressed, lifted},
                     [](const ModuleLook& m, const Environment&) {
                         const ColorValue& fill =
                             m.pressed ? House::frostPressed()
                                       : (m.hovering ? House::frostMid() : House::frostLow());
                         // The shadow is always there, clear when not lifted, so a change can fade
                         // it.
                         ColorValue shadow =
                             m.lifted ? House::liftShadow() : ColorValue(Color::clear());
                         return ZStack(Alignment::center(),
                                       ShapeView(m.shape).fill(fill).shadow(shadow, 8, 0, 6),
                                       TopEdgeHighlight(m.shape, House::frostHigh()),
                                       ShapeView(m.shape).strokeBorder(House::frostBright(), 0.5));
                     });
}

View houseModule(View content, double r, bool hovering, bool lifted) {
    return content.background(
        HouseModule(Shape::roundedRectangle(r, CornerStyle::continuous), hovering, false, lifted));
}

namespace {
struct SwitchLook {
    bool on;
    double width, height;
    friend bool operator==(const SwitchLook&, const SwitchLook&) = default;
};
}  // namespace

View HouseSwitch::body() const {
    bool on = isOn();
    View label = Component("HouseSwitch", SwitchLook{on, width, height},
                           [](const SwitchLook& s, const Environment&) {
                               double d = std::max(0.0, s.height - 4);
                               View knob = Circle()
                                               .fill(ColorValue(Color::white()))
                                               .shadow(ColorValue(Color::black(0.3)), 1.5, 0, 1)
                                               .frame(d, d)
                                               .id("knob")
                                               .padding(2);
                               return ZStack(s.on ? Alignment::trailing() : Alignment::leading(),
                                             Capsule()
                                                 .fill(s.on ? House::accent() : House::track())
                                                 .frame(s.width, s.height),
                                             knob)
                                   .contentShape(Shape::capsule());
                           });
    return label.accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(title)
        .accessibilityValue(on ? "On" : "Off")
        .accessibilityAddTraits("toggle");
}

double HouseSlider::knobCentre(double width) const {
    double span = hi - lo < 0.0001 ? 0.0001 : hi - lo;
    double v = std::clamp(value(), lo, std::max(lo, hi));
    return (width - knob) * (v - lo) / span + knob / 2;
}

void HouseSlider::drag(double x, double width, bool isEnabled) const {
    if (!isEnabled) return;
    double span = hi - lo < 0.0001 ? 0.0001 : hi - lo;
    double t = x - knob / 2;
    if (width - knob > 1) t = t / (width - knob);
    value = lo + span * std::clamp(t, 0.0, 1.0);
}

void HouseSlider::increment() const {
    value = std::min(hi, value() + (hi - lo) / 20);
}
void HouseSlider::decrement() const {
    value = std::max(lo, value() - (hi - lo) / 20);
}

std::string HouseSlider::accessibilityValue() const {
    double v = value();
    // A value that is not finite, or beyond what an integer holds, reads as the
    // nearest integer there is (0 for not-a-number) rather than overflowing.
    if (std::isnan(v)) return "0";
    constexpr double kLimit = 9.0e18;
    return fmt::format("{}", static_cast<long long>(std::round(std::clamp(v, -kLimit, kLimit))));
}

View HouseSlider::body() const {
    HouseSlider self = *this;
    double k = knob;
    return GeometryReader([self, k](Size size) {
               double c = self.knobCentre(size.width);
               View track = Capsule()
                                .fill(House::track())
                                .frame(View::FrameOptions{.maxWidth = infinity, .alignment = {}})
                                .frame(View::FrameOptions{.height = 6});
               View fill = Capsule().fill(House::accent()).frame(std::max(6.0, c), 6);
               View knobView =
                   Circle()
                       .fill(ColorValue(Color::white()))
                       .shadow(ColorValue(Color::black(0.3)), 2, 0, 1)
                       .overlay(Circle().strokeBorder(ColorValue(Color::black(0.08)), 0.5))
                       .frame(k, k)
                       .id("knob")
                       .offset(c - k / 2, 0);
               return ZStack(Alignment::leading(), track, fill.id("fill"), knobView)
                   .frame(View::FrameOptions{
                       .width = size.width, .height = k, .alignment = Alignment::leading()})
                   .contentShape(Shape::rectangle());
           })
        .frame(View::FrameOptions{.height = knob})
        .accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(title)
        .accessibilityValue(accessibilityValue())
        .accessibilityAddTraits("adjustable");
}

}  // namespace house
