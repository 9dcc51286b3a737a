#pragma once
// The timing that the welcome window, its stage and its steps share: the resize
// duration, the welcome curve and the transition of a step's content.

#include <optional>

#include "view/animation.h"
#include "view/windows/animation_group.h"

namespace house::HouseWelcomeMotion {

// The duration of an animated resize, and the base of the step transition.
inline constexpr double resizeDuration = 0.3557112978103861;
struct CurvePoints {
    double x1, y1, x2, y2;
};
inline constexpr CurvePoints curvePoints{0.264, 0.307, 0.15, 1.0};
// The outgoing step fades over this share of the resize duration.
inline constexpr double removalShare = 0.3;
// The fade-in of a step under reduced motion, in seconds.
inline constexpr double reducedFade = 0.15;

// The welcome curve as a window animation group's timing function.
view::TimingFunction timingFunction();
// The welcome curve over `duration` seconds.
view::Animation curve(double duration);
// The progress of a critically damped spring of response r after t seconds.
double springProgress(double t, double response);
// The welcome curve's output at the fraction x (clamped to 0…1).
double curveProgress(double x);
// How a step's content comes and goes: the new step rises (forward) or sinks
// (back) 8 points into place while it fades in; none: it only fades.
view::Transition stepTransition(std::optional<bool> forward, bool reducedMotion);

}  // namespace house::HouseWelcomeMotion
