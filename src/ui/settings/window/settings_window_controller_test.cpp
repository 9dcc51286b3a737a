// The settings window on the simulated desktop: its first frame and the remembered
// one, activation after a show and on close, the main menu and hiding.
#include "ui/settings/window/settings_window_controller.h"

#include "platform/clock.h"
#include "platform/sim/sim_activation.h"
#include "ui/settings/window/settings_test_support.h"
#include "ui/settings/window/window_sheet.h"
#include "view/windows/application.h"
#include "view/windows/frame_autosave_file.h"

namespace kesta {
namespace {

using namespace view;
using platform::ActivationPolicy;
using platform::sim::SimActivation;
using testing_support::endTurn;

class SettingsWindowTest : public testing_support::SettingsWorld {
  public:
    void SetUp() override {
        platform::VirtualClock::install();
        SettingsWorld::SetUp();
        auto& app = Application::shared();
        app.setActivationPolicy(ActivationPolicy::accessory);
        finder = desktop->launch({.bundleIdentifier = "com.apple.finder", .localizedName = "Finder"});
        editor = desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
        desktop->activate(editor);
        live = LiveSettingsWindow::make(context());
        SettingsWindowController::shared().presenter = live;
    }
    void TearDown() override {
        SettingsWindowController::shared().presenter.reset();
        live.reset();
        FrameAutosaveFile::uninstall();
        SettingsWorld::TearDown();
        platform::VirtualClock::uninstall();
    }
    void advance(double seconds) { platform::RunLoop::main().advance(seconds); }
    void show(std::optional<KestaSettingsSection> section = std::nullopt) {
        SettingsWindowController::shared().showSettings(section);
        endTurn();
    }
    void pressCommand(std::uint16_t key, const std::string& chars) {
        desktop->pressKey(key, platform::EventModifierFlags::command, chars);
        endTurn();
    }
    std::shared_ptr<LiveSettingsWindow> live;
    pid_t finder = 0, editor = 0;
};

TEST_F(SettingsWindowTest, TheFirstShowIsCentredOnTheVisibleFrame) {
    show();
    ASSERT_NE(live->window(), nullptr);
    const Rect frame = live->window()->frame();
    EXPECT_EQ(frame.size, (Size{820, 680}));
    EXPECT_DOUBLE_EQ(frame.midX(), 640);
    EXPECT_DOUBLE_EQ(frame.midY(), 360);
    EXPECT_EQ(live->window()->title(), "Orrinvel Kesta Settings");
    EXPECT_EQ(live->window()->styleMask(), 0x800Fu);
    EXPECT_EQ(live->lastOtherApp()->processIdentifier, editor);
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(Application::shared().isActive());
    EXPECT_TRUE(SettingsWindowController::shared().window->visible);
}

TEST_F(SettingsWindowTest, TheNextProcessFindsTheMovedFrame) {
    const auto file = folder.path() / "config" / "window-frames.json";
    FrameAutosaveFile::install(file);
    show();
    live->window()->setFrame({40, 30, 900, 600});
    live->window()->close();
    endTurn();
    // A new process: nothing in memory, the file read at start-up.
    FrameAutosaveFile::uninstall();
    windowFrameAutosaves().clear();
    FrameAutosaveFile::install(file);
    live = LiveSettingsWindow::make(context());
    SettingsWindowController::shared().presenter = live;
    show();
    EXPECT_EQ(live->window()->frame(), (Rect{40, 30, 900, 600}));
}

TEST_F(SettingsWindowTest, ASectionShowsItsListAndThePanelCloses) {
    int panelCloses = 0;
    live->closePanel = [&] { ++panelCloses; };
    router->setGeneralTopic(KestaGeneralTopic::repeats);
    show();
    EXPECT_EQ(router->placeIdentifier(), "general/repeats");
    show(KestaSettingsSection::about);
    EXPECT_EQ(router->placeIdentifier(), "list/about");
    EXPECT_EQ(panelCloses, 2);
    // The panel may reach it through the shell's controller instead.
    live->closePanel = nullptr;
    SettingsWindowController::shared().closePanel = [&] { panelCloses += 10; };
    show();
    SettingsWindowController::shared().closePanel = nullptr;
    EXPECT_EQ(panelCloses, 12);
    // Closed and shown again with no section: the place the router kept.
    router->setLayout("L1");
    router->setSection(KestaSettingsSection::layouts);
    router->setLayout("L1");
    endTurn();
    live->window()->close();
    endTurn();
    EXPECT_EQ(live->window(), nullptr);
    show();
    EXPECT_EQ(router->placeIdentifier(), "layouts/L1");
}

TEST_F(SettingsWindowTest, AShowLeftInactiveReopensTheAppOnceEveryTwoSeconds) {
    show();
    desktop->activate(editor);  // something takes the front before the check
    advance(0.1);
    EXPECT_EQ(SimActivation::selfReopens(), 0);
    advance(0.06);
    endTurn();
    EXPECT_EQ(SimActivation::selfReopens(), 1);
    EXPECT_TRUE(Application::shared().isActive());
    // Within 2 s of that: no check is scheduled at all.
    advance(1);
    show();
    desktop->activate(editor);
    advance(0.5);
    EXPECT_EQ(SimActivation::selfReopens(), 1);
    // An active app: the check stops at once.
    advance(2);
    show();
    advance(0.5);
    EXPECT_EQ(SimActivation::selfReopens(), 1);
}

TEST_F(SettingsWindowTest, ClosingWithTheWelcomeUpKeepsTheAppRegular) {
    show();
    KestaWelcomeLink::shared().isShowing = [] { return true; };
    live->window()->close();
    endTurn();
    KestaWelcomeLink::shared() = {};
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_FALSE(Application::shared().mainMenu.items.empty());
}

TEST_F(SettingsWindowTest, ClosingHandsTheFrontToFinderWhenTheAppCameFromIsGone) {
    show();
    desktop->terminate(editor);
    endTurn();
    Application::shared().activate();
    live->window()->close();
    endTurn();
    EXPECT_EQ(desktop->frontPid(), finder);
    EXPECT_EQ(SimActivation::yields(), std::vector<pid_t>{finder});
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(Application::shared().mainMenu.items.empty());
    EXPECT_FALSE(SettingsWindowController::shared().window);
}

TEST_F(SettingsWindowTest, AnAppThatRefusesIsAskedToActivateOnItsOwn) {
    show();
    SimActivation::setRefusesActivationFrom(editor, true);
    live->window()->close();
    endTurn();
    EXPECT_EQ(desktop->frontPid(), editor);
}

TEST_F(SettingsWindowTest, TheMainMenu) {
    EXPECT_EQ(live->mainMenu().dump(),
              "Orrinvel Kesta\n"
              "  About Orrinvel Kesta\n"
              "  ---\n"
              "  Settings…  ⌘,\n"
              "  ---\n"
              "  Hide Orrinvel Kesta  ⌘h\n"
              "  Hide Others  ⌥⌘h\n"
              "  Show All\n"
              "  ---\n"
              "  Quit Orrinvel Kesta  ⌘q\n"
              "Edit\n"
              "  Undo  ⌘z\n"
              "  Redo  ⇧⌘z\n"
              "  ---\n"
              "  Cut  ⌘x\n"
              "  Copy  ⌘c\n"
              "  Paste  ⌘v\n"
              "  Select All  ⌘a\n"
              "Window\n"
              "  Close  ⌘w\n"
              "  Minimise  ⌘m\n"
              "  Zoom\n"
              "  ---\n"
              "  Bring All to Front\n");
    updater = std::make_unique<KestaUpdater>(makeBundle(updateConfiguration()));
    auto configured = LiveSettingsWindow::make(context());
    EXPECT_NE(configured->mainMenu().dump().find("  About Orrinvel Kesta\n  Check for Updates…\n"), std::string::npos);
}

TEST_F(SettingsWindowTest, CommandWClosesOnlyWhileTheAppIsActiveAndRegular) {
    show();
    desktop->activate(editor);
    desktop->setKeyWindow(live->window()->windowNumber());
    pressCommand(13, "w");
    EXPECT_TRUE(live->window()->isVisible());
    Application::shared().activate();
    pressCommand(13, "w");
    endTurn();
    EXPECT_EQ(live->window(), nullptr);
}

// Command-M and the title bar's minimise button both minimise the key settings
// window; a show brings it back. Its zoom button is dimmed and does nothing.
TEST_F(SettingsWindowTest, CommandMAndTheMinimiseButtonMinimiseTheWindow) {
    struct Case {
        const char* name;
        bool byKey;
    };
    for (const Case& c : {Case{"Command-M", true}, Case{"the minimise button", false}}) {
        SCOPED_TRACE(c.name);
        show();
        Application::shared().activate();
        KestaSettingsWindow* w = live->window();
        ASSERT_NE(w, nullptr);
        const auto buttons = w->titlebarButtons();
        EXPECT_TRUE(buttons.shown && buttons.close && buttons.minimise);
        EXPECT_FALSE(buttons.zoom);
        const Rect before = w->frame();
        if (c.byKey) {
            pressCommand(46, "m");
        } else {
            // The buttons sit in the title bar band: close at 20, minimise at 40, zoom at 60.
            const Rect f = w->frame();
            const Point zoom{f.minX() + 60, f.maxY() - kTitleBarHeight / 2};
            desktop->mouseDown(zoom);
            desktop->mouseUp(zoom);
            endTurn();
            EXPECT_EQ(w->frame(), before);
            const Point minimise{f.minX() + 40, f.maxY() - kTitleBarHeight / 2};
            desktop->mouseDown(minimise);
            desktop->mouseUp(minimise);
        }
        endTurn();
        EXPECT_TRUE(w->isMiniaturized());
        EXPECT_TRUE(desktop->window(w->windowNumber())->minimized);
        show();
        EXPECT_FALSE(w->isMiniaturized());
        EXPECT_TRUE(w->isKey());
    }
}

TEST_F(SettingsWindowTest, ClicksOnTheDesktopReachThePagesAndTheHistory) {
    show();
    auto clickView = [&](const std::string& id) {
        const Element* e = live->window()->host().find(id);
        ASSERT_NE(e, nullptr) << id;
        const Rect frame = live->window()->frame();
        const Point p{frame.minX() + e->frame.midX(), frame.maxY() - e->frame.midY()};
        desktop->mouseDown(p);
        desktop->mouseUp(p);
        endTurn();
    };
    clickView("column-row:repeats");
    EXPECT_EQ(router->placeIdentifier(), "general/repeats");
    clickView("Back");
    EXPECT_EQ(router->placeIdentifier(), "list/general");
    clickView("Forward");
    EXPECT_EQ(router->placeIdentifier(), "general/repeats");
}

TEST_F(SettingsWindowTest, TheNoticesSheetEndsAndTheWindowClosesAfterIt) {
    show();
    showNoticesSheet(*live->window());
    Window* sheet = live->window()->attachedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isKey());
    desktop->pressKey(53);  // Escape
    endTurn();
    EXPECT_EQ(live->window()->attachedSheet(), nullptr);
    EXPECT_TRUE(live->window()->isKey());
    pressCommand(13, "w");
    EXPECT_EQ(live->window(), nullptr);
}

TEST_F(SettingsWindowTest, HidingTheAppLeavesThePanelUp) {
    live->observeAppHide();
    Window panel({.frame = {100, 600, 300, 200}, .styleMask = StyleMask::nonactivatingPanel, .isPanel = true});
    panel.orderFront();
    show();
    Application::shared().hide();
    EXPECT_TRUE(desktop->window(panel.windowNumber())->onScreen);
    EXPECT_FALSE(desktop->window(live->window()->windowNumber())->onScreen);
}

}  // namespace
}  // namespace kesta
