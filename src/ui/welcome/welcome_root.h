#pragma once
// The content of the welcome window: the page of the model's current step, the
// slide between steps, the progress dots and the window's colours.
//
// Each page is laid out at its ideal size; the size it measures reaches
// `contentSizeChanged` only while its step is still the model's, so a page that is
// leaving never resizes the window. Reduce motion is read from the environment.
// Main thread only, like the model it observes; the model must outlive the view.

#include <functional>

#include "ui/welcome/kesta_welcome.h"
#include "view/view.h"

namespace kesta {

// Where a page's measured size goes (the window controller's contentSizeChanged).
using WelcomeContentSizeSink = std::function<void(view::Size)>;

view::View KestaWelcomeRoot(KestaWelcome& welcome, WelcomeContentSizeSink contentSizeChanged = {});

// The page of one step at its ideal size, reporting that size while `step` is the
// model's current step. Made by the root.
view::View WelcomeStepView(KestaWelcome& welcome, KestaWelcomeStep step, WelcomeContentSizeSink contentSizeChanged);

}  // namespace kesta
