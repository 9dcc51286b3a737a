#pragma once
// The size picker's panel: a borderless, non-activating panel at the pop-up menu level that
// takes the keyboard while another application stays in front. Key presses reach `onKey`
// before the panel's views (a key it handles goes no further); losing key status calls
// `onResign`. The picker makes it once and keeps it; every show sets its frame from the
// content's fitting size. The card's shadow is drawn by the content, not the window.
//
// Main thread only.

#include <cstdint>
#include <functional>

#include "view/windows/window.h"

namespace kesta {

class SizePickerWindow final : public view::Window {
  public:
    // How the panel is made.
    struct Style {
        platform::Rect contentRect{0, 0, 400, 300};
        std::uint32_t styleMask = view::StyleMask::nonactivatingPanel;
        bool opaque = false;
        bool hasShadow = false;
        std::int32_t level = 101;  // the pop-up menu level
        bool hidesOnDeactivate = false;
        bool releasedWhenClosed = false;
        bool canHide = false;
        int animationBehavior = 2;  // none
        // All spaces, transient, out of the window cycle, beside full-screen windows.
        std::uint32_t collectionBehavior =
            view::CollectionBehavior::canJoinAllSpaces | view::CollectionBehavior::transient |
            view::CollectionBehavior::ignoresCycle | view::CollectionBehavior::fullScreenAuxiliary;
    };
    static const Style& style();

    SizePickerWindow();

    bool takesKey() const { return takesKey_; }
    void setTakesKey(bool takes);

    // The key code and whether shift is held; true when the key was handled.
    std::function<bool(std::uint16_t keyCode, bool shift)> onKey;
    std::function<void()> onResign;

    // The panel's content, below its key routing.
    void setContentView(view::View content);

  private:
    bool takesKey_ = true;
};

}  // namespace kesta
