#pragma once
// Animation: timing curves (springs, cubic Béziers, linear), transactions that
// animate the changes made inside them, implicit animation keyed on a value, and
// the interpolation of what views present (frames, opacity, colours).
//
//   withAnimation(Animation::spring(0.3), [&] { expanded.set(true); });
//   content.animation(Animation::easeInOut(0.2), isOn ? 1.0 : 0.0)  // see animated()
//
// A change made inside a transaction (or under an implicit animation whose key
// changed) makes every element whose frame, opacity or colour changes in the
// next layout move from what it shows now to its new value. Hosts advance their
// animations on a display link of the main screen (virtual time in tests), or
// by advanceAnimations(). With animations off (reduce motion, or the process
// switch) changes show at once. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "view/timing.h"
#include "view/view.h"

namespace view {

// Runs `body` in a transaction: the changes it makes animate with `animation`
// (none: they show at once, even under an implicit animation).
void withAnimation(std::optional<Animation> animation, const std::function<void()>& body);
// The animation of the innermost transaction, if any.
std::optional<Animation> currentTransaction();
bool inTransaction();

// Turns every animation of the process on or off (tests, the demo's stills).
void setAnimationsEnabled(bool enabled);
bool animationsEnabled();

// Animates the changes of this subtree's frames, opacity and colours whenever
// `key` differs from its value at the previous update.
View animation(View content, Animation animation, std::string key);
inline View animation(View content, Animation a, double key) {
    return animation(std::move(content), a, std::to_string(key));
}
inline View animation(View content, Animation a, bool key) {
    return animation(std::move(content), a, std::string(key ? "1" : "0"));
}

// How this view comes and goes when a change under an animation inserts or
// removes it (the removed view stays drawn, untouchable, until it has left).
View transition(View content, Transition t);

// A change of content keyed by `key`: under an animation the old content leaves
// while the new one comes (cross-fade: both fade; numeric roll: the new one rolls
// in from below, the old one up and out; symbol replace: a quick fade).
enum class ContentTransition { crossFade, numericRoll, symbolReplace };
View contentTransition(View content, std::string key, ContentTransition kind = ContentTransition::crossFade);

// --- what elements present; used by nodes that draw animated values ---

// The animation that applies to layouts and property changes happening now (while
// a host updates and lays out); none outside them.
const Animation* activeAnimation();
// Sets the active animation for the scope (hosts and implicit animations).
class ActiveAnimationScope {
  public:
    explicit ActiveAnimationScope(std::optional<Animation> a);
    ~ActiveAnimationScope();
    ActiveAnimationScope(const ActiveAnimationScope&) = delete;
    ActiveAnimationScope& operator=(const ActiveAnimationScope&) = delete;

  private:
    std::optional<Animation> previous_;
    bool hadPrevious_;
};

// The time animations read: the display link's frame time while a host advances
// its animations, else the media clock.
double animationTime();

}  // namespace view
