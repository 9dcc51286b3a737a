#pragma once
// Sheets: a titled window attached to the top of a parent's content area. While
// attached it takes the parent's input; the parent holds it until it ends it.
// Escape reaches the sheet's cancel operation and Return its default action,
// unless a focused view in it takes the key first. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "view/render/display_list.h"
#include "view/windows/window.h"

namespace view {

class SheetWindow : public Window {
  public:
    struct SheetOptions {
        Rect contentRect{0, 0, 400, 300};
        // Titled, resizable, full-size content: no close, minimise or zoom button.
        std::uint32_t styleMask = StyleMask::titled | StyleMask::resizable | StyleMask::fullSizeContentView;
        std::optional<Size> minSize;
        bool releasedWhenClosed = false;
        // Drawn behind the content, pinned to all four edges.
        std::optional<MaterialStyle> background;
        std::string title;
    };
    explicit SheetWindow(SheetOptions options);

    // The content, laid out in the whole window over the background.
    void setSheetContent(View content);
    const SheetOptions& options() const { return options_; }

    // What Escape does; none: closeSheet.
    std::function<void()> cancelOperation;
    // What Return does (the default button); none: nothing.
    std::function<void()> defaultAction;

    // The parent ends the sheet; a sheet without a parent is ordered out.
    void closeSheet();

  private:
    SheetOptions options_;
};

// Attaches `sheet` to `parent` and shows it; the parent holds it until it ends it.
// False, and nothing shown, when `parent` already has a sheet.
bool beginSheet(Window& parent, std::shared_ptr<SheetWindow> sheet);

}  // namespace view
