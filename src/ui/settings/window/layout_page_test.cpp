// The layout page: renaming in every way it can end, the shortcut's detail, the plug-in
// switch, Save Again, Bring Back, Delete with its confirmation, the window rows and the
// saved-at text; the inspector's choice of page and its empty page.
#include "ui/settings/window/layout_page.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "app/snap_engine_assembly.h"
#include "engine/ax_app_connection.h"
#include "ui/settings/window/layouts_column.h"
#include "ui/settings/window/layouts_test_support.h"
#include "view/windows/confirmation_dialog.h"
#include "view/state.h"

namespace kesta {
namespace {

using namespace view;
using testing_support::endTurn;

constexpr const char* kNarrow = "\u202f";  // ICU's space before the day period

TEST(SavedTimeText, ByDayInThePinnedZone) {
    const auto ny = platform::Calendar::create("America/New_York", "en_US").value();
    const auto london = platform::Calendar::create("Europe/London", "en_GB").value();
    const double now = ny.date({2026, 12, 27, 15, 0, 0}).value();
    auto at = [](const platform::Calendar& c, platform::CivilDateTime t) {
        return c.date(t).value();
    };
    struct Case {
        const char* what;
        const platform::Calendar* calendar;
        double savedAt;
        std::string text;
    };
    const Case cases[] = {
        {"never", &ny, 0, "Saved"},
        {"before the reference date", &ny, -86400, "Saved"},
        {"past the calendar's range", &ny, 1e300, "Saved"},
        {"infinite", &ny, std::numeric_limits<double>::infinity(), "Saved"},
        {"earlier today", &ny, at(ny, {2026, 12, 27, 9, 41, 0}),
         std::string("Saved today at 9:41") + kNarrow + "AM"},
        {"yesterday", &ny, at(ny, {2026, 12, 26, 18, 5, 0}),
         std::string("Saved yesterday at 6:05") + kNarrow + "PM"},
        {"last month", &ny, at(ny, {2026, 11, 3, 12, 0, 0}), "Saved Nov 3, 2026"},
        {"London's today, in its own words", &london, at(london, {2026, 12, 27, 8, 30, 0}),
         "Saved today at 08:30"},
        {"a London morning two days back", &london, at(london, {2026, 12, 25, 8, 30, 0}),
         "Saved 25 Dec 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SavedLayout l;
        l.savedAt = c.savedAt;
        EXPECT_EQ(savedTimeText(l, *c.calendar, now), c.text);
    }
}

TEST(WindowSizeText, WholeSidesAndSidesNoIntegerHolds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        platform::Rect frame;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 640.6, 400.2}, "640 \u00d7 400"},
        {{10, 20, 0.9, 1}, "0 \u00d7 1"},
        {{0, 0, 1e300, 400}, "\u2014 \u00d7 400"},
        {{0, 0, 9.3e18, 9.2e18}, "\u2014 \u00d7 9200000000000000000"},
        {{0, 0, 9223372036854775808.0, 5}, "\u2014 \u00d7 5"},
        {{0, 0, nan, std::numeric_limits<double>::infinity()}, "\u2014 \u00d7 \u2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(windowSizeText(c.frame), c.text);
    }
}

class LayoutPageTest : public testing_support::LayoutsWorld {
  public:
    // The page the router's layout opens, as the settings window shows it.
    std::unique_ptr<ViewHost> inspector() {
        KestaSettingsRouter* r = router.get();
        SettingsContext c = context();
        return host(Observing(
            "Page", {r}, [c, r](const Environment&) { return LayoutInspector(c, r->layout()); }));
    }
    void open(const std::string& id) {
        router->setLayout(id);
        endTurn();
    }
    static void type(ViewHost& h, const std::string& text) {
        h.sendAction("selectAll");
        h.handleKey({.characters = text});
        h.update();
    }
    static void key(ViewHost& h, std::uint16_t code) {
        h.handleKey({.keyCode = code});
        h.update();
    }
};

TEST_F(LayoutPageTest, RenamingEndsInEveryWayItCan) {
    struct Case {
        const char* what;
        std::string typed;
        std::function<void(LayoutPageTest&, ViewHost&)> end;
        std::string stored;
    };
    const Case cases[] = {
        {"Return trims", " Work ",
         [](LayoutPageTest&, ViewHost& h) { key(h, view::KeyCode::returnKey); }, "Work"},
        {"blanks restore", "   ",
         [](LayoutPageTest&, ViewHost& h) { key(h, view::KeyCode::returnKey); }, "Old"},
        {"Escape stores nothing", "Work",
         [](LayoutPageTest&, ViewHost& h) { key(h, view::KeyCode::escape); }, "Old"},
        {"a click elsewhere stores", "Work",
         [](LayoutPageTest&, ViewHost& h) { click(h, h.find("layout.scene")->frame.center()); },
         "Work"},
        {"the row going stores", "Work",
         [](LayoutPageTest& t, ViewHost& h) {
             t.open("B");
             h.update();
         },
         "Work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& l : std::vector<SavedLayout>(preferences->layouts()))
            preferences->deleteLayout(l.id);
        preferences->addLayout(layout("A", "Old"));
        preferences->addLayout(layout("B", "Other"));
        open("A");
        auto h = inspector();
        clickID(*h, "layout.rename");
        ASSERT_NE(h->find("layout.nameField"), nullptr);
        EXPECT_NE(h->focusedElement(), nullptr);  // the field takes the keys at once
        type(*h, c.typed);
        const auto stored = preferences->defaults().object(PreferenceKey::layouts);
        capturing->changes.clear();
        c.end(*this, *h);
        endTurn();
        h->update();
        EXPECT_EQ(preferences->savedLayout("A")->name, c.stored);
        const bool renamed = c.stored != "Old";
        EXPECT_EQ(preferences->defaults().object(PreferenceKey::layouts) != stored, renamed);
        EXPECT_EQ(capturing->changes,
                  renamed ? std::vector<KestaPreferenceChange>{KestaPreferenceChange::layouts}
                          : std::vector<KestaPreferenceChange>{});
        if (router->layout() == "A") {
            EXPECT_EQ(h->find("layout.nameField"), nullptr);
            EXPECT_NE(h->find("layout.rename"), nullptr);
            EXPECT_TRUE(shows(*h, "\"" + c.stored + "\""));
        }
    }
}

TEST_F(LayoutPageTest, RenameStartsFromTheCurrentName) {
    preferences->addLayout(layout("A", "Old"));
    open("A");
    auto h = inspector();
    controller->renameLayout("A", "Meanwhile");
    h->update();
    EXPECT_TRUE(shows(*h, "\"Meanwhile\""));
    clickID(*h, "layout.rename");
    key(*h, view::KeyCode::returnKey);  // unchanged: nothing stored
    EXPECT_EQ(preferences->savedLayout("A")->name, "Meanwhile");
}

TEST_F(LayoutPageTest, TheShortcutDetail) {
    preferences->addLayout(layout("A", "Work"));
    open("A");
    struct Case {
        std::optional<KeyShortcut> shortcut;
        bool taken;
        const char* detail;
    };
    const KeyShortcut ctrlOptL{KeyCode::l, KeyModifiers(3)};
    const Case cases[] = {
        {std::nullopt, false, "None yet. Record one to bring it back from anywhere."},
        {ctrlOptL, false, "\u2303\u2325L brings it back from anywhere."},
        {ctrlOptL, true, "Another app is using \u2303\u2325L."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        preferences->setLayoutShortcut("A", c.shortcut);
        KestaEngineReport report;
        if (c.taken) report.shortcutsTaken = {ShortcutTarget::layout("A")};
        capturing->setReport(report);
        controller->refreshState();
        auto h = inspector();
        EXPECT_TRUE(shows(*h, std::string("\"") + c.detail + "\""));
    }
}

TEST_F(LayoutPageTest, ThePlugInSwitchKeepsOneLayoutPerDisplay) {
    SavedLayout a = layout("A", "Mornings");
    a.restoresOnConnect = true;
    SavedLayout elsewhere = layout("C", "Studio", "STUDIO-UUID");
    elsewhere.display.name = "Studio Display";
    elsewhere.restoresOnConnect = true;
    preferences->addLayout(a);
    preferences->addLayout(layout("B", "Evenings"));
    preferences->addLayout(elsewhere);
    open("B");
    auto h = inspector();
    EXPECT_TRUE(shows(*h, "\"Nothing moves by itself when Built-in Display is connected\""));
    capturing->changes.clear();
    clickID(*h, "layout.plugIn");
    EXPECT_TRUE(preferences->savedLayout("B")->restoresOnConnect);
    EXPECT_FALSE(preferences->savedLayout("A")->restoresOnConnect);
    EXPECT_TRUE(preferences->savedLayout("C")->restoresOnConnect);
    EXPECT_EQ(capturing->changes,
              std::vector<KestaPreferenceChange>{KestaPreferenceChange::layouts});
    EXPECT_TRUE(shows(*h, "\"Comes back by itself when Built-in Display is connected\""));
    open("A");
    h->update();
    EXPECT_TRUE(shows(*h, "\"Nothing moves by itself when Built-in Display is connected\""));
}

TEST_F(LayoutPageTest, TheDisplaysSymbolAndNote) {
    SavedLayout away = layout("C", "Studio", "STUDIO-UUID");
    away.display.name = "Studio Display";
    preferences->addLayout(layout("A", "Here"));
    preferences->addLayout(away);
    desktop->updateScreen(controller->state->displays.at(0).displayID,
                          [](platform::sim::SimScreen& s) { s.builtIn = true; });
    controller->screenParametersChanged();
    platform::RunLoop::main().advance(KestaController::displaysSettleDelay + 0.1);
    struct Case {
        const char* id;
        const char* symbol;
        const char* note;
    };
    const Case cases[] = {
        {"A", "laptopcomputer",
         "Windows are found again by their app, then their title, then their order"},
        {"C", "display",
         "Studio Display isn\u2019t connected: bringing it back puts its windows on this "
         "Mac\u2019s main display, each "
         "keeping its share of the screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.id);
        auto h = inspector();
        EXPECT_NE(h->layoutDump().find(std::string("\"") + c.symbol + "\""), std::string::npos);
        EXPECT_TRUE(shows(*h, std::string("\"") + c.note + "\""));
    }
}

TEST_F(LayoutPageTest, SaveAgainWaitsForItsCompletionWhateverItGives) {
    preferences->addLayout(layout("A", "Work"));
    open("A");
    auto h = inspector();
    for (bool found : {false, true}) {
        SCOPED_TRACE(found);
        clickID(*h, "layout.saveAgain");
        ASSERT_EQ(capturing->pending.size(), 1u);
        EXPECT_EQ(capturing->asked.back(), displayUUID());  // its own display, connected
        EXPECT_FALSE(enabled(*h, "layout.saveAgain"));
        capturing->complete(found ? std::optional<LayoutCapture>(capture(3))
                                  : std::optional<LayoutCapture>(capture(0)));
        endTurn();
        h->update();
        EXPECT_TRUE(enabled(*h, "layout.saveAgain"));
    }
    EXPECT_EQ(preferences->savedLayout("A")->windows.size(), 3u);
    EXPECT_EQ(preferences->savedLayout("A")->name, "Work");
    EXPECT_TRUE(shows(*h, "\"3\""));  // the Windows label's count
}

TEST_F(LayoutPageTest, WhileTheAppCannotMoveWindowsOnlySaveAgainAndBringBackWait) {
    preferences->addLayout(layout("A", "Work"));
    open("A");
    struct Case {
        const char* what;
        std::function<void()> pause;
    };
    const Case cases[] = {
        {"on", [] {}},
        {"off", [&] { preferences->setEnabled(false); }},
        {"no Accessibility", [&] { desktop->setTrusted(false); }},
        {"locked", [&] { desktop->setScreenLocked(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preferences->setEnabled(true);
        desktop->setTrusted(true);
        desktop->setScreenLocked(false);
        c.pause();
        controller->recheck();
        controller->refreshState();
        endTurn();
        auto h = inspector();
        const bool on = std::string(c.what) == "on";
        EXPECT_EQ(enabled(*h, "layout.saveAgain"), on);
        EXPECT_EQ(enabled(*h, "layout.bringBack"), on);
        for (const char* id :
             {"layout.rename", "layout.shortcutSlot", "layout.plugIn", "layout.delete"})
            EXPECT_TRUE(enabled(*h, id)) << id;
    }
}

TEST_F(LayoutPageTest, BringBackHandsTheStoredLayoutToTheEngine) {
    preferences->addLayout(layout("A", "Work"));
    open("A");
    auto h = inspector();
    const auto stored = preferences->defaults().object(PreferenceKey::layouts);
    clickID(*h, "layout.bringBack");
    EXPECT_TRUE(capturing->restored("Work"));
    EXPECT_EQ(preferences->defaults().object(PreferenceKey::layouts), stored);
}

TEST_F(LayoutPageTest, DeleteAsksThenShowsTheNextPageOrTheEmptyOne) {
    preferences->addLayout(layout("A", "Work"));
    preferences->addLayout(layout("B", "Play"));
    open("A");
    auto h = inspector();
    clickID(*h, "layout.delete");
    ASSERT_EQ(presentedDialogs().size(), 1u);
    EXPECT_EQ(presentedDialogs()[0],
              (PresentedDialog{"Delete \u201cWork\u201d?",
                               "Your windows stay where they are. Only the saved layout goes.",
                               {"Delete Layout", "Cancel"}}));
    ASSERT_TRUE(answerDialog("Cancel"));
    h->update();
    EXPECT_EQ(preferences->layouts().size(), 2u);

    struct Step {
        const char* title;
        std::size_t left;
        bool empty;
    };
    for (const Step& step : {Step{"Play", 1, false}, Step{"Layouts", 0, true}}) {
        SCOPED_TRACE(step.title);
        clickID(*h, "layout.delete");
        capturing->changes.clear();
        ASSERT_TRUE(answerDialog("Delete Layout"));
        endTurn();
        h->update();
        EXPECT_EQ(router->layout(), std::nullopt);
        EXPECT_EQ(preferences->layouts().size(), step.left);
        EXPECT_EQ(capturing->changes,
                  std::vector<KestaPreferenceChange>{KestaPreferenceChange::layouts});
        EXPECT_TRUE(shows(*h, std::string("\"") + step.title + "\""));
        EXPECT_EQ(h->find("layouts.emptyScene") != nullptr, step.empty);
    }
    EXPECT_TRUE(shows(*h, "\"None saved yet\""));
    EXPECT_TRUE(shows(*h, "\"Coding\""));
}

TEST_F(LayoutPageTest, TheInspectorFallsBackToTheFirstLayout) {
    preferences->addLayout(layout("A", "First"));
    preferences->addLayout(layout("B", "Second"));
    struct Case {
        std::optional<std::string> id;
        const char* title;
    };
    for (const Case& c :
         {Case{"B", "Second"}, Case{"gone", "First"}, Case{std::nullopt, "First"}}) {
        SCOPED_TRACE(c.title);
        auto h = host(LayoutInspector(context(), c.id));
        EXPECT_TRUE(shows(*h, std::string("\"") + c.title + "\""));
    }
}

TEST_F(LayoutPageTest, TheEmptyPageTakesTheFirstDisplaysShape) {
    const auto display = controller->state->displays.at(0).displayID;
    struct Case {
        const char* what;
        std::function<void()> change;
        double aspect;
    };
    const Case cases[] = {
        {"a tall display",
         [&] { desktop->updateScreen(display, [](auto& s) {
                   s.frame = {0, 0, 1000, 3000};
               }); },
         0.5},
        {"a wide display",
         [&] { desktop->updateScreen(display, [](auto& s) {
                   s.frame = {0, 0, 6000, 1000};
               }); }, 3},
        {"no display", [&] { desktop->removeScreen(display); }, 1.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        controller->screenParametersChanged();
        platform::RunLoop::main().advance(KestaController::displaysSettleDelay + 0.1);
        auto h = host(LayoutInspector(context(), std::nullopt));
        const Rect scene = h->find("layouts.emptyScene")->frame;
        EXPECT_NEAR(scene.width() / scene.height(), c.aspect, 0.02);
        EXPECT_NE(h->find("layouts.save"), nullptr);
    }
}

TEST_F(LayoutPageTest, WindowRowsAskTheWorkspaceEveryTime) {
    auto row = [](std::optional<std::string> title) {
        return window("com.example.editor", "Editor", std::move(title), {0, 0, 640.6, 400.2});
    };
    auto h = host(Observing("Row", {controller.get()}, [&](const Environment&) {
        return VStack({}, LayoutWindowRow(row("notes.txt")).id("titled"),
                      LayoutWindowRow(row(std::nullopt)).id("none"),
                      LayoutWindowRow(row("")).id("empty"));
    }));
    EXPECT_EQ(texts(*h).find("640 \u00d7 400"), std::string::npos);
    EXPECT_TRUE(shows(*h, "\"Not open\""));
    EXPECT_NE(h->layoutDump().find("opacity=0.5"), std::string::npos);
    EXPECT_TRUE(shows(*h, "\"notes.txt\""));
    std::istringstream lines(texts(*h));
    int untitled = 0;
    for (std::string line; std::getline(lines, line);)
        untitled += line.find("\"Untitled window\"") != std::string::npos;
    EXPECT_EQ(untitled, 2);

    const pid_t editor =
        desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
    controller->announceChange();
    h->update();
    EXPECT_TRUE(shows(*h, "\"640 \u00d7 400\""));
    EXPECT_FALSE(shows(*h, "\"Not open\""));
    EXPECT_EQ(h->layoutDump().find("opacity=0.5"), std::string::npos);
    desktop->terminate(editor);
    controller->announceChange();
    h->update();
    EXPECT_TRUE(shows(*h, "\"Not open\""));
}

// Stored numbers no whole number or date holds, from the domain as another version
// might have left it.
class LayoutPageStoredTest : public testing_support::LayoutsWorld {
  public:
    void SetUp() override {
        platform::Defaults::setStoreFolder(folder.path() / "prefs");
        const std::string stored =
            R"([{"id":"A","name":"Huge","display":{"id":"X","name":"Built-in Display","frame":[[0,0],[1280,800]],)"
            R"("area":[[0,0],[1280,720]]},"windows":[{"bundleID":"com.example.editor","appName":"Editor",)"
            R"("frame":[[0,0],[1e300,400]],"order":0}],"restoresOnConnect":false,"savedAt":1e300}])";
        platform::Defaults::domain("app.quennorbask.kesta")
            ->set(PreferenceKey::layouts,
                  platform::PlistValue::data({stored.begin(), stored.end()}));
        LayoutsWorld::SetUp();
    }
};

TEST_F(LayoutPageStoredTest, SizesAndTimesBeyondRangeShowAsDashAndSaved) {
    ASSERT_EQ(preferences->layouts().size(), 1u) << "the fixture did not read";
    desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
    router->setLayout("A");
    endTurn();
    auto h = host(LayoutInspector(context(), router->layout()));
    EXPECT_TRUE(shows(*h, "\"\u2014 \u00d7 400\""));
    EXPECT_TRUE(shows(*h, "\"1 window \u00b7 Built-in Display \u00b7 Saved\""));
}

// With the working engine: an app that never answers holds Save Again only until the
// capture gives up on it.
class LayoutPageHungTest : public testing_support::SettingsWorld {
  public:
    void SetUp() override {
        SettingsWorld::SetUp();
        controller->stop();
        endTurn();
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = tilingStore,
            .appDefaults = *platform::Defaults::domain("app.quennorbask.kesta"),
            .isLiveCopy = [](pid_t) { return false; }});
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        snap = makeSnapEngine(*preferences);
        controller->startController(snap);
        desktop->setTrusted(true);
        controller->recheck();
        endTurn();
    }
    void TearDown() override {
        std::vector<std::shared_ptr<AXAppConnection>> connections;
        for (const auto& [pid, c] : snap->connections()) connections.push_back(c);
        controller->stop();
        for (auto& c : connections) c->joinConnectionThread();
        endTurn();
        snap.reset();
        SettingsWorld::TearDown();
    }
    void settle(pid_t pid) {
        auto it = snap->connections().find(pid);
        ASSERT_NE(it, snap->connections().end());
        it->second->runLoop()->waitUntilIdle();
        endTurn();
    }
    std::shared_ptr<KestaSnapEngine> snap;
};

TEST_F(LayoutPageHungTest, SaveAgainComesBackWhenAHungAppTimesOut) {
    const auto uuid = controller->state->displays.at(0).uuid;
    const pid_t notes =
        desktop->launch({.bundleIdentifier = "com.example.notes", .localizedName = "Notes"});
    desktop->addWindow({.pid = notes, .bounds = {100, 100, 600, 400}});
    const pid_t mail =
        desktop->launch({.bundleIdentifier = "com.example.mail", .localizedName = "Mail"});
    desktop->addWindow({.pid = mail, .bounds = {300, 200, 700, 500}});
    SavedLayout l;
    l.id = "A";
    l.name = "Work";
    l.display = {.id = uuid,
                 .name = "Built-in Display",
                 .frame = {0, 0, 1280, 800},
                 .area = {0, 0, 1280, 720}};
    l.windows = {{.bundleID = "com.example.notes", .appName = "Notes", .frame = {0, 0, 10, 10}}};
    preferences->addLayout(l);
    router->setLayout("A");
    endTurn();
    auto h = host(LayoutInspector(context(), router->layout()));

    desktop->updateApp(notes, [](platform::sim::SimApp& a) { a.hung = true; });
    clickID(*h, "layout.saveAgain");
    desktop->waitUntilMessagesWait(1);
    settle(mail);
    h->update();
    EXPECT_FALSE(h->find("layout.saveAgain")->environment.isEnabled);
    platform::RunLoop::main().advance(AXAppConnection::kMessagingTimeout);
    desktop->waitUntilMessagesAnswered(1);
    settle(notes);
    h->update();
    EXPECT_TRUE(h->find("layout.saveAgain")->environment.isEnabled);
    ASSERT_EQ(preferences->savedLayout("A")->windows.size(), 1u);
    EXPECT_EQ(preferences->savedLayout("A")->windows[0].appName,
              "Mail");  // Notes gave nothing in time
}

}  // namespace
}  // namespace kesta
