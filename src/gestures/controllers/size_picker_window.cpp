#include "gestures/controllers/size_picker_window.h"

#include "platform/events.h"
#include "view/input.h"

namespace kesta {

const SizePickerWindow::Style& SizePickerWindow::style() {
    static const Style s;
    return s;
}

SizePickerWindow::SizePickerWindow()
    : view::Window(
          {.frame = style().contentRect, .styleMask = style().styleMask, .isPanel = true}) {
    setLevel(style().level);
    setCollectionBehavior(style().collectionBehavior);
    setCanBecomeKey(takesKey_);
    setCanBecomeMain(false);
    onKeyChange = [this](bool isKey) {
        if (!isKey && onResign) onResign();
    };
    setContentView(view::EmptyView());
}

void SizePickerWindow::setTakesKey(bool takes) {
    takesKey_ = takes;
    setCanBecomeKey(takes);
}

void SizePickerWindow::setContentView(view::View content) {
    // The panel sees every key before its views do, as its own event routing would.
    setContent(view::onKeyDown(std::move(content), [this](const view::KeyPress& key) {
        const bool shift = (key.modifiers & platform::EventModifierFlags::shift) != 0;
        return onKey && onKey(key.keyCode, shift);
    }));
}

}  // namespace kesta
