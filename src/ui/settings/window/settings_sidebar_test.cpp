// The sidebar: the search over titles and keywords, the status line, Return, and the
// root view's identity by place.
#include "ui/settings/window/settings_sidebar.h"

#include "ui/settings/window/settings_root_view.h"
#include "ui/settings/window/settings_test_support.h"

namespace kesta {
namespace {

using namespace view;
using S = KestaSettingsSection;
using testing_support::endTurn;

TEST(VisibleSections, TitlesAndKeywordsContainTheTrimmedText) {
    struct Case {
        const char* search;
        std::vector<KestaSettingsSection> sections;
    } cases[] = {
        {"", {S::general, S::shortcuts, S::snapAreas, S::layouts, S::apps, S::look, S::about}},
        {"   ", {S::general, S::shortcuts, S::snapAreas, S::layouts, S::apps, S::look, S::about}},
        {"Todo", {S::general, S::shortcuts}},
        {"TODO", {S::general, S::shortcuts}},
        {"mode", {S::general}},
        {"MoDe", {S::general}},
        {"quit", {S::general}},
        {"port", {S::snapAreas}},
        {"display", {S::layouts}},
        {"licenses", {S::about}},
        {" snap\n", {S::snapAreas}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(visibleSections(c.search), c.sections);
    }
}

TEST(SidebarStatus, FirstMatchWins) {
    auto state = [](bool enabled, bool access, bool locked, bool taken) {
        KestaState s;
        s.isEnabled = enabled;
        s.hasAccessibility = access;
        s.isLocked = locked;
        if (taken) s.engine.shortcutsTaken = {ShortcutTarget(WindowAction(WindowAction::leftHalf))};
        return s;
    };
    struct Case {
        KestaState state;
        SidebarStatus status;
    } cases[] = {
        {state(false, false, false, false), {"Off for now", false}},
        {state(true, false, true, false), {"Needs Accessibility", false}},
        {state(true, true, true, true), {"Screen locked", false}},
        {state(true, true, false, true), {"Shortcuts in use", true}},
        {state(true, true, false, false), {"Ready", true}},
    };
    for (const Case& c : cases) EXPECT_EQ(sidebarStatus(c.state), c.status) << c.status.text;
}

TEST(SidebarStatus, VersionShowsItsFirstWordAndReadsWhole) {
    EXPECT_EQ(sidebarVersionText("1.2 beta"), "Version 1.2");
    EXPECT_EQ(sidebarVersionText("  2.0"), "Version 2.0");
    EXPECT_EQ(sidebarVersionText(""), "Version ");
    EXPECT_EQ(sidebarStatusLabel("1.2 beta", {"Ready", true}), "Version 1.2 beta, Ready");
}

class SidebarTest : public testing_support::SettingsWorld {};

TEST_F(SidebarTest, ReturnSelectsTheFirstVisibleSectionOrNothing) {
    auto h = host(SettingsSidebar(context()), {216, 600});
    router->setSearch("snap");
    h->update();
    EXPECT_NE(h->find("sidebar.row.snapAreas"), nullptr);
    EXPECT_EQ(h->find("sidebar.row.general"), nullptr);
    clickID(*h, "search");
    h->handleKey({.keyCode = view::KeyCode::returnKey});
    endTurn();
    EXPECT_EQ(router->section(), KestaSettingsSection::snapAreas);
    EXPECT_FALSE(router->isOpen());

    router->setSearch("zzz");
    h->update();
    EXPECT_NE(h->find("sidebar.empty"), nullptr);
    EXPECT_NE(texts(*h).find("\"No page has “zzz”\""), std::string::npos);
    h->handleKey({.keyCode = view::KeyCode::returnKey});
    endTurn();
    EXPECT_EQ(router->section(), KestaSettingsSection::snapAreas);
}

TEST_F(SidebarTest, TheSelectedRowShowsItsListWhenClicked) {
    router->setSection(KestaSettingsSection::layouts);
    router->setLayout("L1");
    endTurn();
    auto h = host(SettingsSidebar(context()), {216, 600});
    EXPECT_NE(h->accessibilityDump().find("selected"), std::string::npos);
    clickID(*h, "sidebar.row.layouts");
    endTurn();
    EXPECT_EQ(router->placeIdentifier(), "list/layouts");
    EXPECT_EQ(router->back().back().layout, "L1");
}

TEST_F(SidebarTest, StatusLineReadsVersionAndStatus) {
    setBundleShortVersionForTesting("1.2 beta");
    preferences->setEnabled(false);
    controller->refreshState();
    auto h = host(SettingsSidebar(context()), {216, 600});
    EXPECT_NE(h->accessibilityDump().find("Version 1.2 beta, Off for now"), std::string::npos) << h->accessibilityDump();
    EXPECT_NE(texts(*h).find("\"Version 1.2\""), std::string::npos);
}

TEST_F(SidebarTest, AnOpenedPageAndBackBuildTheListAfresh) {
    auto h = host(KestaSettingsView(context()), {820, 680});
    EXPECT_NE(h->find("list/general"), nullptr);
    router->setGeneralTopic(KestaGeneralTopic::repeats);
    endTurn();
    h->update();
    EXPECT_EQ(h->find("list/general"), nullptr);
    EXPECT_NE(h->find("general/repeats"), nullptr);
    const long before = h->rebuildCount();
    router->goBack();
    endTurn();
    h->update();
    EXPECT_NE(h->find("list/general"), nullptr);
    EXPECT_GT(h->rebuildCount(), before);
}

}  // namespace
}  // namespace kesta
