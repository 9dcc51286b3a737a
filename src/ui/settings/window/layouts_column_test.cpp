// The Layouts list: its count line, the row the router selects, the save button in
// its one-display and many-display forms, and what a save leads to.
#include "ui/settings/window/layouts_column.h"

#include <sstream>

#include "ui/settings/window/layouts_test_support.h"
#include "view/windows/application.h"

namespace kesta {
namespace {

using namespace view;
using testing_support::endTurn;

class LayoutsColumnTest : public testing_support::LayoutsWorld {
  protected:
    // The accessibility lines of the rows marked selected.
    static std::vector<std::string> selectedRows(const ViewHost& h) {
        std::vector<std::string> out;
        std::istringstream lines(h.accessibilityDump());
        for (std::string line; std::getline(lines, line);)
            if (line.find("selected") != std::string::npos) out.push_back(line);
        return out;
    }
    void addLayouts(size_t n) {
        for (size_t i = 0; i < n; ++i)
            preferences->addLayout(layout("L" + std::to_string(i), "Layout " + std::to_string(i)));
    }
};

TEST_F(LayoutsColumnTest, TheCountLineAndTheEmptyCard) {
    struct Case {
        size_t layouts;
        const char* subtitle;
        bool emptyCard;
    };
    const Case cases[] = {
        {0, "Where your windows are, saved", true}, {1, "1 saved", false}, {12, "12 saved", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layouts);
        for (const auto& l : std::vector<SavedLayout>(preferences->layouts()))
            preferences->deleteLayout(l.id);
        addLayouts(c.layouts);
        EXPECT_EQ(layoutsSubtitle(c.layouts), c.subtitle);
        auto h = host(LayoutsColumn(context()));
        EXPECT_TRUE(shows(*h, std::string("\"") + c.subtitle + "\""));
        EXPECT_EQ(h->find("layouts.none") != nullptr, c.emptyCard);
        EXPECT_EQ(shows(*h, "None yet: put your windows where you like them, then Save Layout."),
                  c.emptyCard);
        EXPECT_NE(h->find("layouts.save"), nullptr);  // offered either way
        for (size_t i = 0; i < c.layouts; ++i)
            EXPECT_NE(h->find("layout.L" + std::to_string(i)), nullptr);
    }
}

TEST_F(LayoutsColumnTest, TheRouterChoosesTheSelectedRowOrTheFirstStandsIn) {
    struct Case {
        const char* what;
        size_t layouts;
        std::optional<std::string> router;
        std::optional<std::string> selected;
    };
    const Case cases[] = {
        {"the router's layout", 3, "L2", "L2"},
        {"a deleted layout's id", 3, "gone", "L0"},
        {"no id", 3, std::nullopt, "L0"},
        {"no layouts", 0, "gone", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& l : std::vector<SavedLayout>(preferences->layouts()))
            preferences->deleteLayout(l.id);
        addLayouts(c.layouts);
        router->setLayout(c.router);
        endTurn();
        EXPECT_EQ(selectedLayoutID(*preferences, router->layout()), c.selected);
        auto h = host(LayoutsColumn(context()));
        const auto rows = selectedRows(*h);
        if (!c.selected) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        const std::string name = preferences->savedLayout(*c.selected)->name;
        EXPECT_NE(rows[0].find("\"" + name + ", 1 window \u00b7 Built-in Display\""),
                  std::string::npos)
            << rows[0];
    }
}

TEST_F(LayoutsColumnTest, ChoosingARowOpensItsPageAndAShortcutShowsBesideIt) {
    addLayouts(2);
    preferences->setLayoutShortcut("L1", KeyShortcut{KeyCode::l, KeyModifiers(3)});
    auto h = host(LayoutsColumn(context()));
    EXPECT_EQ(h->find("layout.L0")->children.empty(), false);
    EXPECT_TRUE(shows(*h, "\"\u2303\u2325L\""));
    EXPECT_EQ(texts(*h).find("\u2303\u2325L"),
              texts(*h).rfind("\u2303\u2325L"));  // only on the second row
    clickID(*h, "layout.L1");
    EXPECT_EQ(router->layout(), "L1");
    EXPECT_TRUE(router->isOpen());
    ASSERT_EQ(selectedRows(*h).size(), 1u);
    EXPECT_NE(selectedRows(*h)[0].find("Layout 1"), std::string::npos);
}

TEST_F(LayoutsColumnTest, ASaveThatFindsNothingSaysSoForThreeSeconds) {
    auto h = host(LayoutsColumn(context()));
    clickID(*h, "layouts.save");
    ASSERT_EQ(capturing->asked.size(), 1u);
    EXPECT_EQ(capturing->asked[0], displayUUID());  // one display: its screen
    EXPECT_FALSE(enabled(*h, "layouts.save"));      // no second press while saving
    clickID(*h, "layouts.save");
    EXPECT_EQ(capturing->asked.size(), 1u);
    capturing->complete(capture(0));
    h->update();
    EXPECT_TRUE(enabled(*h, "layouts.save"));
    EXPECT_NE(h->find("layouts.nothing"), nullptr);
    platform::RunLoop::main().advance(kNothingToSaveDuration - 0.1);
    h->update();
    EXPECT_NE(h->find("layouts.nothing"), nullptr);
    platform::RunLoop::main().advance(0.2);
    h->update();
    EXPECT_EQ(h->find("layouts.nothing"), nullptr);
    EXPECT_TRUE(preferences->layouts().empty());
    EXPECT_EQ(router->layout(), std::nullopt);
}

TEST_F(LayoutsColumnTest, AnEarlierTimerEndsALaterNoteAndANewSaveClearsItAtOnce) {
    auto h = host(LayoutsColumn(context()));
    clickID(*h, "layouts.save");
    capturing->complete(capture(0));
    platform::RunLoop::main().advance(2.0);
    clickID(*h, "layouts.save");
    h->update();
    EXPECT_EQ(h->find("layouts.nothing"), nullptr);  // the new save cleared it
    capturing->complete(capture(0));
    h->update();
    EXPECT_NE(h->find("layouts.nothing"), nullptr);
    platform::RunLoop::main().advance(1.1);  // the first timer
    h->update();
    EXPECT_EQ(h->find("layouts.nothing"), nullptr);
}

TEST_F(LayoutsColumnTest, ASaveWithWindowsOpensTheNewLayoutWithItsRowSelected) {
    addLayouts(1);
    auto h = host(LayoutsColumn(context()));
    clickID(*h, "layouts.save");
    capturing->complete(capture(2));
    endTurn();
    h->update();
    ASSERT_EQ(preferences->layouts().size(), 2u);
    const SavedLayout saved = preferences->layouts().back();
    EXPECT_EQ(saved.name, "Editor");
    EXPECT_EQ(router->layout(), saved.id);
    EXPECT_TRUE(router->isOpen());
    ASSERT_EQ(selectedRows(*h).size(), 1u);
    EXPECT_NE(selectedRows(*h)[0].find("Editor, 2 windows"), std::string::npos);
    EXPECT_TRUE(shows(*h, "\"2 saved\""));
}

TEST_F(LayoutsColumnTest, TwoDisplaysGiveAMenuOfTheirNames) {
    desktop->addScreen({.name = "Studio Display",
                        .frame = {1280, 0, 2560, 1440},
                        .visibleFrame = {1280, 0, 2560, 1415}});
    controller->screenParametersChanged();
    platform::RunLoop::main().advance(KestaController::displaysSettleDelay + 0.1);
    ASSERT_EQ(controller->state->displays.size(), 2u);
    auto h = host(LayoutsColumn(context()));
    clickID(*h, "layouts.save");
    EXPECT_TRUE(capturing->asked.empty());  // the menu opens first
    const Menu* menu = Application::shared().openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->dump(), "[Save the windows on]\nBuilt-in Display\nStudio Display\n");
    ASSERT_TRUE(menu->perform({"Studio Display"}));
    ASSERT_EQ(capturing->asked.size(), 1u);
    EXPECT_EQ(capturing->asked[0], displayUUID(1));
}

TEST_F(LayoutsColumnTest, TheButtonWaitsWhileTheAppCannotMoveWindows) {
    struct Case {
        const char* what;
        std::function<void()> pause;
    };
    const Case cases[] = {
        {"off", [&] { preferences->setEnabled(false); }},
        {"no Accessibility", [&] { desktop->setTrusted(false); }},
        {"locked", [&] { desktop->setScreenLocked(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preferences->setEnabled(true);
        desktop->setTrusted(true);
        desktop->setScreenLocked(false);
        controller->recheck();
        endTurn();
        auto h = host(LayoutsColumn(context()));
        EXPECT_TRUE(enabled(*h, "layouts.save"));
        c.pause();
        controller->recheck();
        controller->refreshState();
        endTurn();
        h->update();
        EXPECT_FALSE(enabled(*h, "layouts.save"));
    }
}

}  // namespace
}  // namespace kesta
