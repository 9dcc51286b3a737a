#include "engine/spring_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kesta {

namespace {

// The envelope (1 + u)·e^(−u) at u = 1.
constexpr double kEnvelopeAtOne = 0.7357588823428847;
constexpr int kBisections = 60;

double envelope(double u) {
    return (1 + u) * std::exp(-u);
}

}  // namespace

double CriticalSpring::omega() const {
    return 2 * std::numbers::pi / response_;
}

CriticalSpring::State CriticalSpring::state(double displacement, double velocity,
                                            double elapsed) const {
    if (!(elapsed > 0)) return {displacement, velocity};
    const double w = omega();
    const double e = std::exp(-w * elapsed);
    const double b = velocity + w * displacement;
    return {(displacement + b * elapsed) * e, (velocity - b * w * elapsed) * e};
}

double CriticalSpring::progress(double elapsed) const {
    if (!(elapsed > 0)) return 0;
    const double value = 1 - envelope(omega() * elapsed);
    return std::clamp(value, 0.0, 1.0);
}

double CriticalSpring::settleTime(double distance, double threshold) const {
    const double d = std::fabs(distance);
    if (!(d > threshold) || !(threshold > 0)) return 0;
    const double r = threshold / d;
    double hi = 1;
    if (r < kEnvelopeAtOne) {
        while (envelope(hi) > r) hi *= 2;
    }
    double lo = 0;
    for (int i = 0; i < kBisections; ++i) {
        const double mid = (lo + hi) / 2;
        if (envelope(mid) > r) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi / omega();
}

SpringMove::SpringMove(platform::Point start, platform::Point target, double startTime,
                       platform::Vector velocity, CriticalSpring spring)
    : spring(spring), target(target), start(start), velocity(velocity), startTime(startTime) {}

SpringMove::Sample SpringMove::sample(double time) const {
    const double t = time - startTime;
    if (!(t > 0))
        return {{target.x + (start.x - target.x), target.y + (start.y - target.y)}, velocity};
    // Both axes share the decay: one exponential per sample (a glide samples every window
    // on every frame), the same values as CriticalSpring::state.
    const double w = spring.omega();
    const double e = std::exp(-w * t);
    const auto axis = [&](double displacement, double v) {
        const double b = v + w * displacement;
        return CriticalSpring::State{(displacement + b * t) * e, (v - b * w * t) * e};
    };
    const auto x = axis(start.x - target.x, velocity.dx);
    const auto y = axis(start.y - target.y, velocity.dy);
    return {{target.x + x.displacement, target.y + y.displacement}, {x.velocity, y.velocity}};
}

void SpringMove::retarget(platform::Point newTarget, double time) {
    const Sample now = sample(time);
    start = now.position;
    velocity = now.velocity;
    startTime = time;
    target = newTarget;
}

bool SpringMove::isSettled(double time, double tolerance) const {
    return isSettled(sample(time), tolerance);
}

bool SpringMove::isSettled(const Sample& now, double tolerance) const {
    const double speedLimit = kSettledSpeedFactor * tolerance;
    return std::fabs(now.position.x - target.x) <= tolerance &&
           std::fabs(now.position.y - target.y) <= tolerance &&
           std::fabs(now.velocity.dx) <= speedLimit && std::fabs(now.velocity.dy) <= speedLimit;
}

std::ostream& operator<<(std::ostream& os, const CriticalSpring& s) {
    return os << "CriticalSpring(response " << s.response() << ")";
}

std::ostream& operator<<(std::ostream& os, const CriticalSpring::State& s) {
    return os << "{displacement " << s.displacement << ", velocity " << s.velocity << "}";
}

std::ostream& operator<<(std::ostream& os, const SpringMove::Sample& s) {
    return os << "{position " << s.position << ", velocity " << s.velocity << "}";
}

std::ostream& operator<<(std::ostream& os, const SpringMove& m) {
    return os << "SpringMove(" << m.start << " -> " << m.target << " at " << m.startTime
              << ", velocity " << m.velocity << ", " << m.spring << ")";
}

}  // namespace kesta
