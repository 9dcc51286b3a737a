#include "kit/house/palette.h"

namespace house {

namespace OrrinvelMotion {
const Spring& standard() {
    static const Spring s{0.24, 1.0, 0};
    return s;
}
const Spring& quick() {
    static const Spring s{0.2, 1.0, 0};
    return s;
}
const Spring& springy() {
    static const Spring s{0.34, 0.92, 0};
    return s;
}
const Spring& gentle() {
    static const Spring s{0.3, 1.0, 0};
    return s;
}
const Spring& slow() {
    static const Spring s{0.42, 1.0, 0};
    return s;
}
}  // namespace OrrinvelMotion

namespace {
constexpr Color rgb(int r, int g, int b, double a = 1) {
    return Color::rgb255(r, g, b, a);
}
constexpr Color white(double a) {
    return Color::white(a);
}
constexpr Color black(double a) {
    return Color::black(a);
}
}  // namespace

namespace House {

ColorValue dynamicColor(Color light, Color dark) {
    return ColorValue::dynamic(light, dark);
}

#define HOUSE_COLOR(name, light, dark)                                 \
    const ColorValue& name() {                                         \
        static const ColorValue value = dynamicColor((light), (dark)); \
        return value;                                                  \
    }

HOUSE_COLOR(accent, rgb(10, 111, 232), rgb(10, 111, 232))
HOUSE_COLOR(ink, rgb(29, 29, 31), rgb(245, 245, 247))
HOUSE_COLOR(inkSoft, rgb(69, 69, 76), rgb(196, 196, 204))
HOUSE_COLOR(canvas, rgb(246, 247, 251, 0.7), rgb(30, 32, 42, 0.66))
HOUSE_COLOR(dusk, Color::clear(), rgb(22, 26, 44, 0.55))
HOUSE_COLOR(frost, white(0.92), white(0.16))
HOUSE_COLOR(navyDeep, rgb(8, 24, 72, 0.34), black(0.55))
HOUSE_COLOR(navy, rgb(10, 30, 80, 0.08), black(0.4))
HOUSE_COLOR(frostHigh, white(0.95), white(0.14))
HOUSE_COLOR(frostLow, white(0.72), white(0.08))
HOUSE_COLOR(frostMid, white(0.86), white(0.13))
HOUSE_COLOR(frostPressed, white(0.94), white(0.17))
HOUSE_COLOR(frostBright, white(0.95), white(0.12))
HOUSE_COLOR(liftShadow, rgb(14, 36, 96, 0.12), black(0.3))
HOUSE_COLOR(rule, black(0.1), white(0.12))
HOUSE_COLOR(track, black(0.12), white(0.16))
HOUSE_COLOR(hairline, black(0.07), white(0.12))
HOUSE_COLOR(accentShade, rgb(10, 111, 232, 0.3), black(0.4))
HOUSE_COLOR(wash, black(0.06), white(0.08))

}  // namespace House

namespace HouseWelcomePalette {
using House::dynamicColor;
HOUSE_COLOR(ruleStrong, black(0.2), white(0.28))
HOUSE_COLOR(accentWash, rgb(10, 111, 232, 0.07), rgb(10, 132, 255, 0.16))
HOUSE_COLOR(green, rgb(52, 199, 89), rgb(52, 199, 89))
HOUSE_COLOR(orange, rgb(255, 149, 0), rgb(255, 149, 0))
}  // namespace HouseWelcomePalette

#undef HOUSE_COLOR

}  // namespace house
