#include "ui/controls/kesta_card.h"

#include "ui/controls/settings_theme.h"

namespace ui {

using namespace view;

View kestaCard(View content, double radius) {
    return content.background(RoundedRectangle(radius).fill(KestaSettingsTheme::cardFill()))
        .overlay(RoundedRectangle(radius).strokeBorder(KestaSettingsTheme::cardRim(), 0.5).allowsHitTesting(false))
        .shadow(Color::black(0.03), 1, 0, 1);
}

}  // namespace ui
