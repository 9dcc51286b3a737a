// The move-from-anywhere and welcome-again pages.
#include "ui/settings/window/anywhere_page.h"

#include "app/shell_services.h"
#include "ui/settings/window/feature_pages_test_support.h"
#include "ui/settings/window/settings_test_support.h"
#include "ui/settings/window/welcome_again_page.h"

namespace kesta {
namespace {

using testing_support::endTurn;
using testing_support::shows;
using testing_support::textUnder;

class AnywherePageTest : public testing_support::SettingsWorld {};

TEST_F(AnywherePageTest, ChoosingKeysStoresThemAndTheTextsFollow) {
    auto h = host(AnywherePage(context()));
    EXPECT_TRUE(shows(*h, "Hold ⌃⌥ and drag"));
    // The segments read the five choices in their order.
    EXPECT_EQ(textUnder(*h, "anywhere.keys"), "⌃⌥ | ⌃⌘ | ⌥⌘ | ⌃⌥⌘ | ⌃⇧");
    const auto lines = engine->log().size();
    clickID(*h, "segment.4");
    endTurn();
    h->update();
    EXPECT_EQ(preferences->anywhere().modifiers.rawValue(), 5);
    EXPECT_EQ(preferences->defaults().integerValue("kesta.anywhere.modifiers"), 5);
    ASSERT_EQ(engine->log().size(), lines + 1);
    EXPECT_NE(engine->log().back().find("preferences changed: anywhere"), std::string::npos);
    // The bar's subtitle and the scene's label.
    EXPECT_EQ(textUnder(*h, "anywhere.scene"), "Hold ⌃⇧ and drag");
    EXPECT_TRUE(shows(
        *h,
        "Hold ⌃⇧ and drag anywhere in a window to move it. Drag with the right button to resize "
        "it from the nearest corner."));
    // The note belongs to this app: "Kesta’s".
    EXPECT_TRUE(shows(
        *h,
        "Only presses with exactly these keys held are Orrinvel Kesta’s; every other click goes to "
        "the app as usual"));
}

TEST_F(AnywherePageTest, OffItSaysSoAndThePickerTakesNoClicks) {
    auto h = host(AnywherePage(context()));
    clickID(*h, "anywhere.switch");
    endTurn();
    h->update();
    EXPECT_FALSE(preferences->anywhere().isOn);
    EXPECT_TRUE(shows(*h, "Off"));
    EXPECT_EQ(textUnder(*h, "anywhere.scene"), "");
    EXPECT_TRUE(shows(*h, "Off: windows move by their title bars, as usual."));
    EXPECT_FALSE(h->find("anywhere.keys")->environment.isEnabled);
    EXPECT_EQ(h->find("anywhere.notListening"), nullptr);
    clickID(*h, "segment.1");
    endTurn();
    EXPECT_EQ(preferences->anywhere().modifiers, AnywhereSettings::defaultModifiers);
}

TEST_F(AnywherePageTest, NotListeningShowsOnlyWhileTheGestureCouldListen) {
    struct Case {
        const char* name;
        bool on = true, enabled = true, trusted = true, locked = false, listening = false;
        bool shown;
    } cases[] = {
        {.name = "could listen", .shown = true},
        {.name = "listening", .listening = true, .shown = false},
        {.name = "off", .on = false, .shown = false},
        {.name = "app off", .enabled = false, .shown = false},
        {.name = "no accessibility", .trusted = false, .shown = false},
        {.name = "locked", .locked = true, .shown = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAnywhere(context(), c.on, preferences->anywhere().modifiers);
        preferences->setEnabled(c.enabled);
        desktop->setTrusted(c.trusted);
        desktop->setScreenLocked(c.locked);
        KestaEngineReport report = engine->report();
        report.anywhereListening = c.listening;
        engine->setReport(report);
        endTurn();
        controller->recheck();
        endTurn();
        auto h = host(AnywherePage(context()));
        EXPECT_EQ(h->find("anywhere.notListening") != nullptr, c.shown);
    }
}

TEST_F(AnywherePageTest, TheSceneTakesTheFirstDisplaysShape) {
    auto h = host(AnywherePage(context()));
    const auto ratio = [&] {
        const auto f = h->find("anywhere.scene")->frame;
        return f.width() / f.height();
    };
    EXPECT_NEAR(ratio(), 1.6, 0.01);
    const auto screen = desktop->simScreens().front().displayID;
    desktop->updateScreen(screen, [](platform::sim::SimScreen& s) {
        s.frame = s.visibleFrame = {0, 0, 6000, 1000};
    });
    platform::RunLoop::main().advance(KestaController::displaysSettleDelay + 0.01);
    endTurn();
    h->update();
    EXPECT_NEAR(ratio(), 3, 0.02);
}

TEST_F(AnywherePageTest, ShowWelcomeRestartsTheFlowThenShowsItsWindow) {
    std::vector<std::string> calls;
    KestaWelcomeLink& link = KestaWelcomeLink::shared();
    link.startWelcome = [&] { calls.push_back("startWelcome"); };
    link.showWelcomeWindow = [&] { calls.push_back("showWelcomeWindow"); };
    auto h = host(WelcomeAgainPage(context()));
    EXPECT_TRUE(shows(*h, "The short tour from your first launch"));
    clickID(*h, "welcome.show");
    endTurn();
    EXPECT_EQ(calls, (std::vector<std::string>{"startWelcome", "showWelcomeWindow"}));
    link = {};
    // Unconnected, the button does nothing.
    clickID(*h, "welcome.show");
    endTurn();
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
}  // namespace kesta
