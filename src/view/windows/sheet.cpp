#include "view/windows/sheet.h"

#include "view/input.h"

namespace view {

SheetWindow::SheetWindow(SheetOptions options)
    : Window(Options{.frame = options.contentRect, .styleMask = options.styleMask, .title = options.title}),
      options_(std::move(options)) {
    if (options_.minSize) setMinSize(*options_.minSize);
}

void SheetWindow::setSheetContent(View content) {
    View root = content.frame({.maxWidth = infinity, .maxHeight = infinity});
    if (options_.background) root = root.background(MaterialFill(Shape::rectangle(), *options_.background));
    root = withInput(root, {.keyDown = [this](const KeyPress& k) {
                                if (k.keyCode == KeyCode::escape) {
                                    if (cancelOperation) cancelOperation();
                                    else closeSheet();
                                    return true;
                                }
                                if (k.keyCode == KeyCode::returnKey && defaultAction) {
                                    defaultAction();
                                    return true;
                                }
                                return false;
                            }});
    setContent(root);
}

void SheetWindow::closeSheet() {
    if (Window* parent = sheetParent()) parent->endSheet();
    else orderOut();
}

bool beginSheet(Window& parent, std::shared_ptr<SheetWindow> sheet) {
    if (!sheet || parent.attachedSheet()) return false;
    parent.beginSheet(std::shared_ptr<Window>(std::move(sheet)));
    return true;
}

}  // namespace view
