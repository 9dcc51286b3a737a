// The Apps section: the list of ignored apps, its add menu and open panel, and an app's page.
#include "ui/settings/window/ignored_apps_pages.h"

#include "platform/sim/sim_file_viewer.h"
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

// Every node's type and properties under `e`, one per line.
std::string subtreeDump(const view::Element* e) {
    std::string out;
    std::function<void(const view::Element&)> walk = [&](const view::Element& el) {
        if (el.view.node())
            out += std::string(el.node().typeName()) + " " + el.node().dumpProperties(el) + "\n";
        for (const auto& c : el.children) walk(*c);
    };
    if (e) walk(*e);
    return out;
}

bool hasTrait(const std::vector<view::AXNode>& nodes, const std::string& label,
              const std::string& trait) {
    for (const auto& n : nodes) {
        if (n.label == label &&
            std::find(n.traits.begin(), n.traits.end(), trait) != n.traits.end())
            return true;
        if (hasTrait(n.children, label, trait)) return true;
    }
    return false;
}

TEST(IgnoredAppsSubtitle, CountsTheApps) {
    EXPECT_EQ(ignoredAppsSubtitle(0), "Every app’s windows move");
    EXPECT_EQ(ignoredAppsSubtitle(1), "1 app ignored");
    EXPECT_EQ(ignoredAppsSubtitle(3), "3 apps ignored");
}

class IgnoredAppsTest : public testing_support::SettingsWorld {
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
    // An installed application the workspace finds, with its name in its information file.
    void install(const std::string& name, const std::string& id) {
        using platform::PlistValue;
        const auto app = folder.path() / "Applications" / (name + ".app");
        std::filesystem::create_directories(app / "Contents");
        std::ofstream(app / "Contents" / "Info.plist") << platform::toXMLPropertyList(
            PlistValue::dictionary({{"CFBundleName", PlistValue::string(name)},
                                    {"CFBundleIdentifier", PlistValue::string(id)}}));
        desktop->installApplication(id, "file://" + app.string() + "/");
    }
    std::string appPath(const std::string& name) {
        return (folder.path() / "Applications" / (name + ".app")).string();
    }
    std::string openAddMenu(view::ViewHost& h) {
        clickID(h, "apps.add");
        const view::Menu* m = view::Application::shared().openMenu();
        return m ? m->dump() : "(closed)";
    }
};

TEST_F(IgnoredAppsTest, WithNoIgnoredAppTheListAndThePageSaySo) {
    auto column = host(AppsColumn(context()));
    EXPECT_TRUE(shows(*column, "Every app’s windows move"));
    EXPECT_EQ(textUnder(*column, "apps.none"),
              "None yet: shortcuts and drags move every app’s windows.");
    auto page = host(AppInspector(context(), router->app()));
    EXPECT_EQ(testing_support::shownTexts(*page),
              (std::vector<std::string>{
                  "Apps", "Every app’s windows move",
                  "Add an app whose windows should stay where you put them, or choose Ignore "
                  "in the menu bar while it’s in front"}));
}

TEST_F(IgnoredAppsTest, AddingFromOpenNowPutsTheAppLastOpensItsPageAndDropsItFromTheMenu) {
    install("Notes", "com.example.Notes");
    desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
    desktop->launch({.bundleIdentifier = "com.example.Browser", .localizedName = "Browser"});
    desktop->launch({.bundleIdentifier = "com.example.Zed", .localizedName = "Zed"});
    updateIgnored(context(), "com.example.Zed", true);
    auto column = host(AppsColumn(context()));
    EXPECT_TRUE(shows(*column, "1 app ignored"));
    EXPECT_EQ(openAddMenu(*column), "[Open now]\nBrowser\nNotes\nChoose from Applications…\n");
    const auto lines = engine->log().size();
    ASSERT_TRUE(view::chooseOpenMenuItem("com.example.Notes"));
    endTurn();
    column->update();
    EXPECT_EQ(preferences->ignoredApps(),
              (std::vector<std::string>{"com.example.Zed", "com.example.Notes"}));
    EXPECT_NE(engine->log().at(lines).find("preferences changed: ignoredApps"), std::string::npos);
    EXPECT_EQ(router->app(), "com.example.Notes");
    EXPECT_TRUE(router->isOpen());
    EXPECT_TRUE(shows(*column, "2 apps ignored"));
    EXPECT_EQ(textUnder(*column, "apps.rows"),
              "com.example.Zed | Not on this Mac | Notes | Its windows stay where you put them");
    EXPECT_EQ(openAddMenu(*column), "[Open now]\nBrowser\nChoose from Applications…\n");
}

TEST_F(IgnoredAppsTest, TheOpenPanelAddsNoDuplicateAndOpensThePage) {
    install("Notes", "com.example.Notes");
    updateIgnored(context(), "com.example.Notes", true);
    const auto plain = folder.path() / "Documents";
    std::filesystem::create_directories(plain);
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> answer;
        std::vector<std::string> ignored;
        std::optional<std::string> shown;
    } cases[] = {
        {"cancelled", std::nullopt, {"com.example.Notes"}, std::nullopt},
        {"no bundle",
         std::vector<std::string>{plain.string()},
         {"com.example.Notes"},
         std::nullopt},
        {"already ignored",
         std::vector<std::string>{appPath("Notes")},
         {"com.example.Notes"},
         "com.example.Notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view::Application::shared().scriptOpenPanelAnswers({c.answer});
        runIgnoreOpenPanel(context());
        endTurn();
        EXPECT_EQ(preferences->ignoredApps(), c.ignored);
        EXPECT_EQ(router->app(), c.shown);
    }
    const auto& panel = view::Application::shared().shownOpenPanels().back();
    EXPECT_EQ(panel.title, "Ignore an app");
    EXPECT_EQ(panel.prompt, "Ignore");
    EXPECT_EQ(panel.allowedContentTypes, std::vector<std::string>{"com.apple.application-bundle"});
    EXPECT_EQ(panel.directoryURL, "file:///Applications/");
}

TEST_F(IgnoredAppsTest, WithNoAppChosenTheFirstRowIsSelectedAndShown) {
    install("Notes", "com.example.Notes");
    install("Browser", "com.example.Browser");
    updateIgnored(context(), "com.example.Notes", true);
    updateIgnored(context(), "com.example.Browser", true);
    ASSERT_EQ(router->app(), std::nullopt);
    auto column = host(AppsColumn(context()));
    const auto ax = column->accessibilityTree();
    EXPECT_TRUE(hasTrait(ax, "Notes", "selected"));
    EXPECT_FALSE(hasTrait(ax, "Browser", "selected"));
    auto page = host(AppInspector(context(), router->app()));
    EXPECT_TRUE(shows(*page, "Ignore Notes"));
    EXPECT_TRUE(shows(*page, "Ignored"));
}

TEST_F(IgnoredAppsTest, SwitchingTheShownAppOffKeepsItsPageAndRemovesItsRow) {
    install("Notes", "com.example.Notes");
    updateIgnored(context(), "com.example.Notes", true);
    updateIgnored(context(), "com.example.Browser", true);
    router->setApp("com.example.Notes");
    endTurn();
    auto column = host(AppsColumn(context()));
    auto page = host(AppInspector(context(), router->app()));
    clickID(*page, "app.switch");
    endTurn();
    page->update();
    column->update();
    EXPECT_EQ(router->app(), "com.example.Notes");
    EXPECT_TRUE(shows(*page, "Its windows move"));
    EXPECT_TRUE(shows(*page, "Its windows move with shortcuts and drags, as every app’s do."));
    EXPECT_EQ(column->find("app-row:com.example.Notes"), nullptr);
    EXPECT_FALSE(hasTrait(column->accessibilityTree(), "com.example.Browser",
                          "selected"));  // nothing highlighted
    clickID(*page, "app.switch");
    endTurn();
    column->update();
    EXPECT_EQ(preferences->ignoredApps(),
              (std::vector<std::string>{"com.example.Browser", "com.example.Notes"}));
    EXPECT_NE(column->find("app-row:com.example.Notes"), nullptr);
}

TEST_F(IgnoredAppsTest, TheLocationRowFindsTheAppOrSaysItIsNotOnThisMac) {
    install("Notes", "com.example.Notes");
    auto gone = host(AppInspector(context(), std::string("com.example.Gone")));
    EXPECT_EQ(textUnder(*gone, "app.location"), "Not on this Mac | com.example.Gone");
    EXPECT_EQ(gone->find("app.showInFinder"), nullptr);

    auto page = host(AppInspector(context(), std::string("com.example.Notes")));
    EXPECT_EQ(textUnder(*page, "app.location"),
              "On this Mac | " + appPath("Notes") + " | Show in Finder");
    clickID(*page, "app.showInFinder");
    EXPECT_EQ(platform::sim::revealedFiles(),
              (std::vector<std::vector<std::string>>{{"file://" + appPath("Notes") + "/"}}));
}

TEST_F(IgnoredAppsTest, HoverShowsTheRemoveButtonAndTheWash) {
    updateIgnored(context(), "com.example.Notes", true);
    updateIgnored(context(), "com.example.Browser", true);
    router->setApp("com.example.Notes");
    endTurn();
    auto column = host(AppsColumn(context()));
    const auto row = [&] { return subtreeDump(column->find("app-row:com.example.Browser")); };
    const std::string resting = row();
    EXPECT_NE(resting.find("opacity=0"), std::string::npos)
        << resting;  // the remove button is hidden
    column->handlePointer(
        {.kind = view::PointerEvent::Kind::move,
         .location = column->find("app-row:com.example.Browser")->frame.center()});
    column->update();
    const std::string hovered = row();
    EXPECT_EQ(hovered.find("opacity=0"), std::string::npos) << hovered;
    EXPECT_GT(hovered.size(), resting.size()) << hovered;  // the wash came in
    column->handlePointer({.kind = view::PointerEvent::Kind::exit, .location = {-10, -10}});
    column->update();
    EXPECT_EQ(row(), resting);
}

}  // namespace
}  // namespace kesta
