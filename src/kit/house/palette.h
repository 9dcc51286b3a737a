#pragma once
// The shared springs and the House palette of the kit's design system.
//
// Every member is built once, on first read, under the language's once-only guard
// (safe from any thread), and never changes. Two-valued colours keep both values
// and resolve to the dark one when the drawing appearance best matches dark.

#include "view/render/color.h"

namespace house {

using view::Color;
using view::ColorValue;

// A spring animation: response (period, seconds), damping fraction (1: critically
// damped, no overshoot) and blend duration.
struct Spring {
    double response = 0;
    double dampingFraction = 1;
    double blendDuration = 0;
    friend bool operator==(const Spring&, const Spring&) = default;
};

namespace OrrinvelMotion {
const Spring& standard();
const Spring& quick();
const Spring& springy();
const Spring& gentle();
const Spring& slow();
}  // namespace OrrinvelMotion

namespace House {
// A colour that draws as `dark` in a dark appearance and as `light` otherwise.
ColorValue dynamicColor(Color light, Color dark);

const ColorValue& accent();
const ColorValue& ink();
const ColorValue& inkSoft();
const ColorValue& canvas();
const ColorValue& dusk();
const ColorValue& frost();
const ColorValue& navyDeep();
const ColorValue& navy();
const ColorValue& frostHigh();
const ColorValue& frostLow();
const ColorValue& frostMid();
const ColorValue& frostPressed();
const ColorValue& frostBright();
const ColorValue& liftShadow();
const ColorValue& rule();
const ColorValue& track();
const ColorValue& hairline();
const ColorValue& accentShade();
const ColorValue& wash();
}  // namespace House

namespace HouseWelcomePalette {
const ColorValue& ruleStrong();
const ColorValue& accentWash();
const ColorValue& green();
const ColorValue& orange();
}  // namespace HouseWelcomePalette

}  // namespace house
