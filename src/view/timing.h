#pragma once
// Timing curves of animations and the interpolation of animated values. Pure
// values: every time is passed in.

#include <optional>

#include "platform/geometry.h"
#include "view/render/color.h"

namespace view {

using platform::Rect;

// The share of a move from rest completed after `t` seconds by a spring of this
// response (period, seconds) and damping fraction (1: critically damped).
// Critically damped: 1 − e^(−ωt)(1 + ωt), ω = 2π / response.
double springProgress(double response, double dampingFraction, double t);
// y of the cubic Bézier from (0, 0) to (1, 1) with these control points at x.
double cubicBezier(double x1, double y1, double x2, double y2, double x);

class Animation {
  public:
    static Animation spring(double response = 0.55, double dampingFraction = 1,
                            double blendDuration = 0);
    static Animation linear(double duration);
    static Animation timingCurve(double x1, double y1, double x2, double y2, double duration);
    static Animation easeInOut(double duration) { return timingCurve(0.42, 0, 0.58, 1, duration); }
    static Animation easeOut(double duration) { return timingCurve(0, 0, 0.58, 1, duration); }
    static Animation easeIn(double duration) { return timingCurve(0.42, 0, 1, 1, duration); }
    Animation delay(double seconds) const;

    // Progress after `elapsed` seconds (0 before the delay; a spring may overshoot).
    double progress(double elapsed) const;
    bool isFinished(double elapsed) const;
    friend bool operator==(const Animation&, const Animation&) = default;

  private:
    enum class Kind { spring, bezier } kind_ = Kind::spring;
    double response_ = 0.55;
    double damping_ = 1;
    double duration_ = 0;
    double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
    double delay_ = 0;
};

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
Rect lerp(const Rect& a, const Rect& b, double t);
Color lerp(const Color& a, const Color& b, double t);

// One animated value of an element.
template <typename T>
struct Track {
    T from{};
    T to{};
    double start = 0;
    Animation curve;
    T at(double now) const { return lerp(from, to, curve.progress(now - start)); }
};

// How a view comes and goes when it is inserted or removed under an animation:
// fading, moving by an offset, each side with its own curve (none: the change's).
struct Transition {
    struct Effect {
        bool opacity = true;
        double dx = 0;
        double dy = 0;
        std::optional<Animation> animation;
    };
    Effect insertion;
    Effect removal;
    static Transition opacity() { return {}; }
    static Transition move(double dx, double dy) { return {{false, dx, dy, {}}, {false, dx, dy, {}}}; }
    static Transition asymmetric(Effect insertion, Effect removal) { return {insertion, removal}; }
};

}  // namespace view
