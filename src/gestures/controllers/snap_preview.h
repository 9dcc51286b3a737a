#pragma once
// The glass pane that shows where a dragged window or a size-picker choice will land. The
// drag snapper and the size picker each own one; move from anywhere hides the drag
// snapper's. This object keeps what the pane shows; the pane itself (a borderless panel that
// never takes the mouse or the keyboard) is drawn by the view layer.
//
// Main thread only. Rectangles are in bottom-left screen coordinates.

#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace kesta {

class KestaSnapPreview {
  public:
    // The frame and title shown now; none while hidden.
    std::optional<platform::Rect> shownRect;
    std::optional<std::string> shownTitle;
    // Show requests since the pane was made.
    long shows = 0;
    // The last frame and title shown, kept after hiding.
    std::optional<platform::Rect> lastRect;
    std::optional<std::string> lastTitle;

    static std::shared_ptr<KestaSnapPreview> create();

    // Shows the pane over `rect`, or moves it there when it already shows.
    void showPreview(const std::string& title, bool showsLabel, const platform::Rect& rect);
    // Safe when nothing shows.
    void hidePreview();
    bool isShowing() const { return shownRect.has_value(); }

  private:
    KestaSnapPreview() = default;
};

}  // namespace kesta
