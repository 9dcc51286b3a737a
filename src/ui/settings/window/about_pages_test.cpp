// The About list and pages: the updater's states, the maker's apps, the notices.
#include "ui/settings/window/about_pages.h"

#include "platform/sim/sim_activation.h"
#include "ui/controls/app_icon.h"
#include "ui/settings/window/settings_test_support.h"

namespace kesta {
namespace {

using namespace view;
using testing_support::endTurn;

class AboutPagesTest : public testing_support::SettingsWorld {
  public:
    View updatesPage() {
        router->setAboutTopic(KestaAboutTopic::updates);
        return AboutInspector(context(), KestaAboutTopic::updates);
    }
};

TEST_F(AboutPagesTest, AnUnconfiguredUpdaterOnlyNamesTheMaker) {
    ASSERT_FALSE(updater->updaterConfigured());
    auto h = host(updatesPage());
    EXPECT_NE(texts(*h).find("\"Updates come with the app from quennorbask.app.\""), std::string::npos);
    EXPECT_EQ(h->find("updates.check"), nullptr);
    EXPECT_EQ(h->find("updates.auto"), nullptr);
    EXPECT_EQ(aboutTopicSubtitle(KestaAboutTopic::updates, *updater), "Version 1.2");
}

TEST_F(AboutPagesTest, AConfiguredUpdaterNeverCheckedWaitsForCanCheck) {
    updater = std::make_unique<KestaUpdater>(makeBundle(updateConfiguration()));
    ASSERT_TRUE(updater->updaterConfigured());
    updater->setCanCheck(false);
    auto h = host(updatesPage());
    EXPECT_NE(texts(*h).find("\"Not checked yet.\""), std::string::npos);
    ASSERT_NE(h->find("updates.check"), nullptr);
    EXPECT_NE(texts(*h).find("\"Check Now\""), std::string::npos);
    EXPECT_FALSE(h->find("updates.check")->environment.isEnabled);
    EXPECT_NE(h->find("updates.auto"), nullptr);
    updater->setCanCheck(true);
    endTurn();
    h->update();
    EXPECT_TRUE(h->find("updates.check")->environment.isEnabled);
}

TEST_F(AboutPagesTest, APendingUpdateIsNamedEverywhere) {
    updater = std::make_unique<KestaUpdater>(makeBundle(updateConfiguration()));
    updater->setPendingVersion("1.3");
    auto h = host(updatesPage());
    EXPECT_NE(texts(*h).find("\"Orrinvel Kesta 1.3 is ready\""), std::string::npos);
    EXPECT_NE(texts(*h).find("\"Install…\""), std::string::npos);
    EXPECT_EQ(aboutTopicSubtitle(KestaAboutTopic::updates, *updater), "Version 1.2 · an update is ready");
}

TEST_F(AboutPagesTest, AnInstalledSiblingShowsItsIconAndOpens) {
    desktop->installApplication("app.quennorbask.penmar", "file:///Applications/Orrinvel%20Penmar.app/");
    ui::KestaAppIcon::resetCaches();
    auto h = host(AboutInspector(context(), KestaAboutTopic::family));
    const std::string shown = texts(*h);
    EXPECT_NE(shown.find("\"On this Mac\""), std::string::npos);
    EXPECT_NE(shown.find("\"Learn More\""), std::string::npos);  // the other two
    clickID(*h, "family.button.penmar");
    endTurn();
    EXPECT_EQ(platform::sim::SimActivation::openedApplications(),
              std::vector<std::string>{"file:///Applications/Orrinvel%20Penmar.app/"});
    clickID(*h, "family.button.tessel");
    EXPECT_EQ(desktop->openedURLs(), std::vector<std::string>{"https://quennorbask.app/tessel"});
}

TEST_F(AboutPagesTest, TheListOpensPagesAndViewShowsTheNotices) {
    router->setSection(KestaSettingsSection::about);
    endTurn();
    auto h = host(AboutColumn(context()));
    EXPECT_NE(texts(*h).find("\"Tessel, Penmar and Brisa\""), std::string::npos);
    clickID(*h, "column-row:software");
    endTurn();
    EXPECT_EQ(router->placeIdentifier(), "about/software");
    int shown = 0;
    setAboutSheetParent([&] { ++shown; });
    auto page = host(AboutInspector(context(), KestaAboutTopic::software));
    clickID(*page, "software.view");
    EXPECT_EQ(shown, 1);
    setAboutSheetParent(nullptr);
    clickID(*page, "software.view");  // no window: nothing
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace kesta
