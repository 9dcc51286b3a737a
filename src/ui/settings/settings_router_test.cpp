#include "ui/settings/settings_router.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/house/palette.h"
#include "platform/run_loop.h"

namespace kesta {
namespace {

using Place = KestaSettingsRouter::Place;
using platform::RunLoop;

// Ends one turn of the main loop: the queued commit runs.
void endTurn() {
    RunLoop::main().runUntilIdle();
}

Place listOf(KestaSettingsSection section) {
    Place p;
    p.section = section;
    return p;
}

Place generalPage(KestaGeneralTopic topic) {
    Place p;
    p.isOpen = true;
    p.generalTopic = topic;
    return p;
}

class RouterTest : public testing::Test {
  public:
    void TearDown() override { endTurn(); }
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
};

TEST(SettingsTopicsTest, TextFormsAreExactAndCaseSensitive) {
    for (auto s : KestaSettingsSection::allCases())
        EXPECT_EQ(KestaSettingsSection::parse(s.rawValue()), s) << s;
    for (auto t : KestaGeneralTopic::allCases())
        EXPECT_EQ(KestaGeneralTopic::parse(t.rawValue()), t) << t;
    for (auto t : KestaLookTopic::allCases()) EXPECT_EQ(KestaLookTopic::parse(t.rawValue()), t);
    for (auto t : KestaAboutTopic::allCases()) EXPECT_EQ(KestaAboutTopic::parse(t.rawValue()), t);
    for (std::string_view bad : {"General", "snapareas", "", " general", "nope"})
        EXPECT_FALSE(KestaSettingsSection::parse(bad)) << bad;
    for (std::string_view bad : {"Todo", "macOSTiling", "stagemanager", ""})
        EXPECT_FALSE(KestaGeneralTopic::parse(bad)) << bad;
    EXPECT_FALSE(KestaLookTopic::parse("Gaps"));
    EXPECT_FALSE(KestaAboutTopic::parse("update"));
}

TEST(SettingsTopicsTest, SidebarOrderAndLooks) {
    std::vector<std::string> titles;
    for (auto s : KestaSettingsSection::allCases()) titles.emplace_back(s.title());
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Shortcuts", "Snap Areas", "Layouts",
                                                "Apps", "Look", "About"}));
    EXPECT_EQ(KestaSettingsSection(KestaSettingsSection::layouts).tileColor(),
              view::Color::rgb255(255, 149, 0));
    EXPECT_EQ(KestaGeneralTopic(KestaGeneralTopic::todo).symbol(), "checklist");
    EXPECT_EQ(KestaGeneralTopic(KestaGeneralTopic::kesta).color().resolve(view::Appearance::dark),
              house::House::accent().resolve(view::Appearance::dark));
    EXPECT_EQ(lookTint(), view::Color::rgb255(224, 86, 122));
    EXPECT_EQ(snapAreasTint(), view::Color::rgb255(47, 125, 225));
}

TEST(SettingsTopicsTest, GeneralTopicsInTheirOrderWithTheirTitles) {
    struct Case {
        std::string_view raw, title;
    };
    const Case cases[] = {{"kesta", "Orrinvel Kesta"},    {"access", "Accessibility"},
                          {"stageManager", "Stage Manager"}, {"macTiling", "macOS tiling"},
                          {"repeats", "Pressing again"},     {"anywhere", "Move from anywhere"},
                          {"todo", "Todo mode"},             {"startup", "Open at login"},
                          {"menuBar", "Menu bar icon"},      {"welcome", "Welcome"}};
    ASSERT_EQ(KestaGeneralTopic::allCases().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].raw);
        const KestaGeneralTopic topic = KestaGeneralTopic::allCases()[i];
        EXPECT_EQ(topic.rawValue(), cases[i].raw);
        EXPECT_EQ(topic.title(), cases[i].title);
    }
}

TEST(SettingsTopicsTest, SnapTopicEqualityAndKey) {
    const auto bottomLeft =
        KestaSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::bottomLeft);
    EXPECT_EQ(bottomLeft.key(), "portrait-bottomLeft");
    EXPECT_EQ(KestaSnapTopic::snapping().key(), "snapping");
    EXPECT_EQ(KestaSnapTopic::snapping(), KestaSnapTopic::snapping());
    EXPECT_EQ(bottomLeft,
              KestaSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::bottomLeft));
    EXPECT_NE(bottomLeft,
              KestaSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::bottomLeft));
    EXPECT_NE(bottomLeft, KestaSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::left));
    EXPECT_NE(bottomLeft, KestaSnapTopic::snapping());
}

TEST_F(RouterTest, FirstNavigationRecordsTheListShownBefore) {
    router->setSection(KestaSettingsSection::layouts);
    EXPECT_FALSE(router->canGoBack()) << "recorded only when the turn ends";
    endTurn();
    EXPECT_EQ(router->back(), std::vector<Place>{Place::initial()});
    EXPECT_TRUE(router->canGoBack());
    EXPECT_EQ(router->last(), listOf(KestaSettingsSection::layouts));
}

TEST_F(RouterTest, ReselectingTheSectionClosesItsPageAndRecordsIt) {
    router->setGeneralTopic(KestaGeneralTopic::startup);
    endTurn();
    ASSERT_EQ(router->back(), std::vector<Place>{Place::initial()});

    router->setSection(KestaSettingsSection::general);
    EXPECT_FALSE(router->isOpen());
    endTurn();
    EXPECT_EQ(router->back(),
              (std::vector<Place>{Place::initial(), generalPage(KestaGeneralTopic::startup)}));

    // On its list already: a change is noted, nothing is recorded.
    router->setSection(KestaSettingsSection::general);
    endTurn();
    EXPECT_EQ(router->back().size(), 2u);
}

TEST_F(RouterTest, ChoosingAnItemOpensItsPageWithOneEntry) {
    struct Case {
        std::string name;
        std::function<void(KestaSettingsRouter&)> choose;
        std::string identifier;
    };
    const std::vector<Case> cases = {
        {"topic", [](auto& r) { r.setGeneralTopic(KestaGeneralTopic::todo); }, "general/todo"},
        {"layout",
         [](auto& r) {
             r.setSection(KestaSettingsSection::layouts);
             r.setLayout("L1");
         },
         "layouts/L1"},
        {"app",
         [](auto& r) {
             r.setSection(KestaSettingsSection::apps);
             r.setApp("com.example.notes");
         },
         "apps/com.example.notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = KestaSettingsRouter::make();
        c.choose(*r);
        endTurn();
        EXPECT_TRUE(r->isOpen());
        EXPECT_EQ(r->placeIdentifier(), c.identifier);
        EXPECT_EQ(r->back(), std::vector<Place>{Place::initial()});
    }
}

TEST_F(RouterTest, SectionAndTopicInOneTurnGiveOneEntry) {
    router->setSection(KestaSettingsSection::look);
    endTurn();
    router->setSection(KestaSettingsSection::general);
    router->setGeneralTopic(KestaGeneralTopic::todo);
    endTurn();
    EXPECT_EQ(router->back(),
              (std::vector<Place>{Place::initial(), listOf(KestaSettingsSection::look)}));
    EXPECT_EQ(router->currentPlace(), generalPage(KestaGeneralTopic::todo));
}

TEST_F(RouterTest, SearchAndRecordingStayOutOfTheHistory) {
    int told = 0;
    router->observeWillChange([&] { ++told; });
    router->setSearch("port");
    router->setRecording(ShortcutTarget(WindowAction(WindowAction::rightHalf)));
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(router->isCommitQueued());
    endTurn();
    EXPECT_TRUE(router->back().empty());
    EXPECT_FALSE(router->last());
    EXPECT_EQ(router->search(), "port");
}

TEST_F(RouterTest, BackInTheSameTurnRecordsTheNavigationFirst) {
    router->setSection(KestaSettingsSection::shortcuts);
    endTurn();
    router->setSection(KestaSettingsSection::about);
    router->goBack();
    EXPECT_EQ(router->currentPlace(), listOf(KestaSettingsSection::shortcuts));
    EXPECT_EQ(router->back(), std::vector<Place>{Place::initial()});
    EXPECT_EQ(router->forward(), std::vector<Place>{listOf(KestaSettingsSection::about)});
    EXPECT_TRUE(router->canGoForward());
    endTurn();  // the commit queued by the navigation finds nothing left to record
    EXPECT_EQ(router->back(), std::vector<Place>{Place::initial()});
    EXPECT_EQ(router->forward().size(), 1u);
}

TEST_F(RouterTest, BackThenForwardRestoresPlaceAndHistoryExactly) {
    router->setSection(KestaSettingsSection::snapAreas);
    router->setSnapTopic(KestaSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::top));
    endTurn();
    router->setSection(KestaSettingsSection::shortcuts);
    router->setShortcut(ShortcutTarget::layout("abc"));
    endTurn();
    const Place page = router->currentPlace();
    const auto back = router->back();

    router->goBack();
    endTurn();
    EXPECT_EQ(router->placeIdentifier(), "snapAreas/landscape-top");
    EXPECT_EQ(router->shortcut(), ShortcutTarget(WindowAction(WindowAction::leftHalf)))
        << "the items of other sections come back too";
    router->goForward();
    endTurn();
    EXPECT_EQ(router->currentPlace(), page);
    EXPECT_EQ(router->back(), back);
    EXPECT_TRUE(router->forward().empty());
    EXPECT_TRUE(router->canGoBack());
    EXPECT_FALSE(router->canGoForward());
}

TEST_F(RouterTest, GoBackRestoresEveryFieldOfThePlace) {
    router->setSection(KestaSettingsSection::shortcuts);
    router->setShortcut(ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)));
    endTurn();
    router->setSection(KestaSettingsSection::look);
    router->setLookTopic(KestaLookTopic::gaps);
    endTurn();
    router->setSection(KestaSettingsSection::general);
    endTurn();

    router->goBack();
    Place expected;
    expected.section = KestaSettingsSection::look;
    expected.isOpen = true;
    expected.shortcut = ShortcutTarget(TodoCommand(TodoCommand::toggleTodo));
    expected.lookTopic = KestaLookTopic::gaps;
    EXPECT_EQ(router->currentPlace(), expected);
    EXPECT_EQ(router->last(), expected);
}

TEST_F(RouterTest, NewNavigationAfterBackEmptiesForward) {
    router->setSection(KestaSettingsSection::apps);
    endTurn();
    router->goBack();
    ASSERT_TRUE(router->canGoForward());
    router->setSection(KestaSettingsSection::look);
    endTurn();
    EXPECT_TRUE(router->forward().empty());
    EXPECT_FALSE(router->canGoForward());
    EXPECT_EQ(router->back(), std::vector<Place>{Place::initial()});
}

TEST_F(RouterTest, SteppingWithNothingToStepToChangesNothing) {
    int told = 0;
    router->observeWillChange([&] { ++told; });
    router->goBack();
    router->goForward();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(router->currentPlace(), Place::initial());
    EXPECT_TRUE(router->back().empty());
    EXPECT_EQ(router->last(), Place::initial()) << "the step's commit takes the place as it is";
}

TEST_F(RouterTest, UnchangedFlagsAnnounceNothing) {
    router->setSection(KestaSettingsSection::apps);
    endTurn();
    int told = 0;
    router->observeWillChange([&] { ++told; });
    // A second entry leaves canGoBack true: the commit announces no flag change.
    router->setSection(KestaSettingsSection::look);
    const int byAssignment = told;
    endTurn();
    EXPECT_EQ(told, byAssignment);
}

TEST_F(RouterTest, HistoryIsNeverTrimmed) {
    for (int i = 0; i < 1000; ++i) {
        router->setSection(KestaSettingsSection::layouts);
        router->setLayout("layout-" + std::to_string(i));
        endTurn();
    }
    ASSERT_EQ(router->back().size(), 1000u);
    EXPECT_EQ(router->back().front(), Place::initial());
    EXPECT_EQ(router->back().back().layout, "layout-998");
}

TEST_F(RouterTest, QueuedCommitOfAGoneRouterDoesNothing) {
    auto gone = KestaSettingsRouter::make();
    gone->setSection(KestaSettingsSection::about);
    gone.reset();
    endTurn();
    SUCCEED();
}

TEST_F(RouterTest, PlaceIdentifiers) {
    struct Case {
        std::function<void(KestaSettingsRouter&)> go;
        std::string identifier;
    };
    const std::vector<Case> cases = {
        {[](auto&) {}, "list/general"},
        {[](auto& r) { r.setSection(KestaSettingsSection::layouts), r.setIsOpen(true); },
         "layouts/"},
        {[](auto& r) { r.setSection(KestaSettingsSection::apps), r.setIsOpen(true); }, "apps/"},
        {[](auto& r) {
             r.setSection(KestaSettingsSection::shortcuts),
                 r.setShortcut(ShortcutTarget::layout("x1"));
         },
         "shortcuts/layout:x1"},
        {[](auto& r) {
             r.setSection(KestaSettingsSection::shortcuts),
                 r.setShortcut(ShortcutTarget::sizePicker());
         },
         "shortcuts/sizePicker"},
        {[](auto& r) {
             r.setSection(KestaSettingsSection::snapAreas);
             r.setSnapTopic(
                 KestaSnapTopic::area(ScreenOrientation::portrait, SnapDirectional::bottomLeft));
         },
         "snapAreas/portrait-bottomLeft"},
        {[](auto& r) { r.setSection(KestaSettingsSection::snapAreas), r.setIsOpen(true); },
         "snapAreas/snapping"},
        {[](auto& r) {
             r.setSection(KestaSettingsSection::look), r.setLookTopic(KestaLookTopic::preview);
         },
         "look/preview"},
        {[](auto& r) {
             r.setSection(KestaSettingsSection::about), r.setAboutTopic(KestaAboutTopic::family);
         },
         "about/family"},
        {[](auto& r) { r.setAboutTopic(KestaAboutTopic::family); }, "general/kesta"},
        {[](auto& r) {
             r.setGeneralTopic(KestaGeneralTopic::todo), r.setSection(KestaSettingsSection::look);
         },
         "list/look"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto r = KestaSettingsRouter::make();
        c.go(*r);
        EXPECT_EQ(r->placeIdentifier(), c.identifier);
    }
}

TEST_F(RouterTest, SettingsRoutes) {
    struct Case {
        std::string route;
        bool opens;
        std::string identifier;  // what is shown afterwards
    };
    const Case cases[] = {
        {"layouts", true, "list/layouts"},
        {"general.todo", true, "general/todo"},
        {"general..todo", true, "general/todo"},
        {".general.todo.", true, "general/todo"},
        {"general", true, "list/general"},
        {"general.quit", true, "list/general"},
        {"about.updates", true, "list/about"},
        {"", false, "list/look"},
        {"...", false, "list/look"},
        {"nope", false, "list/look"},
        {"Layouts", false, "list/look"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        auto r = KestaSettingsRouter::make();
        r->setSection(KestaSettingsSection::look);
        endTurn();
        EXPECT_EQ(r->applySettingsRoute(c.route), c.opens);
        EXPECT_EQ(r->placeIdentifier(), c.identifier);
        endTurn();
        EXPECT_EQ(r->back().size(), c.opens && c.identifier != "list/look" ? 2u : 1u);
    }
}

TEST_F(RouterTest, RouteOfThePlace) {
    EXPECT_EQ(router->settingsRoute(), "general.kesta");
    router->setGeneralTopic(KestaGeneralTopic::todo);
    EXPECT_EQ(router->settingsRoute(), "general.todo");
    router->setSection(KestaSettingsSection::general);
    EXPECT_EQ(router->settingsRoute(), "general.todo") << "the list shows; the topic is kept";
    router->setSection(KestaSettingsSection::layouts);
    router->setLayout("L1");
    EXPECT_EQ(router->settingsRoute(), "layouts");

    // The route read back lands where it was written.
    auto copy = KestaSettingsRouter::make();
    router->setSection(KestaSettingsSection::general);
    router->setGeneralTopic(KestaGeneralTopic::welcome);
    ASSERT_TRUE(copy->applySettingsRoute(router->settingsRoute()));
    EXPECT_EQ(copy->placeIdentifier(), "general/welcome");
}

TEST(SharedRouterTest, OneRouterForTheProcess) {
    EXPECT_EQ(&KestaSettingsRouter::shared(), &KestaSettingsRouter::shared());
}

TEST_F(RouterTest, ASubmittedSearchIsRememberedUntilTheNextNavigation) {
    using S = KestaSettingsSection;
    router->setSearch("  size picker ");
    router->showFound(S::shortcuts);
    ASSERT_TRUE(router->found().has_value());
    EXPECT_EQ(router->found()->section, S::shortcuts);
    EXPECT_EQ(router->found()->text, "size picker");
    EXPECT_EQ(router->placeIdentifier(), "list/shortcuts");
    const auto first = router->found()->serial;
    endTurn();
    // Typing goes on: the found text stays as submitted; a second Return is new.
    router->setSearch("size");
    EXPECT_EQ(router->found()->text, "size picker");
    router->showFound(S::shortcuts);
    EXPECT_GT(router->found()->serial, first);
    endTurn();
    EXPECT_EQ(router->back().size(), 1u);  // one list shown: one history entry

    struct Case {
        const char* name;
        std::function<void(KestaSettingsRouter&)> navigate;
    };
    const std::vector<Case> cases = {
        {"another section", [](KestaSettingsRouter& r) { r.setSection(S::about); }},
        {"an item of the list", [](KestaSettingsRouter& r) { r.setShortcut(ShortcutTarget::sizePicker()); }},
        {"the page flag", [](KestaSettingsRouter& r) { r.setIsOpen(true); }},
        {"back", [](KestaSettingsRouter& r) { r.goBack(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router->showFound(S::shortcuts);
        endTurn();
        c.navigate(*router);
        EXPECT_FALSE(router->found().has_value());
        endTurn();
    }
}

}  // namespace
}  // namespace kesta
