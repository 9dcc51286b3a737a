#include "ui/welcome/welcome_palette.h"

#include "kit/house/palette.h"

namespace kesta::KestaWelcomePalette {

using view::Color;

namespace {
ColorValue pair(Color light, Color dark) {
    return house::House::dynamicColor(light, dark);
}
Color rgb(int r, int g, int b, double alpha = 1) {
    return Color::rgb255(r, g, b, alpha);
}
}  // namespace

#define KESTA_WELCOME_COLOR(name, light, dark)   \
    const ColorValue& name() {                   \
        static const ColorValue c = pair(light, dark); \
        return c;                                \
    }

KESTA_WELCOME_COLOR(ink, rgb(29, 29, 31), rgb(245, 245, 247))
KESTA_WELCOME_COLOR(inkSecondary, rgb(72, 72, 77), rgb(209, 209, 214))
KESTA_WELCOME_COLOR(inkTertiary, rgb(99, 99, 104), rgb(161, 161, 166))
KESTA_WELCOME_COLOR(accent, rgb(10, 108, 240), rgb(10, 98, 216))
KESTA_WELCOME_COLOR(accentText, rgb(10, 95, 208), rgb(108, 178, 255))
KESTA_WELCOME_COLOR(accentTint, rgb(10, 108, 240, 0.12), rgb(64, 156, 255, 0.2))
KESTA_WELCOME_COLOR(fill, Color::black(0.055), Color::white(0.08))
KESTA_WELCOME_COLOR(separator, Color::black(0.08), Color::white(0.09))
KESTA_WELCOME_COLOR(card, rgb(251, 251, 253), rgb(31, 31, 34))
KESTA_WELCOME_COLOR(cardBorder, Color::black(0.1), Color::white(0.12))
KESTA_WELCOME_COLOR(whiteCard, Color::white(), Color::white(0.1))
KESTA_WELCOME_COLOR(whiteCardBorder, Color::black(0.1), Color::white(0.1))
KESTA_WELCOME_COLOR(shadow, rgb(30, 30, 70), rgb(30, 30, 70))
KESTA_WELCOME_COLOR(dotDone, Color::black(0.4), Color::white(0.45))
KESTA_WELCOME_COLOR(dotUpcoming, Color::black(0.16), Color::white(0.2))
KESTA_WELCOME_COLOR(quiet, rgb(174, 174, 178), rgb(110, 110, 115))
KESTA_WELCOME_COLOR(warning, rgb(255, 149, 0), rgb(255, 159, 10))
KESTA_WELCOME_COLOR(success, rgb(52, 199, 89), rgb(48, 209, 88))
KESTA_WELCOME_COLOR(successTint, rgb(52, 199, 89, 0.13), rgb(48, 209, 88, 0.18))
KESTA_WELCOME_COLOR(successText, rgb(31, 122, 55), rgb(76, 217, 100))

#undef KESTA_WELCOME_COLOR

const std::vector<NamedColor>& allColors() {
    static const std::vector<NamedColor> colors{
        {"ink", ink()},
        {"inkSecondary", inkSecondary()},
        {"inkTertiary", inkTertiary()},
        {"accent", accent()},
        {"accentText", accentText()},
        {"accentTint", accentTint()},
        {"fill", fill()},
        {"separator", separator()},
        {"card", card()},
        {"cardBorder", cardBorder()},
        {"whiteCard", whiteCard()},
        {"whiteCardBorder", whiteCardBorder()},
        {"shadow", shadow()},
        {"dotDone", dotDone()},
        {"dotUpcoming", dotUpcoming()},
        {"quiet", quiet()},
        {"warning", warning()},
        {"success", success()},
        {"successTint", successTint()},
        {"successText", successText()},
    };
    return colors;
}

}  // namespace kesta::KestaWelcomePalette
