// The General list's status texts and the power page.
#include "ui/settings/window/general_column.h"

#include "ui/settings/window/power_page.h"
#include "ui/settings/window/settings_test_support.h"
#include "view/windows/application.h"

namespace kesta {
namespace {

using namespace view;
using T = KestaGeneralTopic;
using testing_support::endTurn;
using L = platform::LoginItemStatus;

class GeneralColumnTest : public testing_support::SettingsWorld {
  public:
    std::string status(KestaGeneralTopic topic, L login = L::notRegistered, bool showsIcon = true) {
        if (!custom) state = *controller->state;
        return generalStatusText(topic, {.state = &state, .preferences = preferences.get(), .loginStatus = login,
                                         .showsIcon = showsIcon, .todoSummary = "Off"});
    }
    KestaState state;
    bool custom = false;
    void tiling(bool on, bool held) {
        custom = true;
        state.macTilingOn = on;
        state.macTilingHeld = held;
    }
};

TEST_F(GeneralColumnTest, LoginAndIconTexts) {
    struct Case {
        L login;
        const char* text;
    } cases[] = {{L::notRegistered, "Off"}, {L::notFound, "Off"}, {L::enabled, "On"},
                 {L::requiresApproval, "Waiting for your approval"}};
    for (const Case& c : cases) EXPECT_EQ(status(T::startup, c.login), c.text);
    EXPECT_EQ(status(T::menuBar, L::enabled, true), "In the menu bar");
    EXPECT_EQ(status(T::menuBar, L::enabled, false), "Hidden");
    EXPECT_EQ(status(T::welcome), "Show it again");
}

TEST_F(GeneralColumnTest, TilingRepeatsAndAnywhereTexts) {
    tiling(true, true);
    EXPECT_EQ(status(T::macTiling), "Off while snap areas are on");
    tiling(true, false);
    EXPECT_EQ(status(T::macTiling), "On: it tiles windows too");
    tiling(false, false);
    EXPECT_EQ(status(T::macTiling), "Off");
    custom = false;

    struct Case {
        RepeatMode mode;
        const char* text;
    } repeats[] = {{RepeatMode::cycleSizes, "Cycle sizes"}, {RepeatMode::acrossDisplays, "Next display"},
                   {RepeatMode::acrossAndCycle, "Both"}, {RepeatMode::off, "Nothing"}};
    for (const Case& c : repeats) {
        preferences->setRepeatMode(c.mode);
        EXPECT_EQ(status(T::repeats), c.text);
    }
    preferences->setAnywhere(true, KeyModifiers(3));
    EXPECT_EQ(status(T::anywhere), "Hold ⌃⌥ and drag");
    preferences->setAnywhere(false, KeyModifiers(3));
    EXPECT_EQ(status(T::anywhere), "Off");
}

TEST_F(GeneralColumnTest, ChoosingARowOpensItsPageEvenWhenSelected) {
    auto h = host(GeneralColumn(context()));
    EXPECT_NE(texts(*h).find("\"Orrinvel Kesta and your Mac\""), std::string::npos);
    clickID(*h, "column-row:kesta");
    endTurn();
    EXPECT_EQ(router->placeIdentifier(), "general/kesta");
    EXPECT_EQ(router->back().size(), 1u);
}

TEST_F(GeneralColumnTest, ApprovalSeenWhenTheAppBecomesActive) {
    // An entry the system has not approved yet: one that differs from ours.
    std::filesystem::create_directories(autostart());
    std::ofstream(autostart() / "app.quennorbask.kesta.desktop") << "[Desktop Entry]\nExec=other\n";
    ASSERT_EQ(preferences->loginItem().status(), L::requiresApproval);
    auto h = host(GeneralColumn(context()));
    h->update();
    EXPECT_NE(texts(*h).find("\"Waiting for your approval\""), std::string::npos);
    // Approved in the system's settings; the app comes to the front again.
    platform::LoginItem approved = preferences->loginItem();
    (void)approved.registerItem();
    ASSERT_EQ(preferences->loginItem().status(), L::enabled);
    Application::shared().activate();
    endTurn();
    h->update();
    EXPECT_EQ(texts(*h).find("\"Waiting for your approval\""), std::string::npos);
    EXPECT_NE(texts(*h).find("\"On\""), std::string::npos);
}

TEST_F(GeneralColumnTest, ThePowerSwitchSetsRefreshesTheHandoverAndTheState) {
    preferences->setMacTilingHandover(true);
    controller->refreshMacTiling();
    controller->refreshState();
    ASSERT_TRUE(controller->state->macTilingHeld);
    auto h = host(KestaPowerPage(context()));
    EXPECT_NE(texts(*h).find("\"Shortcuts and snap areas on\""), std::string::npos);
    clickID(*h, "power.switch");
    endTurn();
    h->update();
    EXPECT_FALSE(preferences->isEnabled());
    // The handover gave the tiling back before the state was rebuilt from it.
    EXPECT_FALSE(controller->state->macTilingHeld);
    EXPECT_FALSE(controller->state->isEnabled);
    EXPECT_FALSE(engine->isActive());
    EXPECT_NE(texts(*h).find("\"Off for now\""), std::string::npos);
    EXPECT_NE(texts(*h).find("Off for now: shortcuts and drags leave your windows where they are."), std::string::npos);
}

}  // namespace
}  // namespace kesta
