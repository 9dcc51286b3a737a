#pragma once
// The House building blocks: the layered glass surface, the behind-window frost,
// the module surface with hover, press and lift states, the top-edge highlight,
// and the on/off switch and slider. None keeps state: flags come from the caller,
// values go through the caller's bindings.

#include <string>

#include "kit/house/palette.h"
#include "view/binding.h"
#include "view/view.h"

namespace house {

// Layers of glass over a behind-window blur, with an optional drop shadow.
view::View HouseGlass(view::Shape shape, bool shadow);
// The behind-window blur: the popover material, blending behind the window, always active.
view::View HouseFrost();
view::View HouseModule(view::Shape shape, bool hovering, bool pressed, bool lifted);
// `content` over a module of a continuous rounded rectangle (never pressed).
view::View houseModule(view::View content, double cornerRadius, bool hovering, bool lifted);
// A 1-point line inside the shape's edge fading from `color` at the top to clear
// at 22 % of the height; it takes no hits.
view::View TopEdgeHighlight(view::Shape shape, view::ColorValue color);

// The on/off switch. `toggle()` is what a click does.
struct HouseSwitch {
    std::string title;
    view::Binding<bool> isOn;
    double width = 0;
    double height = 0;

    view::View body() const;
    void toggle() const { isOn = !isOn(); }
    // The spring the switch animates with.
    static const Spring& animation() { return OrrinvelMotion::quick(); }
};

struct HouseSlider {
    std::string title;
    view::Binding<double> value;
    double lo = 0;
    double hi = 1;
    double knob = 20;

    view::View body() const;
    // Knob centre for a width: (W − knob) × (v − lo) / span + knob / 2.
    double knobCentre(double width) const;
    // What a drag at x (in the slider's own coordinates) writes, unless disabled.
    void drag(double x, double width, bool isEnabled) const;
    void increment() const;
    void decrement() const;
    // The accessibility value: the value rounded, halves away from zero.
    std::string accessibilityValue() const;
};

}  // namespace house
