// The General pages: Pressing again, Stage Manager, Accessibility, Open at login.
#include "ui/settings/window/general_pages.h"

#include "ui/settings/window/settings_test_support.h"
#include "view/windows/application.h"

#include "platform/file_manager.h"
#include "platform/sim/sim_file_viewer.h"

namespace kesta {
namespace {

using namespace view;
using testing_support::endTurn;
using L = platform::LoginItemStatus;

class GeneralPagesTest : public testing_support::SettingsWorld {};

TEST(RepeatScene, PlacesAndLabelByMode) {
    struct Case {
        RepeatMode mode;
        size_t places;
        const char* label;
    } cases[] = {{RepeatMode::cycleSizes, 3, "Again and again"},
                 {RepeatMode::acrossAndCycle, 3, "Again and again"},
                 {RepeatMode::acrossDisplays, 1, "Again and again"},
                 {RepeatMode::off, 1, "Left half"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.rawValue());
        EXPECT_EQ(repeatScenePlaces(c.mode, 1.6).size(), c.places);
        EXPECT_EQ(repeatSceneLabel(c.mode), c.label);
    }
}

TEST(StageManagerScene, TheWindowStandsBesideTheStrip) {
    const platform::Rect r = stageManagerScenePlace();
    EXPECT_NEAR(r.minX(), 0.12, 1e-12);
    EXPECT_NEAR(r.minY(), 0, 1e-12);
    EXPECT_NEAR(r.width(), 0.44, 1e-12);
    EXPECT_NEAR(r.height(), 1, 1e-12);
}

TEST_F(GeneralPagesTest, ChoosingTheSetModeWritesNothingYetRefreshesAndTellsTheEngine) {
    preferences->setRepeatMode(RepeatMode::cycleSizes);
    const auto stored = preferences->defaults().object(PreferenceKey::repeatMode);
    const auto lines = engine->log().size();
    chooseRepeatMode(context(), RepeatMode::cycleSizes);
    EXPECT_EQ(preferences->defaults().object(PreferenceKey::repeatMode), stored);
    ASSERT_EQ(engine->log().size(), lines + 1);
    EXPECT_NE(engine->log().back().find("preferences changed: behaviour"), std::string::npos);

    auto h = host(RepeatsPage(context()));
    EXPECT_NE(texts(*h).find("\"Cycle sizes\""), std::string::npos);
    chooseRepeatMode(context(), RepeatMode::acrossAndCycle);
    h->update();
    EXPECT_EQ(preferences->defaults().stringValue(PreferenceKey::repeatMode), "acrossAndCycle");
    EXPECT_NE(texts(*h).find("Left and right go on to the next display"), std::string::npos);
}

TEST_F(GeneralPagesTest, AccessibilityPageSaysRestartingWhileARelaunchIsPending) {
    desktop->setTrusted(true);
    controller->recheck();
    relaunch->isPending.set(true);
    auto h = host(AccessibilityPage(context()));
    EXPECT_NE(h->find("access.allowed"), nullptr);
    const std::string shown = texts(*h);
    EXPECT_NE(shown.find("\"Restarting once\""), std::string::npos);
    EXPECT_NE(shown.find("Settings opens here again."), std::string::npos);
    relaunch->isPending.set(false);
    endTurn();
    h->update();
    EXPECT_EQ(texts(*h).find("\"Restarting once\""), std::string::npos);
    EXPECT_NE(texts(*h).find("\"Allowed\""), std::string::npos);
}

TEST_F(GeneralPagesTest, TheLoginSwitchAddsAndRemovesTheEntry) {
    auto h = host(StartupPage(context()));
    clickID(*h, "startup.switch");
    endTurn();
    h->update();
    EXPECT_TRUE(std::filesystem::exists(autostart() / "app.quennorbask.kesta.desktop"));
    EXPECT_EQ(preferences->defaults().boolValue(PreferenceKey::loginItemSetUp), true);
    EXPECT_EQ(preferences->loginItem().status(), L::enabled);
    clickID(*h, "startup.switch");
    endTurn();
    h->update();
    EXPECT_FALSE(std::filesystem::exists(autostart() / "app.quennorbask.kesta.desktop"));
}

TEST_F(GeneralPagesTest, APendingApprovalShowsItsRowUntilApproved) {
    std::filesystem::create_directories(autostart());
    std::ofstream(autostart() / "app.quennorbask.kesta.desktop") << "[Desktop Entry]\nExec=other\n";
    auto h = host(StartupPage(context()));
    EXPECT_NE(h->find("startup.openLoginItems"), nullptr);
    platform::LoginItem approved = preferences->loginItem();
    (void)approved.registerItem();
    ASSERT_EQ(preferences->loginItem().status(), L::enabled);
    Application::shared().activate();
    endTurn();
    h->update();
    EXPECT_EQ(h->find("startup.openLoginItems"), nullptr);
}

TEST_F(GeneralPagesTest, OpenLoginItemsShowsTheChangedEntryInTheAutostartFolder) {
    std::filesystem::create_directories(autostart());
    const auto entry = autostart() / "app.quennorbask.kesta.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nExec=other\n";
    auto h = host(StartupPage(context()));
    EXPECT_NE(texts(*h).find("Its start-up entry was changed. Open Login Items… shows it in the autostart folder"),
              std::string::npos);
    clickID(*h, "startup.openLoginItems");
    endTurn();
    const auto revealed = platform::sim::revealedFiles();
    ASSERT_EQ(revealed.size(), 1u);
    ASSERT_EQ(revealed[0].size(), 1u);
    EXPECT_EQ(platform::pathOfFileURL(revealed[0][0]), entry);
}

}  // namespace
}  // namespace kesta
