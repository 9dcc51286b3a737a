#include "kit/house/welcome_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace house::HouseWelcomeMotion {

view::TimingFunction timingFunction() {
    return {curvePoints.x1, curvePoints.y1, curvePoints.x2, curvePoints.y2};
}

view::Animation curve(double duration) {
    return view::Animation::timingCurve(curvePoints.x1, curvePoints.y1, curvePoints.x2, curvePoints.y2, duration);
}

double springProgress(double t, double response) {
    if (response <= 0) return 1;
    const double w = 2 * std::numbers::pi / response;
    return 1 - std::exp(-w * t) * (1 + w * t);
}

double curveProgress(double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (std::isnan(x)) x = 0;
    auto bx = [](double m) {
        return 3 * (1 - m) * (1 - m) * m * curvePoints.x1 + 3 * (1 - m) * m * m * curvePoints.x2 + m * m * m;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        double m = (lo + hi) / 2;
        if (x > bx(m)) lo = m;
        else hi = m;
    }
    double t = (lo + hi) / 2;
    return 3 * (1 - t) * (1 - t) * t * curvePoints.y1 + 3 * (1 - t) * t * t * curvePoints.y2 + t * t * t;
}

view::Transition stepTransition(std::optional<bool> forward, bool reducedMotion) {
    using view::Animation;
    if (reducedMotion)
        return view::Transition::asymmetric({.opacity = true, .animation = Animation::easeOut(reducedFade).delay(0.05)},
                                            {.opacity = true, .animation = Animation::easeOut(0.09)});
    const double dy = !forward ? 0 : *forward ? 8 : -8;  // view coordinates: y down
    return view::Transition::asymmetric(
        {.opacity = true, .dy = dy, .animation = curve(0.72 * resizeDuration).delay(0.28 * resizeDuration)},
        {.opacity = true, .animation = Animation::easeOut(removalShare * resizeDuration)});
}

}  // namespace house::HouseWelcomeMotion
