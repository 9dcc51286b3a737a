#include "geometry/shortcut_target.h"

#include <map>
#include <unordered_set>

#include <gtest/gtest.h>

namespace kesta {
namespace {

using A = WindowAction;

TEST(ShortcutTargetTest, ParsesIds) {
    struct Case {
        const char* id;
        std::optional<ShortcutTarget> target;
    };
    const Case cases[] = {
        {"leftHalf", ShortcutTarget(A(A::leftHalf))},
        {"previousDisplay", ShortcutTarget(A(A::previousDisplay))},
        {"toggleTodo", ShortcutTarget(TodoCommand(TodoCommand::toggleTodo))},
        {"reflowTodo", ShortcutTarget(TodoCommand(TodoCommand::reflowTodo))},
        {"sizePicker", ShortcutTarget::sizePicker()},
        {"layout:a", ShortcutTarget::layout("a")},
        {"layout:A", ShortcutTarget::layout("A")},
        // The rest is taken as it is: no trimming, no check that the layout exists.
        {"layout: x ", ShortcutTarget::layout(" x ")},
        {"layout:layout:", ShortcutTarget::layout("layout:")},
        {"layout:3F2504E0-4F89-11D3-9A0C-0305E82C3301",
         ShortcutTarget::layout("3F2504E0-4F89-11D3-9A0C-0305E82C3301")},
        {"layout:", std::nullopt},
        {"Layout:a", std::nullopt},
        {"layout", std::nullopt},
        {"sizepicker", std::nullopt},
        {"SizePicker", std::nullopt},
        {"toggletodo", std::nullopt},
        {"LeftHalf", std::nullopt},
        {"Left half", std::nullopt},
        {" leftHalf", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ShortcutTarget::fromId(c.id), c.target);
    }
}

TEST(ShortcutTargetTest, IdsAndTitles) {
    struct Case {
        ShortcutTarget target;
        const char* id;
        const char* title;
    };
    const Case cases[] = {
        {ShortcutTarget(A(A::maximize)), "maximize", "Maximise"},
        {ShortcutTarget(A(A::centerTwoThirds)), "centerTwoThirds", "Centre two-thirds"},
        {ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)), "toggleTodo", "Todo mode on or off"},
        {ShortcutTarget(TodoCommand(TodoCommand::reflowTodo)), "reflowTodo",
         "Fit windows around Todo"},
        {ShortcutTarget::layout("Work"), "layout:Work", "Layout"},
        {ShortcutTarget::sizePicker(), "sizePicker", "Size picker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.target.id(), c.id);
        EXPECT_EQ(c.target.title(), c.title);
        EXPECT_EQ(testing::PrintToString(c.target), c.id);
        EXPECT_EQ(ShortcutTarget::fromId(c.target.id()), c.target);
    }
    const auto layout = ShortcutTarget::layout("Work");
    EXPECT_EQ(layout.kind(), ShortcutTarget::Kind::layout);
    EXPECT_EQ(layout.layoutID(), "Work");
    EXPECT_EQ(layout.action(), std::nullopt);
    EXPECT_EQ(ShortcutTarget(A(A::center)).action(), A::center);
    EXPECT_EQ(ShortcutTarget(A(A::center)).layoutID(), std::nullopt);
    EXPECT_EQ(ShortcutTarget::sizePicker().todoCommand(), std::nullopt);
    EXPECT_EQ(ShortcutTarget(TodoCommand(TodoCommand::reflowTodo)).todoCommand(),
              TodoCommand::reflowTodo);
}

TEST(ShortcutTargetTest, AllFixedTargets) {
    const auto& all = ShortcutTarget::all();
    ASSERT_EQ(all.size(), 45u);
    for (std::size_t i = 0; i < A::count; ++i) {
        EXPECT_EQ(all[i], ShortcutTarget(A::allCases()[i])) << i;
    }
    EXPECT_EQ(all[42], ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)));
    EXPECT_EQ(all[43], ShortcutTarget(TodoCommand(TodoCommand::reflowTodo)));
    EXPECT_EQ(all[44], ShortcutTarget::sizePicker());
    for (const auto& t : all) {
        EXPECT_NE(t.kind(), ShortcutTarget::Kind::layout) << t;
        EXPECT_EQ(ShortcutTarget::fromId(t.id()), t);
    }
}

TEST(ShortcutTargetTest, BuiltInShortcuts) {
    struct Row {
        std::uint32_t key;
        std::int64_t modifiers;
        const char* shown;
    };
    const std::map<std::string, Row> builtIn = {
        {"leftHalf", {123, 3, "\u2303\u2325\u2190"}},
        {"rightHalf", {124, 3, "\u2303\u2325\u2192"}},
        {"topHalf", {126, 3, "\u2303\u2325\u2191"}},
        {"bottomHalf", {125, 3, "\u2303\u2325\u2193"}},
        {"topLeft", {32, 3, "\u2303\u2325U"}},
        {"topRight", {34, 3, "\u2303\u2325I"}},
        {"bottomLeft", {38, 3, "\u2303\u2325J"}},
        {"bottomRight", {40, 3, "\u2303\u2325K"}},
        {"firstThird", {2, 3, "\u2303\u2325D"}},
        {"centerThird", {3, 3, "\u2303\u2325F"}},
        {"lastThird", {5, 3, "\u2303\u2325G"}},
        {"firstTwoThirds", {14, 3, "\u2303\u2325E"}},
        {"centerTwoThirds", {15, 3, "\u2303\u2325R"}},
        {"lastTwoThirds", {17, 3, "\u2303\u2325T"}},
        {"maximize", {36, 3, "\u2303\u2325\u21A9"}},
        {"maximizeHeight", {126, 7, "\u2303\u2325\u21E7\u2191"}},
        {"larger", {24, 3, "\u2303\u2325="}},
        {"smaller", {27, 3, "\u2303\u2325\u2212"}},
        {"center", {8, 3, "\u2303\u2325C"}},
        {"restore", {51, 3, "\u2303\u2325\u232B"}},
        {"nextDisplay", {124, 11, "\u2303\u2325\u2318\u2192"}},
        {"previousDisplay", {123, 11, "\u2303\u2325\u2318\u2190"}},
        {"toggleTodo", {11, 3, "\u2303\u2325B"}},
        {"reflowTodo", {45, 3, "\u2303\u2325N"}},
        {"sizePicker", {49, 3, "\u2303\u2325Space"}},
    };
    std::unordered_set<KeyShortcut> seen;
    for (const auto& target : ShortcutTarget::all()) {
        SCOPED_TRACE(target.id());
        const auto shortcut = target.defaultShortcut();
        if (auto action = target.action()) {
            EXPECT_EQ(action->defaultShortcut(), shortcut);
        }
        auto row = builtIn.find(target.id());
        if (row == builtIn.end()) {
            EXPECT_EQ(shortcut, std::nullopt);
            continue;
        }
        ASSERT_TRUE(shortcut);
        EXPECT_EQ(*shortcut,
                  (KeyShortcut{KeyCode{row->second.key}, KeyModifiers(row->second.modifiers)}));
        EXPECT_EQ(shortcut->description(), row->second.shown);
        EXPECT_TRUE(shortcut->isAllowed());
        // No two built-in shortcuts are equal.
        EXPECT_TRUE(seen.insert(*shortcut).second);
    }
    EXPECT_EQ(seen.size(), builtIn.size());
    EXPECT_EQ(ShortcutTarget::layout("Work").defaultShortcut(), std::nullopt);
}

TEST(ShortcutTargetTest, LayoutIdsAreCaseSensitive) {
    const auto lower = ShortcutTarget::layout("work");
    const auto upper = ShortcutTarget::layout("Work");
    EXPECT_NE(lower, upper);
    std::unordered_set<ShortcutTarget> set{lower, upper, ShortcutTarget::layout("work")};
    EXPECT_EQ(set.size(), 2u);
    // A layout whose id is an action's name is still a layout.
    EXPECT_NE(ShortcutTarget::layout("leftHalf"), ShortcutTarget(A(A::leftHalf)));
    EXPECT_EQ(std::hash<ShortcutTarget>{}(ShortcutTarget::sizePicker()),
              std::hash<ShortcutTarget>{}(*ShortcutTarget::fromId("sizePicker")));
}

TEST(TodoCommandTest, Texts) {
    const auto& all = TodoCommand::allCases();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].rawValue(), "toggleTodo");
    EXPECT_EQ(all[0].name(), "toggleTodo");
    EXPECT_EQ(all[0].title(), "Todo mode on or off");
    EXPECT_EQ(all[0].detail(), "Turns Todo mode on or off. Works once a Todo app is chosen.");
    EXPECT_EQ(all[1].id(), "reflowTodo");
    EXPECT_EQ(all[1].title(), "Fit windows around Todo");
    EXPECT_EQ(all[1].detail(),
              "Puts the Todo app back in its strip and moves other windows out of it. Works "
              "while Todo mode is on.");
    EXPECT_EQ(TodoCommand::parse("reflowTodo"), TodoCommand::reflowTodo);
    EXPECT_EQ(TodoCommand::parse("ReflowTodo"), std::nullopt);
    EXPECT_EQ(TodoCommand::fromJson(all[1].toJson()), all[1]);
    EXPECT_EQ(TodoCommand::fromJson(nlohmann::ordered_json("todo")), std::nullopt);
}

}  // namespace
}  // namespace kesta
