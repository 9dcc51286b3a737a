#pragma once
// The welcome window's building blocks: its card, titles and body text, the pill
// button style, the progress dots, the white card, feature rows, choices and the
// status pill. Plain views of their fields: they keep no state and call nothing
// but the closures they are given. Main thread only.

#include <functional>
#include <string>

#include "view/render/color.h"
#include "view/controls.h"
#include "view/view.h"

namespace kesta {

// The card the window's stage draws behind the pages: radius 22, a hairline border.
view::View KestaWelcomeCard();
// 24-point bold, wrapping, never cut off.
view::View KestaWelcomeTitle(std::string text);
// 13.5-point body text, at most `maxWidth` wide, 8 points of air above.
view::View KestaWelcomeText(std::string text, double maxWidth);

// The welcome's capsule button, 32 points high; it reads the enabled state.
struct KestaWelcomeButtonStyle {
    enum class Kind { primary, plain, ghost };
    Kind kind = Kind::primary;

    view::View body(const view::ButtonConfiguration& configuration, const view::Environment& env) const;
    view::ButtonStyle style() const;
};

// One capsule per step, the current one long; read out as "Step 3 of 5".
view::View KestaWelcomeDots(int count, int index);
// The content on a white rounded card with a soft shadow; the content brings its margins.
view::View KestaWelcomeWhiteCard(double maxWidth, double radius, view::View content);
// A 54-point row: a coloured icon square, a title and a one-line detail.
view::View KestaWelcomeFeatureRow(std::string symbol, view::ColorValue color, std::string title,
                                  std::string detail, bool first);
// A card to pick; a click anywhere on it runs `choose`.
view::View KestaWelcomeChoice(std::string symbol, std::string title, std::string detail, bool selected,
                              std::function<void()> choose);
// A pill that states a condition, green with a check mark when `ok`.
view::View KestaWelcomeStatus(std::string text, bool ok);

}  // namespace kesta
