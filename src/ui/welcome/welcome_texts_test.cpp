// The welcome pages' texts over the user's keys, the system version and what other
// apps hold.
#include "ui/welcome/welcome_texts.h"

#include <gtest/gtest.h>

#include "ui/welcome/welcome_test_support.h"

namespace kesta {
namespace {

using Texts = testing_support::WelcomeWorld;
using namespace WelcomeTexts;

KeyShortcut keys(KeyCode key, KeyModifiers modifiers) {
    return {key, modifiers};
}
const KeyModifiers controlOption = KeyModifiers::control | KeyModifiers::option;

TEST_F(Texts, HelloShortcutsRowNamesTheUsersKeysOrSaysAShortcut) {
    struct Case {
        const char* name;
        std::optional<std::optional<KeyShortcut>> left;  // outer none: the built-in keys
        std::optional<std::optional<KeyShortcut>> maximize;
        std::string expected;
    };
    const Case cases[] = {
        {"built-in", std::nullopt, std::nullopt, "⌃⌥← for the left half, ⌃⌥↩ for the whole screen"},
        {"changed", keys(KeyCode::h, KeyModifiers::command | KeyModifiers::option), std::nullopt,
         "⌥⌘H for the left half, ⌃⌥↩ for the whole screen"},
        // Cleared keys: the built-in ones would do nothing or belong to another target.
        {"cleared", std::optional<KeyShortcut>(), std::optional<KeyShortcut>(),
         "a shortcut for the left half, a shortcut for the whole screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->resetShortcuts();
        if (c.left) preferences->setShortcut(*c.left, ShortcutTarget(WindowAction(WindowAction::leftHalf)));
        if (c.maximize) preferences->setShortcut(*c.maximize, ShortcutTarget(WindowAction(WindowAction::maximize)));
        EXPECT_EQ(shortcutsDetail(preferences->actionShortcut(WindowAction::leftHalf),
                                  preferences->actionShortcut(WindowAction::maximize)),
                  c.expected);
    }
}

TEST_F(Texts, SystemAndModifierTexts) {
    EXPECT_EQ(moveFromAnywhereDetail(controlOption), "Hold ⌃⌥ and drag inside a window");
    EXPECT_EQ(moveFromAnywhereDetail(KeyModifiers::command | KeyModifiers::shift), "Hold ⇧⌘ and drag inside a window");
    EXPECT_EQ(accessibilityPane(26), "Accessibility");
    EXPECT_EQ(accessibilityPane(27), "Device Control and Data Access");
    EXPECT_EQ(accessibilityPane(28), "Device Control and Data Access");
}

TEST_F(Texts, ConflictLineSaysItOrThemAndListsOnlyTargetsWithKeys) {
    const ShortcutTarget left(WindowAction(WindowAction::leftHalf)), right(WindowAction(WindowAction::rightHalf)),
        top(WindowAction(WindowAction::topHalf));
    struct Case {
        const char* name;
        std::vector<ShortcutTarget> taken;
        bool clearRight;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"none", {}, false, std::nullopt},
        {"one", {left}, false, "Another app is using ⌃⌥←. Change it in Settings › Shortcuts."},
        {"three, in the rows' order",
         {top, left, right},
         false,
         "Another app is using ⌃⌥←, ⌃⌥→, and ⌃⌥↑. Change them in Settings › Shortcuts."},
        {"a cleared target counts but adds no key",
         {left, right},
         true,
         "Another app is using ⌃⌥←. Change them in Settings › Shortcuts."},
        {"targets off the page are not conflicts", {ShortcutTarget(WindowAction(WindowAction::center))}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->resetShortcuts();
        if (c.clearRight) preferences->setShortcut(std::nullopt, right);
        EXPECT_EQ(conflictLine(shortcutConflicts(c.taken), *preferences, "en_US"), c.expected);
    }
}

TEST_F(Texts, TileTitlesAndSpokenLabels) {
    struct Case {
        ShortcutTarget target;
        std::optional<KeyShortcut> shortcut;
        std::string label;
    };
    const Case cases[] = {
        {ShortcutTarget(WindowAction(WindowAction::leftHalf)), keys(KeyCode::leftArrow, controlOption), "Left half, Control-Option ←"},
        {ShortcutTarget(WindowAction(WindowAction::leftHalf)), std::nullopt, "Left half, no shortcut"},
        {ShortcutTarget::sizePicker(), std::nullopt, "Size picker, no shortcut"},
        {ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)), std::nullopt, "Todo mode on or off, no shortcut"},
        {ShortcutTarget(TodoCommand(TodoCommand::reflowTodo)), std::nullopt, "Fit windows around Todo, no shortcut"},
        {ShortcutTarget::layout("x"), std::nullopt, "Layout, no shortcut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tileAccessibilityLabel(c.target, c.shortcut), c.label);
    }
}

TEST_F(Texts, TryTexts) {
    const auto left = keys(KeyCode::leftArrow, controlOption);
    struct Case {
        const char* name;
        TryInputs inputs;
        std::string expected;
    };
    const Case cases[] = {
        {"waiting", {.leftHalf = left}, "Press ⌃⌥← now, and this window glides to the left half."},
        {"no left-half key", {}, "Press a shortcut now, and this window glides to the left half."},
        {"taken",
         {.leftHalf = left, .leftHalfTaken = true},
         "Another app is using ⌃⌥← for now. Quit it, or try any action from the menu bar icon."},
        {"moved",
         {.leftHalf = left, .movedTitle = "Left half", .others = "⌃⌥→, ⌃⌥↩, or ⌃⌥C"},
         "Left half. Try ⌃⌥→, ⌃⌥↩, or ⌃⌥C too, or press Done."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tryText(c.inputs), c.expected);
    }
}

TEST_F(Texts, TheOtherKeysOfTheTryPage) {
    EXPECT_EQ(tryOthersText(*preferences, "en_US"), "⌃⌥→, ⌃⌥↩, or ⌃⌥C");
    preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::maximize)));
    EXPECT_EQ(tryOthersText(*preferences, "en_US"), "⌃⌥→ or ⌃⌥C");
    preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::rightHalf)));
    preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::center)));
    EXPECT_EQ(tryOthersText(*preferences, "en_US"), "another");
}

}  // namespace
}  // namespace kesta
