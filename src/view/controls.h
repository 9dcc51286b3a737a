#pragma once
// Controls: buttons dressed by styles that see the pressed and enabled state, a
// default-action key, the platform switch, and the single-line text field with
// its editing model (selection, caret, clipboard, undo).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "view/input.h"
#include "view/state.h"
#include "view/view.h"

namespace view {

// What a button style is handed each time the button's look may change.
struct ButtonConfiguration {
    View label;
    bool isPressed = false;
    bool isHovering = false;
};
// Makes the button's body; it reads the enabled state from the environment.
using ButtonStyle = std::function<View(const ButtonConfiguration&, const Environment&)>;

// The label as it is: no chrome.
ButtonStyle plainButtonStyle();
// A rounded bezel, filled with the tint when prominent.
ButtonStyle borderedButtonStyle(bool prominent = false);

struct ButtonOptions {
    ButtonStyle style;           // none: the bordered style
    bool isDefaultAction = false;  // Return presses it when no focused view takes the key
    bool isCancelAction = false;   // Escape does
    std::string accessibilityLabel;  // empty: the label's own
};
// A button: a click (press and release inside) runs `action` unless disabled.
// `name` gives the button its own identity among its siblings' state.
View Button(View label, std::function<void()> action, ButtonOptions options = {});
inline View Button(std::string title, std::function<void()> action, ButtonOptions options = {}) {
    return Button(Text(std::move(title)), std::move(action), std::move(options));
}

// The platform switch: a 38 × 22 capsule whose knob glides with a spring.
View Switch(std::string title, Binding<bool> isOn);

// The process's clipboard for text.
struct Pasteboard {
    static Pasteboard& general();
    std::optional<std::string> string;
};

// A single line of text being edited: the text, the selection (a caret when
// empty; byte offsets on code-point boundaries) and the undo history. Typing runs
// coalesce into one undo step; any other edit is a step of its own.
class TextEditor {
  public:
    explicit TextEditor(std::string text = {});
    const std::string& text() const { return text_; }
    // The selection as [start, end), start ≤ end; the caret is at `caret()`.
    size_t selectionStart() const { return std::min(anchor_, caret_); }
    size_t selectionEnd() const { return std::max(anchor_, caret_); }
    size_t caret() const { return caret_; }
    bool hasSelection() const { return anchor_ != caret_; }
    std::string selectedText() const;

    void setText(std::string text);  // from outside: clears the history, caret at the end
    void insert(const std::string& typed);
    void deleteBackward();
    void deleteForward();
    void moveLeft(bool extend);
    void moveRight(bool extend);
    void moveToStart(bool extend);
    void moveToEnd(bool extend);
    void selectAll();
    void copy() const;
    void cut();
    void paste();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    void undo();
    void redo();

    enum class Outcome { ignored, edited, moved, submit, cancel };
    // Applies a key: characters type, Delete and Forward Delete remove, arrows
    // (with Shift to extend, Command for the ends) move, ⌘A ⌘C ⌘X ⌘V ⌘Z ⇧⌘Z edit,
    // Return submits and Escape cancels.
    Outcome apply(const KeyPress& key);
    // Edit-menu actions by name: "undo", "redo", "cut", "copy", "paste", "selectAll".
    bool perform(std::string_view action);

  private:
    struct Snapshot {
        std::string text;
        size_t anchor, caret;
    };
    void record(bool typing);
    void replaceSelection(const std::string& with);
    std::string text_;
    size_t anchor_ = 0;
    size_t caret_ = 0;
    std::vector<Snapshot> undo_, redo_;
    bool typingRun_ = false;
};

struct TextFieldOptions {
    std::string placeholder;
    std::function<void(const std::string&)> onSubmit;  // Return
    std::function<void()> onCancel;                     // Escape
    double width = 180;
    std::optional<Binding<bool>> focus;  // says and sets whether the field is focused
    bool plain = false;  // no bezel, no inner margin and no focus ring: the caller dresses it
};
// A single-line field editing `text`: a click focuses it; while focused it shows
// a caret (or the selection) and takes the keys; every edit writes the binding.
// `name` keeps the field's editing state apart from other fields'.
View TextField(std::string name, Binding<std::string> text, TextFieldOptions options = {});

}  // namespace view
