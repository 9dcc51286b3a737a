#include "view/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/clock.h"

namespace view {

namespace {
constexpr double kSettled = 0.0005;

bool gEnabled = true;
std::vector<std::optional<Animation>> gTransactions;
std::optional<Animation> gActive;
}  // namespace

double springProgress(double response, double zeta, double t) {
    if (t <= 0) return 0;
    if (response <= 0) return 1;
    const double w = 2 * std::numbers::pi / response;
    if (zeta < 0) zeta = 0;
    if (std::abs(zeta - 1) < 1e-9) return 1 - std::exp(-w * t) * (1 + w * t);
    if (zeta < 1) {
        const double wd = w * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta * w / wd * std::sin(wd * t));
    }
    const double s = std::sqrt(zeta * zeta - 1);
    const double r1 = -w * (zeta - s), r2 = -w * (zeta + s);
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double cubicBezier(double x1, double y1, double x2, double y2, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    auto bez = [](double a, double b, double u) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    // x(u) is monotone for control points within 0…1: bisect for u.
    double lo = 0, hi = 1, u = x;
    for (int i = 0; i < 60; ++i) {
        u = (lo + hi) / 2;
        if (bez(x1, x2, u) < x) lo = u;
        else hi = u;
    }
    return bez(y1, y2, u);
}

Animation Animation::spring(double response, double dampingFraction, double) {
    Animation a;
    a.kind_ = Kind::spring;
    a.response_ = response;
    a.damping_ = dampingFraction;
    return a;
}

Animation Animation::linear(double duration) {
    return timingCurve(0, 0, 1, 1, duration);
}

Animation Animation::timingCurve(double x1, double y1, double x2, double y2, double duration) {
    Animation a;
    a.kind_ = Kind::bezier;
    a.duration_ = std::max(0.0, duration);
    a.x1_ = std::clamp(x1, 0.0, 1.0);
    a.y1_ = y1;
    a.x2_ = std::clamp(x2, 0.0, 1.0);
    a.y2_ = y2;
    return a;
}

Animation Animation::delay(double seconds) const {
    Animation a = *this;
    a.delay_ += std::max(0.0, seconds);
    return a;
}

double Animation::progress(double elapsed) const {
    const double t = elapsed - delay_;
    if (t <= 0) return 0;
    if (kind_ == Kind::spring) return isFinished(elapsed) ? 1 : springProgress(response_, damping_, t);
    if (duration_ <= 0 || t >= duration_) return 1;
    return cubicBezier(x1_, y1_, x2_, y2_, t / duration_);
}

bool Animation::isFinished(double elapsed) const {
    const double t = elapsed - delay_;
    if (t <= 0) return false;
    if (!std::isfinite(t)) return true;
    if (kind_ == Kind::bezier) return t >= duration_;
    if (response_ <= 0) return true;
    const double w = 2 * std::numbers::pi / response_;
    const double z = std::max(0.0, damping_);
    double bound;
    if (std::abs(z - 1) < 1e-9) bound = std::exp(-w * t) * (1 + w * t);
    else if (z < 1) bound = std::exp(-z * w * t) * (1 + z / std::sqrt(1 - z * z));
    else bound = 1 - springProgress(response_, z, t);
    return bound < kSettled;
}

Rect lerp(const Rect& a, const Rect& b, double t) {
    return {lerp(a.minX(), b.minX(), t), lerp(a.minY(), b.minY(), t), lerp(a.width(), b.width(), t),
            lerp(a.height(), b.height(), t)};
}

Color lerp(const Color& a, const Color& b, double t) {
    return {lerp(a.red, b.red, t), lerp(a.green, b.green, t), lerp(a.blue, b.blue, t),
            lerp(a.alpha, b.alpha, t)};
}

void withAnimation(std::optional<Animation> animation, const std::function<void()>& body) {
    gTransactions.push_back(animation);
    body();
    gTransactions.pop_back();
}

std::optional<Animation> currentTransaction() {
    return gTransactions.empty() ? std::nullopt : gTransactions.back();
}

bool inTransaction() {
    return !gTransactions.empty();
}

void setAnimationsEnabled(bool enabled) {
    gEnabled = enabled;
}

bool animationsEnabled() {
    return gEnabled;
}

const Animation* activeAnimation() {
    return gActive && gEnabled ? &*gActive : nullptr;
}

ActiveAnimationScope::ActiveAnimationScope(std::optional<Animation> a)
    : previous_(gActive), hadPrevious_(true) {
    gActive = a;
}

ActiveAnimationScope::~ActiveAnimationScope() {
    gActive = previous_;
}

namespace detail {
std::optional<double> gFrameTime;
}

double animationTime() {
    return detail::gFrameTime ? *detail::gFrameTime : platform::mediaTime();
}

// ---- implicit animation ----

namespace {

struct KeyState : ElementState {
    std::string key;
    bool changed = false;
};

class AnimationNode : public Node {
  public:
    AnimationNode(View child, Animation a, std::string key)
        : child_(std::move(child)), animation_(a), key_(std::move(key)) {}
    std::string_view typeName() const override { return "Animation"; }
    std::vector<View> childViews(const Environment&, Element& e) const override {
        auto s = std::dynamic_pointer_cast<KeyState>(e.state);
        if (!s) {
            s = std::make_shared<KeyState>();
            s->key = key_;
            e.state = s;
        } else if (s->key != key_) {
            s->key = key_;
            s->changed = true;
        }
        return {child_};
    }
    std::optional<Animation> animationForChildren(Element& e, bool consume) const override {
        auto s = std::dynamic_pointer_cast<KeyState>(e.state);
        if (!s || !s->changed) return std::nullopt;
        if (consume) s->changed = false;
        return animation_;
    }

  private:
    View child_;
    Animation animation_;
    std::string key_;
};

class TransitionNode : public Node {
  public:
    TransitionNode(View child, Transition t) : child_(std::move(child)), t_(t) {}
    std::string_view typeName() const override { return "Transition"; }
    std::vector<View> childViews(const Environment&) const override { return {child_}; }
    const Transition* transition() const override { return &t_; }
    void draw(DisplayList& list, const Element& e) const override {
        double o = e.shownScalar("transition", 1);
        if (o >= 1) return Node::draw(list, e);
        op::BeginGroup g;
        g.bounds = e.frame;
        g.opacity = o;
        list.add(g);
        Node::draw(list, e);
        list.add(op::EndGroup{});
    }

  private:
    View child_;
    Transition t_;
};

}  // namespace

View transition(View content, Transition t) {
    return View(std::make_shared<TransitionNode>(std::move(content), t));
}

View contentTransition(View content, std::string key, ContentTransition kind) {
    Transition t;
    switch (kind) {
        case ContentTransition::crossFade:
            t = Transition::opacity();
            break;
        case ContentTransition::numericRoll:
            t = Transition::asymmetric({.opacity = true, .dy = 8}, {.opacity = true, .dy = -8});
            break;
        case ContentTransition::symbolReplace:
            t = Transition::asymmetric({.opacity = true, .animation = Animation::easeOut(0.15)},
                                       {.opacity = true, .animation = Animation::easeIn(0.1)});
            break;
    }
    return ZStack(Alignment::center(), transition(std::move(content), t).id(std::move(key)));
}

View animation(View content, Animation a, std::string key) {
    return View(std::make_shared<AnimationNode>(std::move(content), a, std::move(key)));
}

}  // namespace view
