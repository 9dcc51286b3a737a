#include "view/controls.h"

#include <algorithm>
#include <memory>

#include "platform/events.h"
#include "view/animation.h"

namespace view {

namespace {

using platform::EventModifierFlags::command;
using platform::EventModifierFlags::shift;

struct Pointer {
    bool pressed = false;
    bool hovering = false;
    friend bool operator==(const Pointer&, const Pointer&) = default;
};

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

ButtonStyle plainButtonStyle() {
    return [](const ButtonConfiguration& c, const Environment&) {
        return c.label.opacity(c.isPressed ? 0.6 : 1.0);
    };
}

ButtonStyle borderedButtonStyle(bool prominent) {
    return [prominent](const ButtonConfiguration& c, const Environment& env) {
        ColorValue tint = env.tint.value_or(ColorValue(Color::rgb255(10, 132, 255)));
        View bezel = prominent ? View(RoundedRectangle(6).fill(tint))
                               : View(RoundedRectangle(6).fill(ColorValue::dynamic(Color::white(), Color::gray(0.35))));
        View body = c.label.padding(EdgeInsets{3, 10, 3, 10})
                        .foregroundStyle(prominent ? ColorValue(Color::white()) : env.foreground)
                        .background(bezel)
                        .overlay(RoundedRectangle(6).strokeBorder(ColorValue(Color::black(0.12)), 0.5));
        if (c.isPressed) body = body.brightness(-0.1);
        return body.opacity(env.isEnabled ? 1.0 : 0.5);
    };
}

View Button(View label, std::function<void()> action, ButtonOptions o) {
    ButtonStyle style = o.style ? o.style : borderedButtonStyle();
    const bool isDefault = o.isDefaultAction, isCancel = o.isCancelAction;
    std::string ax = o.accessibilityLabel;
    View v = StatefulView<Pointer>("Button", Pointer{}, [=](State<Pointer> p, const Environment& env) {
        View body = style({label, p().pressed, p().hovering}, env);
        InputHandlers h;
        h.hover = [p](bool in) {
            Pointer now = p();
            now.hovering = in;
            p.set(now);
        };
        h.press = [p](bool down) {
            Pointer now = p();
            now.pressed = down;
            p.set(now);
        };
        h.tap = action;
        if (isDefault || isCancel)
            h.keyDown = [=](const KeyPress& k) {
                if ((isDefault && k.keyCode == KeyCode::returnKey) || (isCancel && k.keyCode == KeyCode::escape)) {
                    if (action) action();
                    return true;
                }
                return false;
            };
        return withInput(body, std::move(h));
    });
    v = v.accessibilityElement(View::AXChildren::combine).accessibilityAddTraits("button");
    if (!ax.empty()) v = v.accessibilityLabel(ax);
    return v;
}

View Switch(std::string title, Binding<bool> isOn) {
    bool on = isOn();
    View track = Component("SwitchTrack", on, [](const bool& on, const Environment& env) {
        View knob = Circle()
                        .fill(ColorValue(Color::white()))
                        .shadow(ColorValue(Color::black(0.3)), 1, 0, 0.5)
                        .frame(18, 18)
                        .padding(2);
        return ZStack(on ? Alignment::trailing() : Alignment::leading(),
                      Capsule().fill(on ? ColorValue(Color::rgb255(10, 132, 255))
                                        : ColorValue::dynamic(Color::gray(0.85), Color::gray(0.35))),
                      knob)
            .frame(38, 22)
            .contentShape(Shape::capsule())
            .opacity(env.isEnabled ? 1.0 : 0.5);
    });
    View v = withInput(animation(track, Animation::spring(0.25), on), {.tap = [isOn] {
                           withAnimation(Animation::spring(0.25), [&] { isOn = !isOn(); });
                       }});
    return v.accessibilityElement(View::AXChildren::ignore)
        .accessibilityLabel(std::move(title))
        .accessibilityValue(on ? "On" : "Off")
        .accessibilityAddTraits("toggle");
}

// ---- text editing ----

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

TextEditor::TextEditor(std::string text) : text_(std::move(text)), anchor_(text_.size()), caret_(text_.size()) {}

std::string TextEditor::selectedText() const {
    return text_.substr(selectionStart(), selectionEnd() - selectionStart());
}

void TextEditor::setText(std::string text) {
    text_ = std::move(text);
    anchor_ = caret_ = text_.size();
    undo_.clear();
    redo_.clear();
    typingRun_ = false;
}

void TextEditor::record(bool typing) {
    if (!(typing && typingRun_)) undo_.push_back({text_, anchor_, caret_});
    redo_.clear();
    typingRun_ = typing;
}

void TextEditor::replaceSelection(const std::string& with) {
    size_t s = selectionStart();
    text_.replace(s, selectionEnd() - s, with);
    anchor_ = caret_ = s + with.size();
}

void TextEditor::insert(const std::string& typed) {
    // Only the first line of what is typed or pasted: the field holds one line.
    std::string line = typed.substr(0, typed.find_first_of("\r\n"));
    if (line.empty() && !hasSelection()) return;
    record(!hasSelection());
    replaceSelection(line);
}

void TextEditor::deleteBackward() {
    if (!hasSelection() && caret_ == 0) return;
    record(false);
    if (!hasSelection()) {
        size_t p = caret_ - 1;
        while (p > 0 && isContinuation(static_cast<unsigned char>(text_[p]))) --p;
        anchor_ = p;
    }
    replaceSelection("");
}

void TextEditor::deleteForward() {
    if (!hasSelection() && caret_ >= text_.size()) return;
    record(false);
    if (!hasSelection()) {
        size_t p = caret_ + 1;
        while (p < text_.size() && isContinuation(static_cast<unsigned char>(text_[p]))) ++p;
        anchor_ = p;
    }
    replaceSelection("");
}

void TextEditor::moveLeft(bool extend) {
    typingRun_ = false;
    if (!extend && hasSelection()) {
        anchor_ = caret_ = selectionStart();
        return;
    }
    size_t p = caret_;
    if (p > 0) --p;
    while (p > 0 && isContinuation(static_cast<unsigned char>(text_[p]))) --p;
    caret_ = p;
    if (!extend) anchor_ = caret_;
}

void TextEditor::moveRight(bool extend) {
    typingRun_ = false;
    if (!extend && hasSelection()) {
        anchor_ = caret_ = selectionEnd();
        return;
    }
    size_t p = caret_;
    if (p < text_.size()) ++p;
    while (p < text_.size() && isContinuation(static_cast<unsigned char>(text_[p]))) ++p;
    caret_ = p;
    if (!extend) anchor_ = caret_;
}

void TextEditor::moveToStart(bool extend) {
    typingRun_ = false;
    caret_ = 0;
    if (!extend) anchor_ = 0;
}

void TextEditor::moveToEnd(bool extend) {
    typingRun_ = false;
    caret_ = text_.size();
    if (!extend) anchor_ = caret_;
}

void TextEditor::selectAll() {
    typingRun_ = false;
    anchor_ = 0;
    caret_ = text_.size();
}

void TextEditor::copy() const {
    if (hasSelection()) Pasteboard::general().string = selectedText();
}

void TextEditor::cut() {
    if (!hasSelection()) return;
    copy();
    record(false);
    replaceSelection("");
}

void TextEditor::paste() {
    const auto& s = Pasteboard::general().string;
    if (!s) return;
    std::string line = s->substr(0, s->find_first_of("\r\n"));
    record(false);
    replaceSelection(line);
}

void TextEditor::undo() {
    if (undo_.empty()) return;
    redo_.push_back({text_, anchor_, caret_});
    Snapshot s = std::move(undo_.back());
    undo_.pop_back();
    text_ = std::move(s.text);
    anchor_ = s.anchor;
    caret_ = s.caret;
    typingRun_ = false;
}

void TextEditor::redo() {
    if (redo_.empty()) return;
    undo_.push_back({text_, anchor_, caret_});
    Snapshot s = std::move(redo_.back());
    redo_.pop_back();
    text_ = std::move(s.text);
    anchor_ = s.anchor;
    caret_ = s.caret;
    typingRun_ = false;
}

bool TextEditor::perform(std::string_view action) {
    if (action == "undo") undo();
    else if (action == "redo") redo();
    else if (action == "cut") cut();
    else if (action == "copy") copy();
    else if (action == "paste") paste();
    else if (action == "selectAll") selectAll();
    else return false;
    return true;
}

TextEditor::Outcome TextEditor::apply(const KeyPress& k) {
    const bool cmd = (k.modifiers & command) != 0;
    const bool ext = (k.modifiers & shift) != 0;
    const std::string before = text_;
    auto outcome = [&] { return text_ != before ? Outcome::edited : Outcome::moved; };
    switch (k.keyCode) {
        case KeyCode::returnKey:
            return Outcome::submit;
        case KeyCode::escape:
            return Outcome::cancel;
        case KeyCode::deleteKey:
            deleteBackward();
            return outcome();
        case KeyCode::forwardDelete:
            deleteForward();
            return outcome();
        case KeyCode::leftArrow:
            cmd ? moveToStart(ext) : moveLeft(ext);
            return Outcome::moved;
        case KeyCode::rightArrow:
            cmd ? moveToEnd(ext) : moveRight(ext);
            return Outcome::moved;
        case KeyCode::upArrow:
        case KeyCode::home:
            moveToStart(ext);
            return Outcome::moved;
        case KeyCode::downArrow:
        case KeyCode::end:
            moveToEnd(ext);
            return Outcome::moved;
        default:
            break;
    }
    if (cmd) {
        switch (k.keyCode) {
            case KeyCode::a:
                selectAll();
                return Outcome::moved;
            case KeyCode::c:
                copy();
                return Outcome::moved;
            case KeyCode::x:
                cut();
                return outcome();
            case KeyCode::v:
                paste();
                return outcome();
            case KeyCode::z:
                ext ? redo() : undo();
                return outcome();
            default:
                return Outcome::ignored;
        }
    }
    if (k.characters.empty() || static_cast<unsigned char>(k.characters[0]) < 0x20 || k.characters[0] == 0x7f)
        return Outcome::ignored;
    if (k.modifiers & platform::EventModifierFlags::control) return Outcome::ignored;
    insert(k.characters);
    return outcome();
}

// ---- the field ----

namespace {

struct FieldModel {
    TextEditor editor;
    bool focused = false;
    std::string lastWritten;
};

struct FieldState {
    std::shared_ptr<FieldModel> model = std::make_shared<FieldModel>();
    int revision = 0;
    friend bool operator==(const FieldState& a, const FieldState& b) {
        return a.model == b.model && a.revision == b.revision;
    }
};

double textWidth(const std::string& s, const Environment& env) {
    if (s.empty()) return 0;
    TextStyle style = env.text;
    style.font = env.font;
    return layoutText(s, style, std::nullopt, std::nullopt).size.width;
}

}  // namespace

View TextField(std::string name, Binding<std::string> text, TextFieldOptions o) {
    return StatefulView<FieldState>(
        "TextField:" + name, FieldState{}, [text, o](State<FieldState> st, const Environment& env) {
            auto m = st().model;
            // The binding changed from outside: take its text.
            if (std::string now = text(); now != m->editor.text() && now != m->lastWritten) {
                m->editor.setText(now);
                m->lastWritten = now;
            }
            auto bump = [st] {
                FieldState s = st();
                ++s.revision;
                st.set(s);
            };
            auto write = [m, text] {
                m->lastWritten = m->editor.text();
                text = m->editor.text();
            };
            const TextEditor& ed = m->editor;
            bool focused = o.focus ? (*o.focus)() : m->focused;
            const bool empty = ed.text().empty();
            View shown = empty ? Text(o.placeholder.empty() ? " " : o.placeholder).foregroundStyle(ColorValue::dynamic(Color::black(0.3), Color::white(0.3)))
                               : Text(ed.text());
            std::vector<View> layers;
            if (focused && ed.hasSelection()) {
                double x0 = textWidth(ed.text().substr(0, ed.selectionStart()), env);
                double x1 = textWidth(ed.text().substr(0, ed.selectionEnd()), env);
                layers.push_back(Rectangle()
                                     .fill(ColorValue::dynamic(Color::rgb255(179, 215, 255), Color::rgb255(38, 79, 120)))
                                     .frame({.width = x1 - x0})
                                     .offset(x0, 0)
                                     .id("selection"));
            }
            layers.push_back(shown.lineLimit(1).id("text"));
            if (focused && !ed.hasSelection())
                layers.push_back(Rectangle()
                                     .fill(ColorValue::dynamic(Color::black(0.85), Color::white(0.9)))
                                     .frame(1, 16)
                                     .offset(textWidth(ed.text().substr(0, ed.caret()), env), 0)
                                     .id("caret"));
            View field = ZStack(Alignment::leading(), layers)
                             .frame({.width = o.plain ? o.width : o.width - 12, .alignment = Alignment::leading()})
                             .clipped();
            // A plain field takes clicks across its whole frame, not only on its text.
            if (o.plain) field = field.contentShape(Shape::rectangle());
            if (!o.plain)
                field = field.padding(EdgeInsets{4, 6, 4, 6})
                             .background(RoundedRectangle(5).fill(ColorValue::dynamic(Color::white(), Color::gray(0.2))))
                             .overlay(RoundedRectangle(5).strokeBorder(
                                 focused ? ColorValue(Color::rgb255(10, 132, 255, 0.6)) : ColorValue(Color::black(0.15)),
                                 focused ? 2.5 : 1));
            InputHandlers h;
            h.focus = o.focus ? *o.focus
                              : Binding<bool>{[m] { return m->focused; }, [m, bump](bool f) {
                                                  if (f == m->focused) return;
                                                  m->focused = f;
                                                  bump();
                                              }};
            if (o.focus) {
                Binding<bool> outer = *o.focus;
                h.focus = Binding<bool>{[outer] { return outer(); }, [outer, bump](bool f) {
                                            outer = f;
                                            bump();
                                        }};
            }
            h.keyDown = [m, bump, write, o](const KeyPress& k) {
                if (!(o.focus ? (*o.focus)() : m->focused)) return false;
                switch (m->editor.apply(k)) {
                    case TextEditor::Outcome::ignored:
                        return false;
                    case TextEditor::Outcome::submit:
                        if (o.onSubmit) o.onSubmit(m->editor.text());
                        return true;
                    case TextEditor::Outcome::cancel:
                        if (o.onCancel) o.onCancel();
                        return true;
                    case TextEditor::Outcome::edited:
                        write();
                        bump();
                        return true;
                    case TextEditor::Outcome::moved:
                        bump();
                        return true;
                }
                return false;
            };
            h.action = [m, bump, write, o](std::string_view action) {
                if (!(o.focus ? (*o.focus)() : m->focused)) return false;
                std::string before = m->editor.text();
                if (!m->editor.perform(action)) return false;
                if (m->editor.text() != before) write();
                bump();
                return true;
            };
            return withInput(field, std::move(h))
                .accessibilityElement(View::AXChildren::ignore)
                .accessibilityLabel(o.placeholder)
                .accessibilityValue(ed.text())
                .accessibilityAddTraits("textField");
        });
}

}  // namespace view
