#pragma once
// A titled window whose content view fills the whole frame and draws everything:
// no title bar or background of its own, its corners rounded by the platform's
// private corner hook. Its content is a ContainerView, which follows the
// window's size. Main thread only.

#include <memory>
#include <string>

#include "view/container_view.h"
#include "view/windows/window.h"

namespace view {

class RoundedWindow : public Window {
  public:
    // A window of `contentRect` (bottom-left global coordinates) with the style
    // mask; the content fills the frame when the mask has fullSizeContentView.
    RoundedWindow(std::string title, Rect contentRect, std::uint32_t styleMask);

    // The platform's private corner-radius hook, read each time the window
    // draws its content; 0: square corners.
    virtual double privateCornerRadius() const { return 0; }

    void setContentView(std::shared_ptr<ContainerView> content);
    const std::shared_ptr<ContainerView>& contentView() const { return content_; }
    // Content set as a plain view goes into a container of the window's size.
    void setContent(View content);

  private:
    std::shared_ptr<ContainerView> content_;
};

}  // namespace view
