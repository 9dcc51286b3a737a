#pragma once
// A sheet on one of this program's windows, made from a sheet's description: the
// notices sheet of the About pages opens on the settings window this way. Main thread.

#include "ui/panel/notices.h"
#include "view/windows/window.h"

namespace kesta {

class WindowSheetParent : public ui::SheetParent {
  public:
    explicit WindowSheetParent(view::Window& window) : window_(window) {}
    bool hasAttachedSheet() const override { return window_.attachedSheet() != nullptr; }
    std::shared_ptr<ui::Sheet> beginSheet(ui::SheetSpec sheetSpec) override;

  private:
    view::Window& window_;
};

// The open-source notices as a sheet on `window`, unless it has one already.
void showNoticesSheet(view::Window& window);

}  // namespace kesta
