#pragma once
// The last two welcome pages: whether the system's own edge tiling is active, with
// the choice of handing edge drags to this app (applied by the model on
// Continue), and the try page, where the user's left-half shortcut moves the
// welcome window itself and the page says what happened.

#include "ui/welcome/kesta_welcome.h"
#include "view/view.h"

namespace kesta {

view::View MacTilingStep(KestaWelcome& welcome);
view::View TryStep(KestaWelcome& welcome);

}  // namespace kesta
