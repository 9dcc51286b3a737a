#include "ui/settings/window/window_sheet.h"

#include <algorithm>

#include "platform/dispatch.h"
#include "view/input.h"

namespace kesta {

using namespace view;

namespace {

class WindowSheet : public ui::Sheet {
  public:
    WindowSheet(Window& parent, const ui::SheetSpec& sheetSpec)
        : parent_(&parent), window_({.frame = sheetSpec.contentRect, .styleMask = sheetSpec.styleMask}) {
        window_.setMinSize(sheetSpec.minSize);
        auto cancel = sheetSpec.cancelOperation;
        auto done = sheetSpec.defaultAction;
        View content = ZStack(Alignment::center(), MaterialFill(Shape::rectangle(), sheetSpec.background), sheetSpec.content);
        window_.setContent(onKeyDown(content, [cancel, done](const KeyPress& k) {
            if (k.keyCode == KeyCode::escape && cancel) return cancel(), true;
            if (k.keyCode == KeyCode::returnKey && done) return done(), true;
            return false;
        }));
        parent.beginSheet(window_);
    }
    // Ended by now, or its parent is gone with it.
    ~WindowSheet() override { window_.orderOut(); }
    void close() override {
        if (parent_ && parent_->attachedSheet() == &window_) parent_->endSheet();
        window_.orderOut();
        forget(this);
    }
    // Drops the sheet from the shown ones after this turn (its own call may be on the stack).
    static void forget(const ui::Sheet* sheet);
    Window& window() { return window_; }

  private:
    Window* parent_;
    Window window_;
};

// The sheets shown, kept until their parent ends them.
std::vector<std::shared_ptr<ui::Sheet>>& liveSheets() {
    static std::vector<std::shared_ptr<ui::Sheet>> sheets;
    return sheets;
}

void WindowSheet::forget(const ui::Sheet* sheet) {
    auto& live = liveSheets();
    auto it = std::find_if(live.begin(), live.end(), [sheet](const auto& s) { return s.get() == sheet; });
    if (it == live.end()) return;
    std::shared_ptr<ui::Sheet> kept = std::move(*it);
    live.erase(it);
    platform::mainQueue().async([kept] {});
}

}  // namespace

std::shared_ptr<ui::Sheet> WindowSheetParent::beginSheet(ui::SheetSpec sheetSpec) {
    auto sheet = std::make_shared<WindowSheet>(window_, sheetSpec);
    liveSheets().push_back(sheet);
    return sheet;
}

void showNoticesSheet(Window& window) {
    WindowSheetParent parent(window);
    ui::showAcknowledgements(parent);
}

}  // namespace kesta
