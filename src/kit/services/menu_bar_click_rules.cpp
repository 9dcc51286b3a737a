#include "kit/services/menu_bar_click_rules.h"

namespace orrinvel {

using Step = MenuBarClickRules::Step;

Step MenuBarClickRules::clickStep(double now) const {
    if (isOpen) return Step::close;
    return justClosed(now) ? Step::none : Step::open;
}

Step MenuBarClickRules::sessionBeganStep(double now) const {
    return isOpen || justClosed(now) ? Step::endSession : Step::open;
}

Step MenuBarClickRules::sessionEndedStep(bool pointerInPanel, bool mouseIsDown) const {
    return isOpen && !(pointerInPanel && mouseIsDown) ? Step::close : Step::none;
}

bool MenuBarClickRules::noteClosed(bool duringPress, double now) {
    if (!isOpen) return false;
    isOpen = false;
    if (duringPress) closedByClickAt = now;
    return true;
}

}  // namespace orrinvel
