#pragma once
// The platform's materials as this layer draws them: a translucent fill per
// appearance with the platform's parameters kept (material number, blending
// behind the window, always-active state).

#include "view/render/display_list.h"

namespace view {

namespace Materials {
MaterialStyle ultraThin();
MaterialStyle thin();
MaterialStyle regular();
MaterialStyle thick();
MaterialStyle popover();    // material 6
MaterialStyle hudWindow();  // material 13
// The newer systems' glass: "regular" or "clear", with an optional tint.
MaterialStyle glass(std::string clarity, std::optional<ColorValue> tint = std::nullopt);
}  // namespace Materials

}  // namespace view
