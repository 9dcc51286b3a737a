// The Shortcuts list: its rows by group, the subtitle and restore button that follow
// the overrides, the taken mark, and what a row says for accessibility.
#include "ui/settings/window/shortcuts_column.h"

#include "ui/panel/pictograms.h"
#include "ui/settings/window/settings_test_support.h"
#include "ui/settings/window/shortcut_texts.h"

namespace kesta {
namespace {

using namespace view;
using testing_support::endTurn;

const KeyShortcut kF5{KeyCode{96}, KeyModifiers{}};

class ShortcutsColumnTest : public testing_support::SettingsWorld {
  public:
    // Tall enough to show every row without scrolling.
    std::unique_ptr<ViewHost> column() { return host(ShortcutsColumn(context()), {604, 3200}); }
    // The rows that `ids` name, as far as each lies below the one before.
    static std::vector<std::string> rowsInOrder(const ViewHost& h, const std::vector<std::string>& ids) {
        std::vector<std::string> shown;
        double last = -1;
        for (const auto& id : ids) {
            const Element* e = h.find("shortcut-row:" + id);
            if (!e || e->frame.minY() <= last) break;
            last = e->frame.minY();
            shown.push_back(id);
        }
        return shown;
    }
    static const Element* rowPart(const ViewHost& h, const ShortcutTarget& target, std::string_view part) {
        const Element* row = h.find("shortcut-row:" + target.id());
        if (!row) return nullptr;
        std::function<const Element*(const Element&)> walk = [&](const Element& e) -> const Element* {
            if (const std::string* id = e.node().explicitID(); id && *id == part)
                return e.children.empty() ? &e : e.children[0].get();
            for (const auto& c : e.children)
                if (const Element* f = walk(*c)) return f;
            return nullptr;
        };
        return walk(*row);
    }
    static std::string rowTexts(const ViewHost& h, const ShortcutTarget& target) {
        const Element* row = h.find("shortcut-row:" + target.id());
        std::string out;
        std::function<void(const Element&)> walk = [&](const Element& e) {
            if (e.node().typeName() == "Text") out += e.node().dumpProperties(e) + "\n";
            for (const auto& c : e.children) walk(*c);
        };
        if (row) walk(*row);
        return out;
    }
};

TEST_F(ShortcutsColumnTest, EveryFixedTargetIsListedByGroup) {
    auto h = column();
    std::vector<std::string> expected;
    for (WindowAction::Group g : WindowAction::Group::allCases())
        for (WindowAction a : g.actions()) expected.push_back(std::string(a.rawValue()));
    expected.insert(expected.end(), {"toggleTodo", "reflowTodo", "sizePicker"});
    EXPECT_EQ(expected.size(), 45u);
    EXPECT_EQ(rowsInOrder(*h, expected), expected);
    const std::string shown = texts(*h);
    for (const char* label : {"\"Halves\"", "\"Corners\"", "\"Thirds\"", "\"Fourths\"", "\"Sixths\"", "\"Size\"",
                              "\"Place\"", "\"Todo mode\"", "\"Size picker\"", "\"Shortcuts\""})
        EXPECT_NE(shown.find(label), std::string::npos) << label;
}

TEST_F(ShortcutsColumnTest, SubtitleRestoreButtonAndKeysFollowTheOverrides) {
    const ShortcutTarget left(WindowAction(WindowAction::leftHalf));
    const ShortcutTarget right(WindowAction(WindowAction::rightHalf));
    struct Case {
        const char* name;
        std::function<void(KestaPreferences&)> change;
        const char* subtitle;
        bool restore;
        const char* leftKeys;
    } cases[] = {
        {"none", [](KestaPreferences&) {}, "The recommended set", false, "⌃⌥←"},
        {"one cleared", [&](KestaPreferences& p) { p.setShortcut(std::nullopt, left); },
         "1 changed from the recommended set", true, "\u2014"},
        {"cleared and changed",
         [&](KestaPreferences& p) {
             p.setShortcut(std::nullopt, left);
             p.setShortcut(kF5, right);
         },
         "2 changed from the recommended set", true, "\u2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->resetShortcuts();
        c.change(*preferences);
        auto h = column();
        EXPECT_NE(texts(*h).find(std::string("\"") + c.subtitle + "\""), std::string::npos);
        EXPECT_EQ(h->find("shortcuts.restore") != nullptr, c.restore);
        EXPECT_NE(rowTexts(*h, left).find(std::string("\"") + c.leftKeys + "\""), std::string::npos);
        // Only the long dash is faded.
        const Element* keys = rowPart(*h, left, "row.keys");
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->node().typeName() == "Opacity", std::string(c.leftKeys) == "\u2014");
    }
}

TEST_F(ShortcutsColumnTest, RestoreBringsBackTheBuiltInKeysAndTellsTheEngine) {
    const ShortcutTarget left(WindowAction(WindowAction::leftHalf));
    const ShortcutTarget almost(WindowAction(WindowAction::almostMaximize));
    preferences->setShortcut(kF5, left);
    preferences->setShortcut(kF5, almost);  // left half loses F5: a cleared entry
    auto h = column();
    ASSERT_NE(h->find("shortcuts.restore"), nullptr);
    const auto lines = engine->log().size();
    clickID(*h, "shortcuts.restore");
    endTurn();
    h->update();
    EXPECT_TRUE(preferences->shortcutOverrides().empty());
    EXPECT_EQ(preferences->defaults().object(PreferenceKey::shortcuts), std::nullopt);
    ASSERT_GT(engine->log().size(), lines);
    EXPECT_NE(engine->log().back().find("preferences changed: shortcuts"), std::string::npos);
    EXPECT_NE(rowTexts(*h, left).find("\"⌃⌥←\""), std::string::npos);
    // Almost maximise has no built-in keys.
    EXPECT_NE(rowTexts(*h, almost).find("\"\u2014\""), std::string::npos);
    EXPECT_NE(texts(*h).find("\"The recommended set\""), std::string::npos);
}

TEST_F(ShortcutsColumnTest, TheTakenMarkFollowsTheEngineReport) {
    const ShortcutTarget topRight(WindowAction(WindowAction::topRight));
    auto h = column();
    EXPECT_EQ(rowPart(*h, topRight, "row.taken"), nullptr);
    KestaEngineReport report = engine->report();
    report.shortcutsTaken = {topRight};
    engine->setReport(report);
    endTurn();
    h->update();
    ASSERT_NE(rowPart(*h, topRight, "row.taken"), nullptr);
    EXPECT_NE(rowTexts(*h, topRight).find("\"Another app is using these keys\""), std::string::npos);
    EXPECT_EQ(rowPart(*h, ShortcutTarget(WindowAction(WindowAction::leftHalf)), "row.taken"), nullptr);
    report.shortcutsTaken.clear();
    engine->setReport(report);
    endTurn();
    h->update();
    EXPECT_EQ(rowPart(*h, topRight, "row.taken"), nullptr);
}

TEST_F(ShortcutsColumnTest, ARowSpeaksItsKeysAndChoosingItOpensThePage) {
    preferences->setShortcut(std::nullopt, ShortcutTarget(WindowAction(WindowAction::rightHalf)));
    auto h = column();
    const std::string ax = h->accessibilityDump();
    EXPECT_NE(ax.find("\"Left half, Control-Option ←\" traits=[button, selected]"), std::string::npos) << ax;
    EXPECT_NE(ax.find("\"Right half, no shortcut\" traits=[button]"), std::string::npos) << ax;

    const ShortcutTarget picker = ShortcutTarget::sizePicker();
    clickID(*h, "shortcut-row:" + picker.id());
    endTurn();
    h->update();
    EXPECT_EQ(router->shortcut(), picker);
    EXPECT_TRUE(router->isOpen());
    EXPECT_EQ(router->back().size(), 1u);
    EXPECT_NE(h->accessibilityDump().find("\"Size picker, Control-Option Space\" traits=[button, selected]"),
              std::string::npos) << h->accessibilityDump();
}

TEST_F(ShortcutsColumnTest, AChangeRebuildsOnlyTheRowsItTouchesAndMatchesAFreshList) {
    const ShortcutTarget left(WindowAction(WindowAction::leftHalf));
    const ShortcutTarget almost(WindowAction(WindowAction::almostMaximize));
    const ShortcutTarget picker = ShortcutTarget::sizePicker();
    auto h = column();
    struct Case {
        const char* name;
        std::function<void()> change;
        long rowsChanged;
    } cases[] = {
        {"nothing a row shows", [] {}, 0},
        {"a recorded key", [&] { preferences->setShortcut(kF5, almost); }, 1},
        // Almost maximise gives up F5 to Right half: two rows change.
        {"a key moved", [&] { preferences->setShortcut(kF5, ShortcutTarget(WindowAction(WindowAction::rightHalf))); },
         2},
        {"a new selection", [&] { router->setShortcut(picker); }, 2},
    };
    std::vector<long> rebuilds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = h->rebuildCount();
        c.change();
        shortcutsChanged(context());
        endTurn();
        h->update();
        rebuilds.push_back(h->rebuildCount() - before);
        // Once the restore button has come in, what the kept rows show is what a
        // list built afresh shows.
        h->advanceAnimations(view::infinity);
        auto fresh = column();
        EXPECT_EQ(h->layoutDump(), fresh->layoutDump());
        EXPECT_EQ(h->accessibilityDump(), fresh->accessibilityDump());
    }
    // Rebuilding the whole list would run the 45 rows' bodies at least; a change
    // runs those of the rows it touches and a few of the list's own parts.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_LT(rebuilds[i], 45) << cases[i].name;
    EXPECT_GT(rebuilds[1], rebuilds[0]);
    // A row that was kept still chooses its own target.
    clickID(*h, "shortcut-row:" + left.id());
    endTurn();
    EXPECT_EQ(router->shortcut(), left);
}

TEST(ShortcutRowPlace, ActionsTodoAndWholeScreen) {
    using Side = TodoStrip::Side;
    const platform::Rect whole{0, 0, 1, 1};
    struct Case {
        ShortcutTarget target;
        Side side;
        platform::Rect place;
    } cases[] = {
        {ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)), Side::right, {0.75, 0, 0.25, 1}},
        {ShortcutTarget(TodoCommand(TodoCommand::reflowTodo)), Side::left, {0, 0, 0.25, 1}},
        {ShortcutTarget::sizePicker(), Side::right, whole},
        {ShortcutTarget::layout("L"), Side::left, whole},
        {ShortcutTarget(WindowAction(WindowAction::rightHalf)), Side::left,
         ui::pictogramRect(WindowAction::rightHalf, 1.6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.id());
        EXPECT_EQ(shortcutRowPlace(c.target, 1.6, c.side), c.place);
    }
}

}  // namespace
}  // namespace kesta
