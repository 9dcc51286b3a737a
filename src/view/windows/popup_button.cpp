#include "view/windows/popup_button.h"

#include <memory>

#include "platform/events.h"
#include "view/controls.h"
#include "view/input.h"
#include "view/state.h"
#include "view/symbols.h"
#include "view/windows/application.h"

namespace view {

namespace {

// Where the pointer last was over the control and the control's size, so the click
// can find the control's corner on the desktop without asking its window.
struct Placement {
    Point pointer;
    Size size;
};

}  // namespace

View PopUpButton(View label, std::function<Menu()> makeMenu, PopUpButtonOptions options) {
    using Where = std::shared_ptr<Placement>;
    return StatefulView<Where>(
        "PopUpButton", std::make_shared<Placement>(),
        [label, makeMenu, options](State<Where> where, const Environment&) {
            Where at = where();
            View face = label;
            if (options.showsIndicator)
                face = HStack({.spacing = 5}, label,
                              Symbol("chevron.up.chevron.down",
                                     {.pointSize = 9, .weight = FontWeight::bold}));
            auto open = [at, makeMenu, offset = options.menuOffset] {
                if (!makeMenu) return;
                // The pointer in bottom-left desktop coordinates, less its place in the
                // control (top-left): the control's bottom-left corner.
                const Point mouse = platform::mouseLocation();
                const Point corner{mouse.x - at->pointer.x,
                                   mouse.y - (at->size.height - at->pointer.y) - offset};
                Application::shared().popUpMenu(makeMenu(), corner);
            };
            View button =
                Button(face.contentShape(options.hitShape), open, {.style = plainButtonStyle()});
            if (!options.accessibilityValue.empty())
                button = button.accessibilityValue(options.accessibilityValue);
            button = button.accessibilityAddTraits("popUpButton");
            View tracked = withInput(button, {.hover =
                                                  [hover = options.onHover](bool in) {
                                                      if (hover) hover(in);
                                                  },
                                              .continuousHover =
                                                  [at](std::optional<Point> p) {
                                                      if (p) at->pointer = *p;
                                                  }});
            return onSizeChange(tracked, [at](Size s) { at->size = s; });
        });
}

}  // namespace view
