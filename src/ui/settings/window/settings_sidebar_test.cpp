// The sidebar: the search over titles and keywords, the status line, Return, and the
// root view's identity by place.
#include "ui/settings/window/settings_sidebar.h"

#include <functional>
#include <utility>
#include <vector>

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

// Return with a search text shows the first section's list with the row or group the
// text names brought into sight; a text that names no row leaves the list at its top.
class FoundRowTest : public SidebarTest {
  public:
    std::unique_ptr<view::ViewHost> window() { return host(KestaSettingsView(context()), {820, 680}); }
    void submit(view::ViewHost& h, const std::string& text) {
        router->setSearch(text);
        h.update();
        clickID(h, "search");
        h.handleKey({.keyCode = view::KeyCode::returnKey});
        settle(h);
    }
    static void settle(view::ViewHost& h) {
        for (int i = 0; i < 3; ++i) {
            endTurn();
            h.update();
        }
    }
    // The part of the window the list's scroll view shows.
    static view::Rect listArea(const view::ViewHost& h) {
        auto scrollers = h.findAll("ScrollView");
        return scrollers.empty() ? view::Rect{} : scrollers.back()->frame;
    }
    static bool inSight(const view::ViewHost& h, std::string_view id) {
        const view::Element* e = h.find(id);
        if (!e) return false;
        const view::Rect area = listArea(h);
        return e->frame.minY() >= area.minY() - 0.5 && e->frame.maxY() <= area.maxY() + 0.5;
    }
};

TEST_F(FoundRowTest, ReturnBringsTheNamedRowIntoSight) {
    struct Case {
        const char* search;
        S section;
        std::vector<const char*> shown;  // in sight afterwards
    };
    const std::vector<Case> cases = {
        {"size picker", S::shortcuts, {"shortcut-row:sizePicker"}},
        {"  TODO ", S::general, {"column-row:todo"}},
        // A group comes into sight whole, its heading with its rows.
        {"thirds", S::shortcuts, {"shortcut-row:firstThird", "shortcut-row:lastTwoThirds"}},
        {"portrait", S::snapAreas, {"area-row:portrait-topLeft", "area-row:portrait-bottomRight"}},
        {"open-source", S::about, {"column-row:software"}},
        // Named by a keyword but by no row: the list starts at its top.
        {"keys", S::shortcuts, {"shortcut-row:leftHalf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        router->setSection(S::general);
        endTurn();
        auto h = window();
        submit(*h, c.search);
        EXPECT_EQ(router->section(), c.section);
        EXPECT_FALSE(router->isOpen());
        for (const char* id : c.shown) EXPECT_TRUE(inSight(*h, id)) << id << "\n" << h->layoutDump();
    }
}

TEST_F(FoundRowTest, TheListStaysWhereTheUserScrollsItUntilTheNextReturn) {
    auto h = window();
    submit(*h, "size picker");
    ASSERT_TRUE(inSight(*h, "shortcut-row:sizePicker"));
    // Back to the top by the wheel; the list is rebuilt (a key typed in the field)
    // and stays there.
    const view::Rect area = listArea(*h);
    h->handlePointer({.kind = view::PointerEvent::Kind::scroll,
                      .location = area.center(),
                      .scroll = {.y = 1000}});
    router->setSearch("size picker ");
    settle(*h);
    EXPECT_TRUE(inSight(*h, "shortcut-row:leftHalf"));
    EXPECT_FALSE(inSight(*h, "shortcut-row:sizePicker"));
    // Return again finds it again.
    h->handleKey({.keyCode = view::KeyCode::returnKey});
    settle(*h);
    EXPECT_TRUE(inSight(*h, "shortcut-row:sizePicker"));
    // A page opened and left builds the list afresh, at its top.
    router->setShortcut(ShortcutTarget::sizePicker());
    settle(*h);
    router->goBack();
    settle(*h);
    EXPECT_EQ(router->placeIdentifier(), "list/shortcuts");
    EXPECT_TRUE(inSight(*h, "shortcut-row:leftHalf"));
}

// The field is a plain one on the rounded wash: no bezel or border of its own,
// focused or not.
TEST_F(SidebarTest, TheSearchFieldIsPlainOnItsWash) {
    auto h = host(SettingsSidebar(context()), {216, 600});
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (focused) clickID(*h, "search");
        const view::Element* field = h->find("search");
        ASSERT_NE(field, nullptr);
        const view::Rect area = field->frame;
        int fills = 0, strokes = 0;
        const view::DisplayList list = h->displayList();
        for (const auto& o : list.ops()) {
            if (const auto* f = std::get_if<view::op::Fill>(&o); f && f->paintRect.intersects(area)) {
                // Not the sidebar's backdrop behind it all, nor the caret while focused.
                if (f->paintRect.width() > 2 && f->paintRect.height() <= 30) ++fills;
            }
            if (const auto* st = std::get_if<view::op::Stroke>(&o); st && st->paintRect.intersects(area)) ++strokes;
        }
        EXPECT_EQ(fills, 1);
        EXPECT_EQ(strokes, 0);
    }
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

// The sidebar keeps the rows, the header and the field whose inputs a turn of the
// router leaves alone. After every kind of change the kept sidebar must lay out,
// read and draw as one built afresh.
TEST_F(SidebarTest, AKeptSidebarMatchesOneBuiltAfresh) {
    const view::Size size{216, 600};
    auto pixels = [&](view::ViewHost& h, view::Appearance a, double scale) {
        h.setAppearance(a);
        view::CairoSurface s = h.render(size, scale);
        const unsigned char* data = cairo_image_surface_get_data(s.get());
        return std::vector<unsigned char>(data, data + static_cast<size_t>(cairo_image_surface_get_stride(s.get())) *
                                                           static_cast<size_t>(cairo_image_surface_get_height(s.get())));
    };
    auto kept = host(SettingsSidebar(context()), size);
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps{
        {"another section", [&] { router->setSection(S::about); }},
        {"a topic of General", [&] { router->setGeneralTopic(KestaGeneralTopic::repeats); }},
        {"a search from outside", [&] { router->setSearch("port"); }},
        {"a search that hides every row", [&] { router->setSearch("zzz"); }},
        {"the search cleared", [&] { router->setSearch(""); }},
        {"the status", [&] {
             preferences->setEnabled(false);
             controller->refreshState();
         }},
        {"the version with the status", [&] {
             setBundleShortVersionForTesting("2.0 beta");
             preferences->setEnabled(true);
             controller->refreshState();
         }},
        {"a click on a row", [&] { clickID(*kept, "sidebar.row.layouts"); }},
        {"Back", [&] { router->goBack(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        endTurn();
        kept->update();
        auto fresh = host(SettingsSidebar(context()), size);
        EXPECT_EQ(kept->layoutDump(), fresh->layoutDump());
        EXPECT_EQ(kept->accessibilityDump(), fresh->accessibilityDump());
        for (auto [appearance, scale] : {std::pair{view::Appearance::light, 2.0}, std::pair{view::Appearance::dark, 1.0}})
            EXPECT_TRUE(pixels(*kept, appearance, scale) == pixels(*fresh, appearance, scale));
    }
    EXPECT_NE(texts(*kept).find("\"Version 2.0\""), std::string::npos);
}

}  // namespace
}  // namespace kesta
