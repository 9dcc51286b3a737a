#include "geometry/key_shortcut.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace kesta {
namespace {

const KeyModifiers kControlOption = KeyModifiers::control | KeyModifiers::option;

TEST(KeyCodeTest, Labels) {
    struct Case {
        std::uint32_t code;
        const char* label;
    };
    const Case cases[] = {
        {0, "A"},
        {11, "B"},
        {46, "M"},
        {22, "6"},
        {23, "5"},
        {29, "0"},
        {24, "="},
        {27, "\u2212"},  // the minus sign
        {78, "-"},       // the keypad's hyphen-minus
        {42, "\\"},
        {39, "'"},
        {50, "`"},
        {36, "\u21A9"},
        {48, "\u21E5"},
        {49, "Space"},
        {51, "\u232B"},
        {53, "\u238B"},
        {117, "\u2326"},
        {115, "\u2196"},
        {119, "\u2198"},
        {116, "\u21DE"},
        {121, "\u21DF"},
        {123, "\u2190"},
        {124, "\u2192"},
        {125, "\u2193"},
        {126, "\u2191"},
        {122, "F1"},
        {99, "F3"},
        {64, "F17"},
        {90, "F20"},
        {82, "0"},
        {92, "9"},
        {76, "\u2324"},
        {81, "="},
        {10, "#10"},
        {52, "#52"},
        {57, "#57"},
        {71, "#71"},
        {114, "#114"},
        {4294967295u, "#4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KeyCode{c.code}.label(), c.label);
    }
}

TEST(KeyCodeTest, TableHoldsNinetyEightKeys) {
    int labelled = 0;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (KeyCode{code}.label().front() != '#') ++labelled;
    }
    EXPECT_EQ(labelled, 98);
}

TEST(KeyCodeTest, FunctionKeysAreExactlyF1ToF20) {
    std::vector<std::string> labels;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (KeyCode{code}.isFunctionKey()) labels.push_back(KeyCode{code}.label());
    }
    ASSERT_EQ(labels.size(), 20u);
    for (const auto& label : labels) EXPECT_EQ(label[0], 'F') << label;
    EXPECT_FALSE(KeyCode::space.isFunctionKey());
}

TEST(KeyCodeTest, NamedConstants) {
    EXPECT_EQ(KeyCode::a.label(), "A");
    EXPECT_EQ(KeyCode::k.label(), "K");
    EXPECT_EQ(KeyCode::returnKey.label(), "\u21A9");
    EXPECT_EQ(KeyCode::deleteKey.label(), "\u232B");
    EXPECT_EQ(KeyCode::minus.label(), "\u2212");
    EXPECT_EQ(KeyCode::escape.label(), "\u238B");
    EXPECT_EQ(KeyCode::upArrow.label(), "\u2191");
}

TEST(KeyModifiersTest, SymbolsAndNames) {
    struct Case {
        KeyModifiers modifiers;
        const char* symbols;
        const char* names;
    };
    const KeyModifiers all = {KeyModifiers::command, KeyModifiers::shift, KeyModifiers::option,
                              KeyModifiers::control};
    const Case cases[] = {
        {KeyModifiers{}, "", ""},
        {kControlOption, "\u2303\u2325", "Control-Option"},
        {KeyModifiers::command, "\u2318", "Command"},
        {all, "\u2303\u2325\u21E7\u2318", "Control-Option-Shift-Command"},
        {KeyModifiers::command | KeyModifiers::shift, "\u21E7\u2318", "Shift-Command"},
        {KeyModifiers(16), "", ""},
        {KeyModifiers(16 | 8), "\u2318", "Command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modifiers.rawValue());
        EXPECT_EQ(c.modifiers.symbols(), c.symbols);
        EXPECT_EQ(c.modifiers.names(), c.names);
    }
    EXPECT_EQ(all.rawValue(), 15);
    EXPECT_EQ(all.symbolList(), (std::vector<std::string>{"\u2303", "\u2325", "\u21E7", "\u2318"}));
    EXPECT_TRUE(KeyModifiers{}.symbolList().empty());
}

TEST(KeyModifiersTest, SetOperationsKeepUnnamedBits) {
    KeyModifiers m(16 | 1);
    m.insert(KeyModifiers::option);
    EXPECT_EQ(m.rawValue(), 19);
    m.remove(KeyModifiers::control);
    EXPECT_EQ(m.rawValue(), 18);
    EXPECT_TRUE(m.contains(KeyModifiers::option));
    EXPECT_FALSE(m.contains(KeyModifiers::option | KeyModifiers::shift));
    EXPECT_EQ((m & kControlOption).rawValue(), 2);
    EXPECT_EQ((m - KeyModifiers::option).rawValue(), 16);
    EXPECT_EQ((m ^ kControlOption).rawValue(), 17);
    EXPECT_EQ((KeyModifiers::control | KeyModifiers::shift).rawValue(), 5);
}

TEST(KeyShortcutTest, TextForms) {
    struct Case {
        KeyShortcut shortcut;
        const char* description;
    };
    const Case cases[] = {
        {{KeyCode::leftArrow, kControlOption}, "\u2303\u2325\u2190"},
        {{KeyCode::rightArrow, kControlOption | KeyModifiers::command}, "\u2303\u2325\u2318\u2192"},
        {{KeyCode::space, kControlOption}, "\u2303\u2325Space"},
        {{KeyCode{10}, kControlOption}, "\u2303\u2325#10"},
        {{KeyCode::a, KeyModifiers(16)}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.shortcut.description(), c.description);
    }
    EXPECT_EQ((KeyShortcut{KeyCode::leftArrow, kControlOption}).keyCaps(),
              (std::vector<std::string>{"\u2303", "\u2325", "\u2190"}));
    EXPECT_EQ((KeyShortcut{KeyCode{96}, KeyModifiers{}}).keyCaps(),
              (std::vector<std::string>{"F5"}));
}

TEST(KeyShortcutTest, IsAllowed) {
    struct Case {
        const char* name;
        KeyShortcut shortcut;
        bool allowed;
    };
    const Case cases[] = {
        {"shift A", {KeyCode::a, KeyModifiers::shift}, false},
        {"shift F5", {KeyCode{96}, KeyModifiers::shift}, true},
        {"option A", {KeyCode::a, KeyModifiers::option}, true},
        {"F13 alone", {KeyCode{105}, KeyModifiers{}}, true},
        {"Space alone", {KeyCode::space, KeyModifiers{}}, false},
        {"an unnamed bit", {KeyCode::a, KeyModifiers(16)}, true},
        {"shift and an unnamed bit", {KeyCode::a, KeyModifiers(16 | 4)}, true},
        {"command shift A", {KeyCode::a, KeyModifiers::command | KeyModifiers::shift}, true},
        {"control", {KeyCode::space, KeyModifiers::control}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shortcut.isAllowed(), c.allowed);
    }
}

TEST(KeyShortcutTest, StoredForm) {
    const KeyShortcut left{KeyCode::leftArrow, kControlOption};
    EXPECT_EQ(left.toJson().dump(), R"({"key":123,"modifiers":3})");

    struct Case {
        const char* text;
        std::optional<KeyShortcut> shortcut;
    };
    const Case cases[] = {
        {R"({"key":123,"modifiers":3})", left},
        {R"({"modifiers":3,"key":123})", left},
        {R"({"key":123,"modifiers":3,"note":"x"})", left},
        {R"({"key":4294967295,"modifiers":0})", KeyShortcut{KeyCode{4294967295u}, KeyModifiers{}}},
        {R"({"key":0,"modifiers":-1})", KeyShortcut{KeyCode::a, KeyModifiers(-1)}},
        {R"({"key":0,"modifiers":48})", KeyShortcut{KeyCode::a, KeyModifiers(48)}},
        {R"({"key":0})", std::nullopt},
        {R"({"modifiers":3})", std::nullopt},
        {R"({"key":4294967296,"modifiers":3})", std::nullopt},
        {R"({"key":-1,"modifiers":3})", std::nullopt},
        {R"({"key":12.5,"modifiers":3})", std::nullopt},
        {R"({"key":12.0,"modifiers":3})", std::nullopt},
        {R"({"key":"12","modifiers":3})", std::nullopt},
        {R"({"key":12,"modifiers":true})", std::nullopt},
        {R"({"key":12,"modifiers":null})", std::nullopt},
        {R"({"key":12,"modifiers":18446744073709551615})", std::nullopt},
        {R"([123,3])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto j = nlohmann::ordered_json::parse(c.text, nullptr, false);
        ASSERT_FALSE(j.is_discarded());
        EXPECT_EQ(KeyShortcut::fromJson(j), c.shortcut);
    }
}

TEST(KeyShortcutTest, EncodingRoundTripsAndHashesByValue) {
    const KeyShortcut shortcuts[] = {
        {KeyCode::leftArrow, kControlOption},
        {KeyCode::upArrow, kControlOption | KeyModifiers::shift},
        {KeyCode{4294967295u}, KeyModifiers(-7)},
        {KeyCode::a, KeyModifiers(16)},
    };
    std::unordered_set<KeyShortcut> set;
    for (const auto& s : shortcuts) {
        SCOPED_TRACE(s.description());
        auto back = KeyShortcut::fromJson(s.toJson());
        EXPECT_EQ(back, s);
        EXPECT_EQ(std::hash<KeyShortcut>{}(*back), std::hash<KeyShortcut>{}(s));
        set.insert(s);
        set.insert(*back);
    }
    EXPECT_EQ(set.size(), std::size(shortcuts));
}

}  // namespace
}  // namespace kesta
