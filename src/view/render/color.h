#pragma once
// Colours of the view layer: sRGB values with opacity, the two appearances, and
// colours that hold one value per appearance and are resolved when drawn.
//
// A ColorValue is either one fixed colour or a light/dark pair. Views keep the
// unresolved value; the renderer resolves it against the drawing appearance, so a
// change of appearance repaints without rebuilding any view.

#include <memory>
#include <ostream>
#include <string>

namespace view {

// One sRGB colour, components 0…1, straight (not premultiplied) alpha.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Components given as integers over 255.
    static constexpr Color rgb255(int r, int g, int b, double alpha = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    static constexpr Color white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static constexpr Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
    static constexpr Color gray(double white, double alpha = 1) {
        return {white, white, white, alpha};
    }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // The same colour with its opacity multiplied by `factor`.
    constexpr Color opacity(double factor) const { return {red, green, blue, alpha * factor}; }

    friend bool operator==(const Color&, const Color&) = default;
};

std::ostream& operator<<(std::ostream& os, const Color& c);
// "#rrggbbaa" with each component rounded to 0…255.
std::string hexString(const Color& c);

// The appearance a window draws in. The high-contrast variants best-match their
// plain counterparts; `other` stands for an appearance that matches neither name.
enum class Appearance { light, dark, lightHighContrast, darkHighContrast, other };

// True when the appearance's best match among dark and light is dark.
constexpr bool bestMatchesDark(Appearance a) {
    return a == Appearance::dark || a == Appearance::darkHighContrast;
}
std::string_view appearanceName(Appearance a);

// A colour as views hold it: fixed, or one value for each appearance.
class ColorValue {
  public:
    ColorValue() : light_(Color::clear()), dark_(Color::clear()) {}
    ColorValue(Color c) : light_(c), dark_(c) {}  // NOLINT: a fixed colour is a colour value
    static ColorValue dynamic(Color light, Color dark) { return ColorValue(light, dark, true); }

    Color resolve(Appearance a) const { return bestMatchesDark(a) ? dark_ : light_; }
    bool isDynamic() const { return dynamic_; }
    Color light() const { return light_; }
    Color dark() const { return dark_; }
    // The same colour value with both opacities multiplied by `factor`.
    ColorValue opacity(double factor) const {
        return ColorValue(light_.opacity(factor), dark_.opacity(factor), dynamic_);
    }

    friend bool operator==(const ColorValue&, const ColorValue&) = default;

  private:
    ColorValue(Color l, Color d, bool dyn) : light_(l), dark_(d), dynamic_(dyn) {}
    Color light_;
    Color dark_;
    bool dynamic_ = false;
};

std::ostream& operator<<(std::ostream& os, const ColorValue& c);

// The platform's named colours, as this layer draws them.
namespace SystemColor {
ColorValue accent();
ColorValue label();
ColorValue secondaryLabel();
ColorValue tertiaryLabel();
ColorValue quaternaryLabel();
ColorValue separator();
ColorValue windowBackground();
ColorValue controlBackground();
ColorValue red();
ColorValue orange();
ColorValue yellow();
ColorValue green();
ColorValue teal();
ColorValue blue();
ColorValue indigo();
ColorValue purple();
ColorValue pink();
ColorValue gray();
}  // namespace SystemColor

}  // namespace view
