#pragma once
// Animation groups of window frames: the changes made through a window's animator
// inside a group move on the display link over the group's duration and curve;
// the group's completion runs on the main run loop once every change it started
// has ended, whether it arrived or was interrupted.
//
//   AnimationContext::runAnimationGroup(
//       [&](AnimationContext& c) {
//           c.duration = 0.3;
//           c.timingFunction = TimingFunction{0.25, 0.1, 0.25, 1};
//           animator(window).setFrame(target, true);
//       },
//       [] { /* arrived or interrupted */ });
//
// While a frame moves, `Window::frame()` reads where it is; a new change starts
// from there and ends the earlier one. A group of duration 0 (or any change made
// outside a group) sets the frame at once, ending a running move where it is.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "view/windows/window.h"

namespace view {

// The control points of a cubic Bézier from (0, 0) to (1, 1).
struct TimingFunction {
    double x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;  // ease in and out
    friend bool operator==(const TimingFunction&, const TimingFunction&) = default;
};

class AnimationContext {
  public:
    double duration = 0.25;
    std::optional<TimingFunction> timingFunction;  // none: ease in and out

    // Runs `changes` in a new group; `completion` runs on the main run loop after
    // the group's last change ends (at once, on the next turn, when there was none).
    static void runAnimationGroup(const std::function<void(AnimationContext&)>& changes,
                                  std::function<void()> completion = {});
    // The innermost group being set up, or null.
    static AnimationContext* current();

    // The animation a change in this group moves with; none for a 0-second group.
    std::optional<Animation> animation() const;

  private:
    friend class WindowAnimator;
    struct Completion;
    std::shared_ptr<Completion> completion_;
};

// A window's animator: frame changes animate in the current group.
class WindowAnimator {
  public:
    explicit WindowAnimator(Window& window) : window_(window) {}
    // Sets the frame (`display` is kept for the platform's signature: this layer
    // always redraws). The target is first passed through the window's
    // constrainFrameRect.
    void setFrame(Rect frame, bool display);

  private:
    Window& window_;
};

inline WindowAnimator animator(Window& window) {
    return WindowAnimator(window);
}

}  // namespace view
