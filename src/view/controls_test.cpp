// Buttons and their styles, the switch, and the text field's editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/run_loop.h"
#include "view/controls.h"
#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using Kind = PointerEvent::Kind;
using platform::EventModifierFlags::command;
using platform::EventModifierFlags::shift;

KeyPress type(const std::string& s) {
    return {.keyCode = 4, .characters = s};
}
KeyPress key(std::uint16_t code, std::uint64_t mods = 0, std::string chars = {}) {
    return {.keyCode = code, .modifiers = mods, .characters = std::move(chars)};
}

TEST(TextEditing, EditingTable) {
    struct Case {
        const char* name;
        std::string start;
        std::vector<KeyPress> keys;
        std::string text;
        std::string selected;
        TextEditor::Outcome last;
    };
    using O = TextEditor::Outcome;
    const std::vector<Case> cases = {
        {"typing appends at the caret", "ab", {type("c"), type("d")}, "abcd", "", O::edited},
        {"typing replaces the selection", "hello", {key(KeyCode::a, command, "a"), type("x")}, "x", "", O::edited},
        {"delete removes one code point", "né", {key(KeyCode::deleteKey)}, "n", "", O::edited},
        {"delete at the start does nothing", "ab", {key(KeyCode::leftArrow, command), key(KeyCode::deleteKey)}, "ab", "", O::moved},
        {"forward delete", "abc", {key(KeyCode::leftArrow), key(KeyCode::leftArrow), key(KeyCode::forwardDelete)}, "ac", "", O::edited},
        {"shift-arrows select", "abcd", {key(KeyCode::leftArrow, shift), key(KeyCode::leftArrow, shift)}, "abcd", "cd", O::moved},
        {"select all then delete", "abc", {key(KeyCode::a, command, "a"), key(KeyCode::deleteKey)}, "", "", O::edited},
        {"one undo takes back a typing run", "a", {type("b"), type("c"), key(KeyCode::z, command, "z")}, "a", "", O::edited},
        {"undo after a delete restores it", "ab", {key(KeyCode::deleteKey), key(KeyCode::z, command, "z")}, "ab", "", O::edited},
        {"redo", "a", {type("b"), key(KeyCode::z, command, "z"), key(KeyCode::z, command | shift, "z")}, "ab", "", O::edited},
        {"cut and paste", "abc", {key(KeyCode::leftArrow, shift), key(KeyCode::x, command, "x"), key(KeyCode::leftArrow, command), key(KeyCode::v, command, "v")}, "cab", "", O::edited},
        {"return submits", "go", {key(KeyCode::returnKey, 0, "\r")}, "go", "", O::submit},
        {"escape cancels", "go", {key(KeyCode::escape)}, "go", "", O::cancel},
        {"control characters are not typed", "a", {key(48, 0, "\t")}, "a", "", O::ignored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pasteboard::general().string.reset();
        TextEditor ed(c.start);
        O last = O::ignored;
        for (const auto& k : c.keys) last = ed.apply(k);
        EXPECT_EQ(ed.text(), c.text);
        EXPECT_EQ(ed.selectedText(), c.selected);
        EXPECT_EQ(last, c.last);
    }
}

TEST(TextEditing, PasteKeepsOneLine) {
    Pasteboard::general().string = "first\nsecond";
    TextEditor ed("> ");
    ed.paste();
    EXPECT_EQ(ed.text(), "> first");
    ed.undo();
    EXPECT_EQ(ed.text(), "> ");
}

TEST(TextField, FocusTypingSubmitCancelAndTheEditMenu) {
    std::string value = "hi";
    std::vector<std::string> log;
    ViewHost host;
    host.setRoot(TextField("name", Binding<std::string>::of(value),
                           {.placeholder = "Name",
                            .onSubmit = [&](const std::string& s) { log.push_back("submit " + s); },
                            .onCancel = [&] { log.push_back("cancel"); }}));
    host.layout({200, 30});
    EXPECT_EQ(host.find("caret"), nullptr);
    host.handleKey(type("x"));  // not focused: nobody types
    EXPECT_EQ(value, "hi");
    host.handlePointer({.kind = Kind::down, .location = {100, 15}});
    host.handlePointer({.kind = Kind::up, .location = {100, 15}});
    ASSERT_NE(host.find("caret"), nullptr);
    double caretAtEnd = host.find("caret")->child(0)->frame.minX();
    host.handleKey(type("!"));
    EXPECT_EQ(value, "hi!");
    EXPECT_GT(host.find("caret")->child(0)->frame.minX(), caretAtEnd);
    host.handleKey(key(KeyCode::a, command, "a"));
    EXPECT_EQ(host.find("caret"), nullptr);
    EXPECT_NE(host.find("selection"), nullptr);
    EXPECT_TRUE(host.sendAction("cut"));
    EXPECT_EQ(value, "");
    EXPECT_EQ(Pasteboard::general().string, "hi!");
    EXPECT_NE(host.accessibilityDump().find("\"Name\""), std::string::npos);
    EXPECT_TRUE(host.sendAction("undo"));
    EXPECT_EQ(value, "hi!");
    host.handleKey(key(KeyCode::returnKey, 0, "\r"));
    host.handleKey(key(KeyCode::escape));
    EXPECT_EQ(log, (std::vector<std::string>{"submit hi!", "cancel"}));
    // A change from outside shows.
    value = "reset";
    host.setRoot(TextField("name", Binding<std::string>::of(value), {.placeholder = "Name"}));
    EXPECT_NE(host.accessibilityDump().find("value=\"reset\""), std::string::npos);
}

// Plain or bezelled, a field is focused by a click anywhere in it, also beside a
// short text.
TEST(TextField, AClickBesideItsTextFocusesIt) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "bezelled");
        std::string value = "ab";
        ViewHost host;
        host.setRoot(TextField("name", Binding<std::string>::of(value), {.width = 160, .plain = plain}));
        host.layout({160, 30});
        host.handlePointer({.kind = Kind::down, .location = {140, 15}});
        host.handlePointer({.kind = Kind::up, .location = {140, 15}});
        EXPECT_NE(host.find("caret"), nullptr);
    }
}

TEST(Buttons, StylesSeePressedHoverAndEnabled) {
    std::vector<std::string> seen;
    int clicks = 0;
    ButtonStyle recording = [&](const ButtonConfiguration& c, const Environment& env) {
        seen.push_back(std::string(c.isPressed ? "pressed" : "up") + (c.isHovering ? " hover" : "") +
                       (env.isEnabled ? "" : " disabled"));
        return c.label.frame(60, 20);
    };
    for (bool enabled : {true, false}) {
        seen.clear();
        clicks = 0;
        ViewHost host;
        host.setRoot(Button("Go", [&] { ++clicks; }, {.style = recording}).disabled(!enabled));
        host.layout({60, 20});
        host.handlePointer({.kind = Kind::move, .location = {30, 10}});
        host.handlePointer({.kind = Kind::down, .location = {30, 10}});
        host.handlePointer({.kind = Kind::up, .location = {30, 10}});
        if (enabled) {
            EXPECT_EQ(seen, (std::vector<std::string>{"up", "up hover", "pressed hover", "up hover"}));
            EXPECT_EQ(clicks, 1);
        } else {
            // Hover shows; the press and the action do not.
            EXPECT_EQ(seen, (std::vector<std::string>{"up disabled", "up hover disabled"}));
            EXPECT_EQ(clicks, 0);
        }
    }
}

TEST(Buttons, DefaultAndCancelKeys) {
    std::vector<std::string> log;
    ViewHost host;
    host.setRoot(HStack({}, Button("Cancel", [&] { log.push_back("cancel"); }, {.isCancelAction = true}),
                        Button("Done", [&] { log.push_back("done"); }, {.isDefaultAction = true})));
    host.layout({200, 30});
    host.handleKey(key(KeyCode::returnKey, 0, "\r"));
    host.handleKey(key(KeyCode::escape));
    host.handleKey(key(KeyCode::space, 0, " "));
    EXPECT_EQ(log, (std::vector<std::string>{"done", "cancel"}));
}

TEST(Buttons, SwitchTogglesItsBindingOnClick) {
    bool on = false;
    ViewHost host;
    auto build = [&] { return Switch("Wi-Fi", Binding<bool>::of(on)); };
    host.setRoot(build());
    host.layout({38, 22});
    host.handlePointer({.kind = Kind::down, .location = {19, 11}});
    host.handlePointer({.kind = Kind::up, .location = {19, 11}});
    EXPECT_TRUE(on);
    host.setRoot(build());
    EXPECT_NE(host.accessibilityDump().find("value=\"On\""), std::string::npos);
}

}  // namespace
}  // namespace view
