#include "ui/panel/panel_theme.h"

#include "kit/house/palette.h"

namespace ui::KestaPanelTheme {

using view::Color;
using view::FontWeight;

namespace {
ColorValue pair(Color light, Color dark) { return house::House::dynamicColor(light, dark); }
Color rgb(int r, int g, int b, double alpha = 1) { return Color::rgb255(r, g, b, alpha); }
}  // namespace

#define KESTA_PANEL_VALUE(Type, name, ...) \
    const Type& name() {                   \
        static const Type value = __VA_ARGS__; \
        return value;                      \
    }

KESTA_PANEL_VALUE(ColorValue, ink, pair(rgb(29, 29, 31), rgb(245, 245, 247)))
KESTA_PANEL_VALUE(ColorValue, inkSoft, pair(rgb(72, 72, 77), rgb(209, 209, 214)))
KESTA_PANEL_VALUE(ColorValue, inkFaint, pair(rgb(99, 99, 104), rgb(161, 161, 166)))
KESTA_PANEL_VALUE(ColorValue, accent, pair(rgb(10, 108, 240), rgb(10, 98, 216)))
KESTA_PANEL_VALUE(ColorValue, accentText, pair(rgb(10, 95, 208), rgb(108, 178, 255)))
KESTA_PANEL_VALUE(ColorValue, accentWash, pair(rgb(10, 108, 240, 0.12), rgb(64, 156, 255, 0.20)))
KESTA_PANEL_VALUE(ColorValue, glassTint, pair(rgb(246, 247, 251, 0.62), rgb(36, 37, 44, 0.58)))
KESTA_PANEL_VALUE(ColorValue, topGlint, pair(Color::white(0.80), Color::white(0.14)))
KESTA_PANEL_VALUE(ColorValue, glassRim, pair(Color::white(0.50), Color::white(0.12)))
KESTA_PANEL_VALUE(ColorValue, glassEdge, pair(Color::black(0.07), Color::black(0.50)))
KESTA_PANEL_VALUE(ColorValue, shadowFar, pair(rgb(30, 30, 70, 0.20), Color::black(0.45)))
KESTA_PANEL_VALUE(ColorValue, shadowNear, pair(rgb(30, 30, 70, 0.08), Color::black(0.25)))
KESTA_PANEL_VALUE(ColorValue, hair, pair(Color::black(0.08), Color::white(0.09)))
KESTA_PANEL_VALUE(ColorValue, wash, pair(Color::black(0.055), Color::white(0.09)))
KESTA_PANEL_VALUE(ColorValue, capFill, pair(Color::white(0.75), Color::white(0.12)))
KESTA_PANEL_VALUE(ColorValue, capRim, pair(Color::black(0.12), Color::white(0.16)))
KESTA_PANEL_VALUE(ColorValue, onAccent, ColorValue(Color::white()))
KESTA_PANEL_VALUE(ColorValue, onAccentSoft, ColorValue(Color::white(0.92)))
KESTA_PANEL_VALUE(ColorValue, onAccentWash, ColorValue(Color::white(0.20)))

KESTA_PANEL_VALUE(Font, titleFont, Font::system(14, FontWeight::semibold))
KESTA_PANEL_VALUE(Font, statusFont, Font::system(12.5))
KESTA_PANEL_VALUE(Font, sectionFont, Font::system(11.5, FontWeight::semibold))
KESTA_PANEL_VALUE(Font, rowTitleFont, Font::system(13.5, FontWeight::medium))
KESTA_PANEL_VALUE(Font, rowDetailFont, Font::system(11.5))
KESTA_PANEL_VALUE(Font, commandFont, Font::system(13))
KESTA_PANEL_VALUE(Font, commandKeyFont, Font::system(12).monospacedDigit())
KESTA_PANEL_VALUE(Font, captionFont, Font::system(12))
KESTA_PANEL_VALUE(Font, buttonFont, Font::system(13, FontWeight::medium))

#undef KESTA_PANEL_VALUE

}  // namespace ui::KestaPanelTheme
