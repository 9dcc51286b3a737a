#pragma once
// The frame every welcome step page shares, and the button that moves the flow on.
//
// A page is exactly `width` wide and at least `minHeight` tall: the content on
// top, then at least 24 points of air, then the button row (Back when asked for,
// the step's buttons at the trailing end). It takes its ideal height, so a long
// text makes the page taller, never clipped. Main thread only.

#include <string>

#include "ui/welcome/kesta_welcome.h"
#include "view/view.h"

namespace kesta {

struct WelcomePageFrame {
    double width = 560;
    double minHeight = 540;
    bool showsBack = true;
};

// Back calls the model's backStep.
view::View WelcomePage(KestaWelcome& welcome, WelcomePageFrame frame, view::View content, view::View buttons);
// The primary button, pressed by Return too; it calls the model's continueStep.
view::View ContinueButton(KestaWelcome& welcome, std::string title);

}  // namespace kesta
