#pragma once
// Moves a welcome window from one step's frame to the next: animated on the
// welcome curve while the window shows (and motion is not reduced), at once
// otherwise. While it glides, a HouseWelcomeStage content view holds its content
// at the larger of the two sizes, so the step is not laid out again until the
// window has settled, and draws it as a layer, composited from kept pixels while
// it only moves. Main thread only; the window is held weakly.

#include <functional>
#include <memory>

#include "view/windows/window.h"

namespace house {

class HouseWelcomeResizer : public std::enable_shared_from_this<HouseWelcomeResizer> {
  public:
    static std::shared_ptr<HouseWelcomeResizer> make(std::weak_ptr<view::Window> window,
                                                      std::function<void()> settled);

    // Moves the window to `frame` (first aligned to the device pixels). Calls
    // `settled` once the window has come to rest there.
    void move(bool animated, view::Rect frame);
    // Ends a running glide where the window is; its `settled` never comes.
    void stop();

    bool isMoving() const { return moving_; }
    // Asked before each animated move; by default the workspace's reduce-motion setting.
    std::function<bool()> reducesMotion;
    // Whether a move of a window that does not show animates too.
    bool animatesHidden = false;

    HouseWelcomeResizer(std::weak_ptr<view::Window> window, std::function<void()> settled);

  private:
    std::weak_ptr<view::Window> window_;
    const std::function<void()> settled_;
    long move_ = 0;  // every move and stop moves it on; a stale completion does nothing
    bool moving_ = false;
};

}  // namespace house
