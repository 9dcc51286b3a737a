#include "ui/welcome/welcome_window.h"

#include <utility>

#include "view/view.h"
#include "view/windows/window.h"

namespace kesta {

using namespace view;

KestaWelcomeWindow::KestaWelcomeWindow(std::string title) : HouseWelcomeWindow(std::move(title)) {}

void KestaWelcomeWindow::setStage(std::shared_ptr<ContainerView> stage) {
    setContentView(stage);
    if (!stage) return;
    View buttons = windowButtons(*this, kTitleBarHeight)
                       .frame({.maxHeight = infinity, .alignment = Alignment::top()});
    host().setRoot(ZStack(Alignment::top(), stage->view().clipShape(Shape::roundedRectangle(outlineRadius)), buttons));
    host().layout(frame().size);
}

}  // namespace kesta
