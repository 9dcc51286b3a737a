// The shortcut page: the sentence about its keys, the part by kind of target, its
// miniature, the grid choice and where "Set Up…" and "Show Layout" lead.
#include "ui/settings/window/shortcut_inspector.h"

#include "ui/settings/window/settings_test_support.h"
#include "ui/settings/window/shortcut_texts.h"

namespace kesta {
namespace {

using namespace view;
using testing_support::endTurn;
using M = KeyModifiers;

const ShortcutTarget kLeft(WindowAction(WindowAction::leftHalf));
const ShortcutTarget kTopRight(WindowAction(WindowAction::topRight));
const ShortcutTarget kAlmost(WindowAction(WindowAction::almostMaximize));
const ShortcutTarget kToggleTodo(TodoCommand(TodoCommand::toggleTodo));
const KeyShortcut kNextDisplayKeys{KeyCode::rightArrow, M::control | M::option | M::command};
const KeyShortcut kCommandK{KeyCode::k, M::control | M::option | M::command};
constexpr const char* kLayoutID = "0F2C6D0E-5A41-4E8B-9C1D-7B3A2E4F5A6B";

class ShortcutInspectorTest : public testing_support::SettingsWorld {
  public:
    std::unique_ptr<ViewHost> page(const ShortcutTarget& target) {
        return host(ShortcutInspector(context(), target), {604, 1400});
    }
    static bool shows(const ViewHost& h, const std::string& text) {
        return texts(h).find("\"" + text + "\"") != std::string::npos;
    }
    static int count(const ViewHost& h, const std::string& text) {
        const std::string all = texts(h), quoted = "\"" + text + "\"";
        int n = 0;
        for (auto at = all.find(quoted); at != std::string::npos; at = all.find(quoted, at + 1)) ++n;
        return n;
    }
    void addLayout(std::optional<KeyShortcut> keys) {
        SavedLayout layout;
        layout.id = kLayoutID;
        layout.name = "Writing";
        layout.shortcut = keys;
        layout.display = {.id = "D", .name = "Built-in Display", .frame = {0, 0, 1280, 800}, .area = {0, 0, 1280, 775}};
        layout.windows = {{.bundleID = "com.example.Notes", .appName = "Notes", .frame = {0, 0, 640, 775}}};
        preferences->addLayout(layout);
    }
    void markTaken(std::vector<ShortcutTarget> targets) {
        KestaEngineReport report = engine->report();
        report.shortcutsTaken = std::move(targets);
        engine->setReport(report);
        endTurn();
    }
};

TEST_F(ShortcutInspectorTest, TheSentenceAndSubtitleSayWhoseKeysTheseAre) {
    struct Case {
        const char* name;
        ShortcutTarget target;
        std::function<void(ShortcutInspectorTest&)> setUp;
        const char* detail;
        const char* subtitle;
    } cases[] = {
        {"built-in", kLeft, [](auto&) {}, "Recommended: ⌃⌥←.", "⌃⌥←"},
        {"cleared", kLeft, [](auto& t) { t.preferences->setShortcut(std::nullopt, kLeft); },
         "None. Record one, or use the menu bar.", "No shortcut"},
        {"no default", kAlmost, [](auto&) {}, "None. Record one, or use the menu bar.", "No shortcut"},
        {"changed", kLeft, [](auto& t) { t.preferences->setShortcut(kNextDisplayKeys, kLeft); }, "Yours: ⌃⌥⌘→.",
         "⌃⌥⌘→"},
        {"taken", kTopRight,
         [](auto& t) {
             t.preferences->setShortcut(kCommandK, kTopRight);
             t.markTaken({kTopRight});
         },
         "Another app is using ⌃⌥⌘K, so it does that app’s action.", "⌃⌥⌘K"},
        {"layout", ShortcutTarget::layout(kLayoutID), [](auto& t) { t.addLayout(kCommandK); }, "Yours: ⌃⌥⌘K.",
         "⌃⌥⌘K"},
        {"layout taken", ShortcutTarget::layout(kLayoutID),
         [](auto& t) {
             t.addLayout(kCommandK);
             t.markTaken({ShortcutTarget::layout(kLayoutID)});
         },
         "Another app is using ⌃⌥⌘K.", "⌃⌥⌘K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->resetShortcuts();
        markTaken({});
        c.setUp(*this);
        auto h = page(c.target);
        EXPECT_TRUE(shows(*h, c.detail)) << texts(*h);
        EXPECT_TRUE(shows(*h, c.subtitle));
        EXPECT_TRUE(shows(*h, shortcutTitle(c.target)));
    }
}

TEST_F(ShortcutInspectorTest, DefaultSaysWhatItBringsBackAndIsNeverOfferedForALayout) {
    const ShortcutTarget layout = ShortcutTarget::layout(kLayoutID);
    addLayout(kCommandK);
    preferences->setShortcut(kNextDisplayKeys, kLeft);
    preferences->setShortcut(KeyShortcut{KeyCode{96}, M{}}, kAlmost);
    struct Case {
        ShortcutTarget target;
        const char* hint;  // none: no Default button
    } cases[] = {{kLeft, "Recommended: ⌃⌥←"}, {kAlmost, "No shortcut by default"}, {layout, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.id());
        auto h = page(c.target);
        EXPECT_EQ(h->find("recorder.default") != nullptr, c.hint != nullptr);
        if (c.hint) {
            EXPECT_NE(h->accessibilityDump().find(std::string("\"Default\" hint=\"") + c.hint + "\""),
                      std::string::npos)
                << h->accessibilityDump();
        }
    }
    // Almost maximise has no keys of its own: Default clears F5.
    auto h = page(kAlmost);
    clickID(*h, "recorder.default");
    endTurn();
    h->update();
    EXPECT_EQ(preferences->effectiveShortcut(kAlmost), std::nullopt);
    EXPECT_TRUE(shows(*h, "None. Record one, or use the menu bar."));
    EXPECT_EQ(h->find("recorder.default"), nullptr);
}

TEST_F(ShortcutInspectorTest, TheTakenSentenceGoesWhenTheReportNoLongerNamesTheTarget) {
    preferences->setShortcut(kCommandK, kTopRight);
    markTaken({kTopRight});
    auto h = page(kTopRight);
    EXPECT_TRUE(shows(*h, "Another app is using ⌃⌥⌘K, so it does that app’s action."));
    markTaken({});
    h->update();
    EXPECT_TRUE(shows(*h, "Yours: ⌃⌥⌘K."));
}

TEST_F(ShortcutInspectorTest, PressingAgainShowsOnlyWhenTheModeGivesAHint) {
    struct Case {
        RepeatMode mode;
        ShortcutTarget target;
        bool row;
    } cases[] = {{RepeatMode::cycleSizes, kLeft, true},
                 {RepeatMode::off, kLeft, false},
                 {RepeatMode::cycleSizes, ShortcutTarget(WindowAction(WindowAction::center)), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode.rawValue()) + " " + c.target.id());
        preferences->setRepeatMode(c.mode);
        auto h = page(c.target);
        EXPECT_EQ(h->find("shortcut.repeats") != nullptr, c.row);
        if (c.row) {
            const auto hint = c.target.action()->repeatHint(c.mode);
            ASSERT_TRUE(hint);
            EXPECT_TRUE(shows(*h, std::string(*hint) + ", as set in General"));
        }
    }
}

TEST_F(ShortcutInspectorTest, TheTodoSceneNamesTheAppAndLiesOnTheStripSide) {
    struct Case {
        TodoStrip::Side side;
        std::optional<std::string> app;
        const char* label;
        bool stripAtLeft;
    } cases[] = {{TodoStrip::Side::left, std::nullopt, "Todo app", true},
                 // An app that is not installed goes by its bundle id.
                 {TodoStrip::Side::right, "com.example.Terminal", "com.example.Terminal", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        preferences->setTodoApp(c.app);
        preferences->setTodoStrip(c.side, 0.25);
        auto h = page(kToggleTodo);
        EXPECT_TRUE(shows(*h, c.label));
        EXPECT_TRUE(shows(*h, "Turns Todo mode on or off. Works once a Todo app is chosen."));
        const Element* scene = h->find("shortcut.scene");
        const Element* strip = h->find("tile.0");
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(strip, nullptr);
        const double x = (strip->frame.minX() - scene->frame.minX()) / scene->frame.width();
        EXPECT_NEAR(x, c.stripAtLeft ? 0.0 : 0.75, 0.02);
    }
}

TEST_F(ShortcutInspectorTest, TheMiniatureTakesTheFirstDisplaysShape) {
    const auto display = desktop->simScreens().front().displayID;
    struct Case {
        double width, height;
        double aspect;
    } cases[] = {{1280, 800, 1.6}, {3840, 1080, 3}, {1080, 3840, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        desktop->updateScreen(display, [&](platform::sim::SimScreen& s) {
            s.frame = {0, 0, c.width, c.height};
            s.visibleFrame = {0, 0, c.width, c.height - 25};
        });
        platform::RunLoop::main().advance(0.5);
        endTurn();
        auto h = page(kLeft);
        const Element* scene = h->find("shortcut.scene");
        ASSERT_NE(scene, nullptr);
        EXPECT_NEAR(scene->frame.width() / scene->frame.height(), c.aspect, 0.01);
    }
}

TEST_F(ShortcutInspectorTest, ALayoutPageNamesItsLayoutOrSaysLayoutWhenItIsGone) {
    addLayout(kCommandK);
    auto h = page(ShortcutTarget::layout(kLayoutID));
    EXPECT_NE(h->find("tile.0"), nullptr);
    EXPECT_TRUE(shows(*h, "Writing"));
    EXPECT_TRUE(shows(*h, "Brings back where every window of this layout was"));

    auto gone = page(ShortcutTarget::layout("gone"));
    EXPECT_EQ(gone->find("tile.0"), nullptr);
    EXPECT_TRUE(shows(*gone, "Layout"));
    EXPECT_FALSE(shows(*gone, "Writing"));
    EXPECT_NE(gone->find("shortcut.showLayout"), nullptr);
}

TEST_F(ShortcutInspectorTest, SetUpEndsOnTheTodoModeTopic) {
    router->setSection(KestaSettingsSection::shortcuts);
    router->setShortcut(kToggleTodo);
    endTurn();
    auto h = page(kToggleTodo);
    clickID(*h, "shortcut.setUp");
    endTurn();
    EXPECT_EQ(router->section(), KestaSettingsSection::general);
    EXPECT_TRUE(router->isOpen());
    EXPECT_EQ(router->generalTopic(), KestaGeneralTopic::todo);
    EXPECT_EQ(router->placeIdentifier(), "general/todo");
    // One step back is the Todo shortcut's page.
    router->goBack();
    endTurn();
    EXPECT_EQ(router->section(), KestaSettingsSection::shortcuts);
    EXPECT_EQ(router->shortcut(), kToggleTodo);
}

TEST_F(ShortcutInspectorTest, ShowLayoutEndsOnTheLayoutsListWithTheRowChosen) {
    addLayout(kCommandK);
    const ShortcutTarget target = ShortcutTarget::layout(kLayoutID);
    router->setSection(KestaSettingsSection::shortcuts);
    router->setShortcut(target);
    endTurn();
    auto h = page(target);
    clickID(*h, "shortcut.showLayout");
    endTurn();
    EXPECT_EQ(router->section(), KestaSettingsSection::layouts);
    EXPECT_FALSE(router->isOpen());
    EXPECT_EQ(router->layout(), std::optional<std::string>(kLayoutID));
    EXPECT_EQ(router->placeIdentifier(), "list/layouts");
}

TEST_F(ShortcutInspectorTest, ChoosingAGridStoresItAndTellsTheEngine) {
    auto h = page(ShortcutTarget::sizePicker());
    // The miniature's sample: the left two thirds of the columns, rounded down.
    auto sampleShare = [&] {
        const Element* scene = h->find("shortcut.scene");
        const Element* sample = h->find("tile.0");
        return scene && sample ? sample->frame.width() / scene->frame.width() : 0.0;
    };
    EXPECT_NEAR(sampleShare(), 4.0 / 6, 0.02);
    EXPECT_EQ(count(*h, "6 × 4"), 2);
    for (const char* title : {"4 × 3", "8 × 6", "12 × 8"}) EXPECT_TRUE(shows(*h, title)) << title;
    const auto lines = engine->log().size();
    clickID(*h, "segment.2");
    endTurn();
    h->update();
    EXPECT_EQ(preferences->defaults().stringValue(PreferenceKey::pickerGrid), "8x6");
    EXPECT_EQ(preferences->pickerGrid(), (PickerGrid{8, 6}));
    ASSERT_GT(engine->log().size(), lines);
    EXPECT_NE(engine->log().back().find("preferences changed: sizePicker"), std::string::npos);
    // The Grid module's value and the chosen segment.
    EXPECT_EQ(count(*h, "8 × 6"), 2);
    EXPECT_NEAR(sampleShare(), 5.0 / 8, 0.02);
    EXPECT_EQ(count(*h, "6 × 4"), 1);
}

}  // namespace
}  // namespace kesta
