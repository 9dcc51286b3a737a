#include "view/render/color.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace view {

namespace {
int component255(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}
}  // namespace

std::string hexString(const Color& c) {
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", component255(c.red), component255(c.green),
                       component255(c.blue), component255(c.alpha));
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << hexString(c);
}

std::ostream& operator<<(std::ostream& os, const ColorValue& c) {
    if (!c.isDynamic()) return os << c.light();
    return os << "{light " << c.light() << ", dark " << c.dark() << "}";
}

std::string_view appearanceName(Appearance a) {
    switch (a) {
        case Appearance::light:
            return "light";
        case Appearance::dark:
            return "dark";
        case Appearance::lightHighContrast:
            return "light high contrast";
        case Appearance::darkHighContrast:
            return "dark high contrast";
        case Appearance::other:
            return "other";
    }
    return "other";
}

namespace SystemColor {
namespace {
ColorValue pair(Color l, Color d) {
    return ColorValue::dynamic(l, d);
}
}  // namespace
ColorValue accent() {
    return pair(Color::rgb255(0, 122, 255), Color::rgb255(10, 132, 255));
}
ColorValue label() {
    return pair(Color::black(0.85), Color::white(0.85));
}
ColorValue secondaryLabel() {
    return pair(Color::black(0.5), Color::white(0.55));
}
ColorValue tertiaryLabel() {
    return pair(Color::black(0.26), Color::white(0.25));
}
ColorValue quaternaryLabel() {
    return pair(Color::black(0.1), Color::white(0.1));
}
ColorValue separator() {
    return pair(Color::black(0.1), Color::white(0.1));
}
ColorValue windowBackground() {
    return pair(Color::rgb255(236, 236, 236), Color::rgb255(50, 50, 50));
}
ColorValue controlBackground() {
    return pair(Color::white(), Color::rgb255(30, 30, 30));
}
ColorValue red() {
    return pair(Color::rgb255(255, 59, 48), Color::rgb255(255, 69, 58));
}
ColorValue orange() {
    return pair(Color::rgb255(255, 149, 0), Color::rgb255(255, 159, 10));
}
ColorValue yellow() {
    return pair(Color::rgb255(255, 204, 0), Color::rgb255(255, 214, 10));
}
ColorValue green() {
    return pair(Color::rgb255(40, 205, 65), Color::rgb255(50, 215, 75));
}
ColorValue teal() {
    return pair(Color::rgb255(89, 173, 196), Color::rgb255(106, 196, 220));
}
ColorValue blue() {
    return pair(Color::rgb255(0, 122, 255), Color::rgb255(10, 132, 255));
}
ColorValue indigo() {
    return pair(Color::rgb255(88, 86, 214), Color::rgb255(94, 92, 230));
}
ColorValue purple() {
    return pair(Color::rgb255(175, 82, 222), Color::rgb255(191, 90, 242));
}
ColorValue pink() {
    return pair(Color::rgb255(255, 45, 85), Color::rgb255(255, 55, 95));
}
ColorValue gray() {
    return pair(Color::rgb255(142, 142, 147), Color::rgb255(152, 152, 157));
}
}  // namespace SystemColor

}  // namespace view
