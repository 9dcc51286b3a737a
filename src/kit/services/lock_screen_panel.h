#pragma once
// The lock-screen window's panel on the view layer: a borderless, non-activating panel of
// this program on the simulated desktop that never becomes the key or the main window and
// hosts the caller's view. LockScreenWindow drives it.
//
// Main thread only.

#include <memory>

#include "kit/services/lock_screen_window.h"
#include "view/windows/window.h"

namespace orrinvel {

class LockScreenPanel : public LockScreenPanelWindow {
  public:
    LockScreenPanel(const PanelWindowSettings& settings, view::View content);

    // Makes panels that show `content`.
    static LockScreenWindow::PanelFactory factory(view::View content);

    void setFrame(platform::Rect frame) override { window_.setFrame(frame); }
    void orderFrontRegardless() override { window_.orderFront(); }
    void orderOut() override { window_.orderOut(); }
    bool isVisible() const override { return window_.isVisible(); }
    std::int64_t windowNumber() const override { return window_.windowNumber(); }
    bool ignoresMouseEvents() const override { return window_.ignoresMouseEvents(); }
    void setIgnoresMouseEvents(bool ignores) override { window_.setIgnoresMouseEvents(ignores); }

    view::Window& window() { return window_; }

  private:
    view::Window window_;
};

}  // namespace orrinvel
