#include "ui/controls/settings_theme.h"

#include "kit/house/palette.h"

namespace ui::KestaSettingsTheme {

using view::Color;
using view::ColorValue;

namespace {
constexpr Color rgb(int r, int g, int b) { return Color::rgb255(r, g, b); }
ColorValue pair(Color light, Color dark) { return house::House::dynamicColor(light, dark); }
}  // namespace

#define KESTA_THEME_COLOR(name, light, dark)      \
    const ColorValue& name() {                    \
        static const ColorValue value = pair(light, dark); \
        return value;                             \
    }

KESTA_THEME_COLOR(accent, rgb(10, 108, 240), rgb(10, 98, 216))
KESTA_THEME_COLOR(ink, rgb(29, 29, 31), rgb(245, 245, 247))
KESTA_THEME_COLOR(inkSoft, rgb(72, 72, 77), rgb(209, 209, 214))
KESTA_THEME_COLOR(inkFaint, rgb(99, 99, 104), rgb(161, 161, 166))
KESTA_THEME_COLOR(inkMute, rgb(168, 168, 173), rgb(99, 99, 102))
KESTA_THEME_COLOR(backdrop, rgb(244, 244, 247), rgb(30, 30, 33))
KESTA_THEME_COLOR(sidebarBackdrop, Color::white(), rgb(43, 43, 46))
KESTA_THEME_COLOR(cardFill, Color::white(), Color::white(0.06))
KESTA_THEME_COLOR(cardRim, Color::black(0.08), Color::white(0.08))
KESTA_THEME_COLOR(hair, Color::black(0.08), Color::white(0.09))
KESTA_THEME_COLOR(fieldWash, Color::black(0.06), Color::white(0.08))
KESTA_THEME_COLOR(pillFill, Color::white(), Color::white(0.10))
KESTA_THEME_COLOR(pillRim, Color::black(0.16), Color::white(0.14))
KESTA_THEME_COLOR(navFill, Color::white(0.80), Color::white(0.08))
KESTA_THEME_COLOR(navRim, Color::black(0.10), Color::white(0.10))
KESTA_THEME_COLOR(selectionWash, Color::black(0.07), Color::white(0.10))
KESTA_THEME_COLOR(hoverWash, Color::black(0.035), Color::white(0.05))
KESTA_THEME_COLOR(symbolWash, Color::black(0.05), Color::white(0.08))

#undef KESTA_THEME_COLOR

}  // namespace ui::KestaSettingsTheme
