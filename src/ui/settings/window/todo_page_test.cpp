// The Todo page: its texts from the preferences, the app menu and open panel, the width
// slider dragged by the simulated pointer, and "Fit Now" with the working engine.
#include "ui/settings/window/todo_page.h"

#include <cmath>
#include <limits>

#include "app/snap_engine_assembly.h"
#include "engine/snap_engine.h"
#include "ui/controls/app_icon.h"
#include "ui/settings/window/feature_pages_test_support.h"
#include "ui/settings/window/settings_test_support.h"
#include "view/windows/application.h"
#include "view/windows/pull_down.h"

namespace kesta {
namespace {

using testing_support::endTurn;
using testing_support::shows;
using testing_support::textUnder;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TodoWidth, TextAndSliderOnAScreen1512Wide) {
    struct Case {
        double width;
        const char* text;
        double slider;
    } cases[] = {
        {0.3, "30 %", 454},
        {0.8, "80 %", 756},  // held to half the screen
        {1, "100 %", 756},
        {0, "0 %", 0},
        {-0.2, "-20 %", 0},
        {400, "400 pt", 400},
        {400.9, "400 pt", 400.9},
        {1.5, "1 pt", 1.5},
        // What no text or slider can show reads as the default, without a cast.
        {std::nan(""), "400 pt", 400},
        {kInf, "400 pt", 400},
        {-kInf, "400 pt", 400},
        {1e300, "400 pt", 400},
        {-1e300, "400 pt", 400},
        {9.3e18, "400 pt", 400},
        {-9.3e16, "400 pt", 400},  // its percentage is beyond a 64-bit integer
        {9.2e18, "9200000000000000000 pt", 9.2e18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(todoWidthText(c.width), c.text);
        EXPECT_DOUBLE_EQ(todoSliderPoints(c.width, 1512), c.slider);
    }
}

TEST(TodoWidth, TheSliderStoresMultiplesOfTen) {
    const std::pair<double, double> cases[] = {
        {433.7, 430}, {435, 440}, {434.9, 430}, {245, 250}, {240, 240}};
    for (const auto& [slider, stored] : cases) {
        SCOPED_TRACE(slider);
        EXPECT_DOUBLE_EQ(todoStoredWidth(slider), stored);
    }
}

TEST(TodoScene, TheStripIsAQuarterAtItsSide) {
    using platform::Rect;
    EXPECT_EQ(todoScenePlaces(TodoStrip::Side::left),
              (std::vector<Rect>{{0, 0, 0.25, 1}, {0.25, 0, 0.75, 1}}));
    EXPECT_EQ(todoScenePlaces(TodoStrip::Side::right),
              (std::vector<Rect>{{0.75, 0, 0.25, 1}, {0, 0, 0.75, 1}}));
}

class TodoPageTest : public testing_support::SettingsWorld {
  public:
    void SetUp() override {
        SettingsWorld::SetUp();
        ui::KestaAppIcon::resetCaches();
        desktop->setOwnBundleIdentifier("app.quennorbask.kesta");
    }
    void TearDown() override {
        view::Application::shared().closeMenu();
        SettingsWorld::TearDown();
    }
    // An application folder with an information file; none as id: the file has no identifier.
    std::string makeApp(const std::string& name, std::optional<std::string> id) {
        using platform::PlistValue;
        const auto app = folder.path() / "Applications" / (name + ".app");
        std::filesystem::create_directories(app / "Contents");
        PlistValue::Dictionary info = {{"CFBundleName", PlistValue::string(name)}};
        if (id) info["CFBundleIdentifier"] = PlistValue::string(*id);
        std::ofstream(app / "Contents" / "Info.plist")
            << platform::toXMLPropertyList(PlistValue::dictionary(info));
        return app.string();
    }
    void openMenu(view::ViewHost& h) {
        clickID(h, "todo.appMenu");
        ASSERT_NE(view::Application::shared().openMenu(), nullptr);
    }
    std::string menuDump() {
        const view::Menu* m = view::Application::shared().openMenu();
        return m ? m->dump() : "(closed)";
    }
    static std::string sliderValue(const view::ViewHost& h) {
        std::function<std::string(const std::vector<view::AXNode>&)> find =
            [&](const auto& nodes) -> std::string {
            for (const auto& n : nodes) {
                if (n.label == "Width" && !n.value.empty()) return n.value;
                if (auto v = find(n.children); !v.empty()) return v;
            }
            return "";
        };
        return find(h.accessibilityTree());
    }
};

TEST_F(TodoPageTest, WithoutAnAppItOffersToChooseOne) {
    auto h = host(TodoPage(context()));
    EXPECT_TRUE(shows(*h, "Not set up"));
    EXPECT_EQ(textUnder(*h, "todo.scene"), "Todo app");
    EXPECT_TRUE(shows(*h, "None yet"));
    EXPECT_TRUE(shows(
        *h,
        "Choose an app, and it stays in a strip at the side of its screen. Every other window "
        "snaps in the rest."));
    EXPECT_EQ(textUnder(*h, "todo.appMenu"), "Choose App");
    EXPECT_EQ(h->find("todo.appIcon"), nullptr);
    EXPECT_FALSE(h->find("todo.switch")->environment.isEnabled);
    EXPECT_FALSE(h->find("todo.fitNow")->environment.isEnabled);
    clickID(*h, "todo.switch");
    endTurn();
    EXPECT_FALSE(preferences->todoOn());
    openMenu(*h);
    EXPECT_EQ(menuDump(), "Choose from Applications…\n");  // nothing else runs, and no "None"
}

TEST_F(TodoPageTest, AnAppFromOpenNowThenNoneClearsItAndTodoAtOnce) {
    desktop->launch({.bundleIdentifier = "com.example.Tasks", .localizedName = "Tasks"});
    desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
    auto h = host(TodoPage(context()));
    openMenu(*h);
    EXPECT_EQ(menuDump(), "[Open now]\nNotes\nTasks\nChoose from Applications…\n");
    const auto lines = engine->log().size();
    ASSERT_TRUE(view::chooseOpenMenuItem("com.example.Tasks"));
    endTurn();
    h->update();
    EXPECT_EQ(preferences->todoApp(), "com.example.Tasks");
    ASSERT_EQ(engine->log().size(), lines + 1);
    EXPECT_NE(engine->log().back().find("preferences changed: todo"), std::string::npos);
    EXPECT_EQ(textUnder(*h, "todo.appMenu"), "Change App");
    EXPECT_NE(h->find("todo.appIcon"), nullptr);
    EXPECT_TRUE(shows(*h, "Off"));
    EXPECT_TRUE(h->find("todo.switch")->environment.isEnabled);

    clickID(*h, "todo.switch");
    endTurn();
    h->update();
    EXPECT_TRUE(preferences->todoOn());
    EXPECT_TRUE(h->find("todo.fitNow")->environment.isEnabled);
    EXPECT_TRUE(shows(*h, "com.example.Tasks on the right"));  // not installed: named by its id

    openMenu(*h);
    EXPECT_EQ(menuDump(), "[Open now]\nNotes\nTasks\nChoose from Applications…\n---\nNone\n");
    ASSERT_TRUE(view::chooseOpenMenuItem("none"));
    endTurn();
    h->update();
    EXPECT_EQ(preferences->todoApp(), std::nullopt);
    EXPECT_FALSE(preferences->todoOn());
    EXPECT_EQ(preferences->defaults().boolValue("kesta.todo.on"), false);
    EXPECT_TRUE(shows(*h, "Not set up"));
}

TEST_F(TodoPageTest, TheOpenPanelSetsTheAppOnlyForABundleWithAnIdentifier) {
    const std::string plainFolder = (folder.path() / "Documents").string();
    std::filesystem::create_directories(plainFolder);
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> answer;
        std::optional<std::string> app;
    } cases[] = {
        {"cancelled", std::nullopt, std::nullopt},
        {"nothing chosen", std::vector<std::string>{}, std::nullopt},
        {"no bundle", std::vector<std::string>{plainFolder}, std::nullopt},
        {"no identifier", std::vector<std::string>{makeApp("Nameless", std::nullopt)},
         std::nullopt},
        {"a bundle", std::vector<std::string>{makeApp("Tasks", "com.example.Tasks")},
         "com.example.Tasks"},
        {"a file URL", std::vector<std::string>{"file://" + makeApp("Notes", "com.example.Notes")},
         "com.example.Notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->setTodoApp(std::nullopt);
        view::Application::shared().scriptOpenPanelAnswers({c.answer});
        runTodoAppOpenPanel(context());
        EXPECT_EQ(preferences->todoApp(), c.app);
    }
    const auto& panel = view::Application::shared().shownOpenPanels().back();
    EXPECT_EQ(panel.title, "Keep an app at the side");
    EXPECT_EQ(panel.prompt, "Choose");
    EXPECT_EQ(panel.allowedContentTypes, std::vector<std::string>{"com.apple.application-bundle"});
    EXPECT_EQ(panel.directoryURL, "file:///Applications/");
    EXPECT_FALSE(panel.allowsMultipleSelection);
    EXPECT_FALSE(panel.canChooseDirectories);
}

TEST_F(TodoPageTest, TheShortcutTextsFollowTheShortcuts) {
    auto h = host(TodoPage(context()));
    EXPECT_TRUE(
        shows(*h, "Puts Todo app back in its strip and moves other windows out of it (⌃⌥N)"));
    EXPECT_TRUE(
        shows(*h, "⌃⌥B turns it on or off once an app is chosen. Change both in Shortcuts"));
    preferences->setShortcut(std::nullopt, ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)));
    preferences->setShortcut(std::nullopt, ShortcutTarget(TodoCommand(TodoCommand::reflowTodo)));
    endTurn();
    h->update();
    EXPECT_TRUE(
        shows(*h, "A shortcut turns it on or off once an app is chosen. Change both in Shortcuts"));
    EXPECT_TRUE(shows(*h, "Puts Todo app back in its strip and moves other windows out of it"));
}

TEST_F(TodoPageTest, TheWidthFollowsTheScreenAndTheSideIsChosen) {
    desktop->updateScreen(desktop->simScreens().front().displayID, [](platform::sim::SimScreen& s) {
        s.frame = s.visibleFrame = {0, 0, 1512, 982};
    });
    preferences->setTodoStrip(TodoStrip::Side::right, 0.3);
    auto h = host(TodoPage(context()));
    EXPECT_TRUE(shows(*h, "30 %"));
    EXPECT_EQ(sliderValue(*h), "454");
    clickID(*h, "segment.0");
    endTurn();
    h->update();
    EXPECT_EQ(preferences->todoStrip(),
              (TodoStrip{TodoStrip::Side::left, 0.3}));  // the width as it was stored
    EXPECT_NE(engine->log().back().find("preferences changed: todo"), std::string::npos);
}

TEST_F(TodoPageTest, AWidthNoTextCanShowReadsAsTheDefaultAndIsNotWritten) {
    for (const char* json :
         {R"({"side":"left","width":1e300})", R"({"side":"left","width":-1e300})",
          R"({"side":"right","width":1e999})"}) {
        SCOPED_TRACE(json);
        auto domain = *platform::Defaults::domain("app.quennorbask.kesta.fixture");
        const std::string text = json;
        domain.set(PreferenceKey::todoStrip,
                   platform::PlistValue::data(std::vector<std::uint8_t>(text.begin(), text.end())));
        KestaPreferences fixture(domain);
        auto other = KestaController::make({.preferences = &fixture, .macTiling = tiling.get()});
        SettingsContext c{router.get(), other.get(), updater.get(), relaunch.get()};
        auto h = host(TodoPage(c));
        EXPECT_TRUE(shows(*h, "400 pt"));
        EXPECT_EQ(sliderValue(*h), "400");
        endTurn();
        EXPECT_EQ(fixture.defaults().object(PreferenceKey::todoStrip),
                  domain.object(PreferenceKey::todoStrip));
        other->stop();
    }
}

// The page in a window of its own, for the simulated pointer.
class TodoPageWindowTest : public TodoPageTest {
  public:
    void show(view::View page) {
        // Tall enough that the whole page shows without scrolling.
        desktop->updateScreen(desktop->simScreens().front().displayID,
                              [](platform::sim::SimScreen& s) {
                                  s.frame = s.visibleFrame = {0, 0, 1512, 1200};
                              });
        window =
            std::make_unique<view::Window>(view::Window::Options{.frame = {100, 20, 604, 1150}});
        window->setContent(std::move(page));
        window->orderFront();
        endTurn();
    }
    // Where the window shows the point `local` of the view `id`, in desktop coordinates.
    platform::Point onDesktop(const std::string& id, double x) {
        const view::Element* e = window->host().find(id);
        EXPECT_NE(e, nullptr) << id;
        if (!e) return {};
        const platform::Rect f = window->frame();
        return {f.minX() + e->frame.minX() + x, f.maxY() - e->frame.midY()};
    }
    // The slider's x for `value` (range 240…900, knob 22).
    double sliderX(double value) {
        const double width = window->host().find("points.slider")->frame.width();
        return 11 + (value - 240) / 660 * (width - 22);
    }
    std::unique_ptr<view::Window> window;
};

TEST_F(TodoPageWindowTest, DraggingTheSliderStoresTensOfPoints) {
    show(TodoPage(context()));
    ASSERT_EQ(preferences->todoStrip().width, 400);
    ASSERT_LT(window->host().find("points.slider")->frame.maxY(), 1150)
        << window->host().find("points.slider")->frame;
    const std::pair<double, double> cases[] = {{433.7, 430}, {435, 440}, {900, 900}};
    for (const auto& [to, stored] : cases) {
        SCOPED_TRACE(to);
        const auto start = onDesktop("points.slider", sliderX(preferences->todoStrip().width));
        desktop->mouseDown(start);
        desktop->mouseDrag(onDesktop("points.slider", sliderX(to)));
        desktop->mouseUp(onDesktop("points.slider", sliderX(to)));
        endTurn();
        EXPECT_DOUBLE_EQ(preferences->todoStrip().width, stored);
    }
    EXPECT_NE(textUnder(window->host(), "todo.width").find("900 pt"), std::string::npos);
}

// With the working engine: "Fit Now" puts the Todo window back in its strip.
class TodoFitTest : public TodoPageTest {
  public:
    void useSnapEngine() {
        controller->stop();
        endTurn();
        snap = makeSnapEngine(*preferences);
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        controller->startController(snap);
        settle();
    }
    void settle() {
        for (int round = 0; round < 8; ++round) {
            for (const auto& [pid, c] : snap->connections()) {
                if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            }
            endTurn();
        }
    }
    void TearDown() override {
        settle();
        controller->stop();
        for (auto& c : seen) c->joinConnectionThread();
        seen.clear();
        TodoPageTest::TearDown();
    }
    std::shared_ptr<KestaSnapEngine> snap;
    std::vector<std::shared_ptr<AXAppConnection>> seen;
};

TEST_F(TodoFitTest, FitNowPutsTheTodoWindowBackInItsStrip) {
    useSnapEngine();
    const pid_t tasks =
        desktop->launch({.bundleIdentifier = "com.example.Tasks", .localizedName = "Tasks"});
    const auto w = desktop->addWindow(
        {.pid = tasks, .bounds = {300, 200, 500, 400}, .title = std::string("Today")});
    desktop->activate(tasks);
    preferences->setTodoApp("com.example.Tasks");
    preferences->setTodoStrip(TodoStrip::Side::left, 400);
    controller->refreshState();
    settle();
    auto h = host(TodoPage(context()));
    EXPECT_FALSE(h->find("todo.fitNow")->environment.isEnabled);  // Todo is off
    preferences->setTodoOn(true);
    endTurn();
    h->update();
    // The window wandered off; the button brings it back.
    desktop->updateWindow(w, [](platform::sim::SimWindow& sw) {
        sw.bounds = {600, 300, 500, 400};
    });
    clickID(*h, "todo.fitNow");
    settle();
    platform::RunLoop::main().advance(1.5);
    settle();
    const platform::Rect b = desktop->window(w)->bounds;
    EXPECT_EQ(b.minX(), 0) << b;
    EXPECT_EQ(b.width(), 400) << b;
}

}  // namespace
}  // namespace kesta
