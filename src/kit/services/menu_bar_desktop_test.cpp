// The menu-bar icon, its clicks and the panel window on the simulated desktop: the real
// status item in the menu bar and a real panel window, pressed through the desktop's
// pointer on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kit/services/brand_images.h"
#include "kit/services/menu_bar_icon.h"
#include "kit/services/menu_bar_panel_window.h"
#include "kit/services/view_status_item.h"
#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "view/controls.h"
#include "view/environment.h"
#include "view/test_support.h"
#include "view/windows/application.h"
#include "view/windows/status_item.h"

namespace orrinvel {
namespace {

using platform::Point;
using platform::Rect;
using platform::RunLoop;
using platform::sim::SimDesktop;

// The owner of the icon as the menu-bar controller is: it shows a panel window under the
// button on open, hides it on close, and closes it on a press outside the panel (reporting
// that close to the icon), like its outside-click monitors.
class MenuBarDesktopTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        versionBefore = view::systemMajorVersion();
        desktop = SimDesktop::reset();
        view::Application::reset();
        // 800 × 600 with a 24-point menu bar.
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
        other =
            desktop->launch({.bundleIdentifier = "com.example.other", .localizedName = "Other"});
        desktop->addWindow(
            {.pid = other, .bounds = {0, 300, 400, 300}, .title = std::string("Other")});
        desktop->activate(other);
        platform::Defaults::setStoreFolder(tmp.path() / "prefs");
        prefs = *platform::Defaults::domain("app.quennorbask.menu-bar-test");
    }
    void TearDown() override {
        outside.reset();
        outsideGlobal.reset();
        icon.reset();
        panel.reset();
        MenuBarIcon::log() = nullptr;
        platform::Defaults::setStoreFolder(std::nullopt);
        view::setSystemMajorVersion(versionBefore);
    }

    void useSessions(bool sessions) { view::setSystemMajorVersion(sessions ? 27 : 15); }
    void make(bool sessions) {
        useSessions(sessions);
        panel = std::make_shared<MenuBarPanelWindow>(platform::Size{200, 120});
        panel->setContent(view::VStack(
            {.spacing = 0}, view::Button("Choose", [this] { calls.push_back("chosen"); })
                                .frame({.maxWidth = view::infinity, .maxHeight = view::infinity})
                                .id("choose")));
        icon = MenuBarIcon::make(OrrinvelMark::image(18), "Orrinvel Kesta",
                                 {.open = [this](StatusItem& item) { open(item); },
                                  .close =
                                      [this] {
                                          calls.push_back("close");
                                          panel->orderOut();
                                      },
                                  .preferences = prefs});
        ASSERT_TRUE(icon);
        icon->setPanel(panel);
        MenuBarIcon::log() = [this](const std::string& line) { logged.push_back(line); };
        auto outsidePress = [this](const platform::Event&) {
            if (panel->isVisible() && !icon->pointerOverIcon()) {
                calls.push_back("outside close");
                panel->orderOut();
                icon->panelDidClose();
            }
        };
        using platform::EventType;
        const auto mask = platform::eventMaskBit(EventType::leftMouseDown);
        outside = platform::addLocalMonitor(
            mask, [outsidePress](const platform::Event& e) -> std::optional<platform::Event> {
                outsidePress(e);
                return e;
            });
        outsideGlobal = platform::addGlobalMonitor(mask, outsidePress);
    }
    void open(StatusItem& item) {
        calls.push_back("open");
        auto button = item.buttonWindowFrame();
        ASSERT_TRUE(button);
        panel->setFrameTopLeft({button->midX() - 100, button->minY()});
        panel->makeKeyAndOrderFront();
    }
    ViewStatusItem& item() { return static_cast<ViewStatusItem&>(icon->item()); }
    Point iconCentre() {
        auto f = *icon->item().buttonWindowFrame();
        return {f.midX(), f.midY()};
    }
    Point panelCentre() const { return {panel->frame().midX(), panel->frame().midY()}; }
    void run() { RunLoop::main().runUntilIdle(); }
    void press(Point p) {
        desktop->mouseDown(p);
        run();
    }
    void release(Point p) {
        desktop->mouseUp(p);
        run();
    }
    void click(Point p) {
        press(p);
        release(p);
    }

    int versionBefore = 15;
    platform::testing_support::TemporaryFolder tmp;
    platform::Defaults prefs = platform::Defaults::standard();
    std::shared_ptr<SimDesktop> desktop;
    pid_t other = 0;
    std::shared_ptr<MenuBarPanelWindow> panel;
    std::shared_ptr<MenuBarIcon> icon;
    std::unique_ptr<platform::EventMonitor> outside, outsideGlobal;
    std::vector<std::string> calls, logged;
};

TEST_F(MenuBarDesktopTest, TheIconSitsInTheMenuBarWithTheMarkAndItsLabel) {
    make(false);
    auto frame = icon->item().buttonWindowFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (Rect{800 - 10 - 24, 576, 24, 24}));
    auto* window = item().button().buttonWindow();
    EXPECT_NE(window->host().accessibilityDump().find("\"Orrinvel Kesta\""), std::string::npos);
    EXPECT_TRUE(item().button().removalAllowed());
    // The mark is drawn in the bar's ink: the middle of the button is inked, its corner not.
    auto surface = window->render(2);
    using view::testing_support::pixelAt;
    int inked = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) inked += pixelAt(surface.get(), x, y).a > 128;
    EXPECT_GT(inked, 100);
    EXPECT_EQ(pixelAt(surface.get(), 1, 1).a, 0);
}

TEST_P(MenuBarDesktopTest, AClickOnTheIconOpensThePanelUnderItAndTheNextClosesIt) {
    const bool sessions = GetParam();
    make(sessions);
    EXPECT_EQ(icon->clicks().usesSessions(), sessions);
    click(iconCentre());
    EXPECT_EQ(calls, std::vector<std::string>{"open"});
    EXPECT_TRUE(icon->clicks().isOpen());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frame().maxY(), 576);  // hangs from the bar under the button
    EXPECT_TRUE(item().button().isHighlighted() || item().button().isInSession());
    EXPECT_TRUE(panel->isKey());
    EXPECT_FALSE(view::Application::shared().isActive()) << "the panel does not activate the app";

    calls.clear();
    click(iconCentre());
    EXPECT_FALSE(icon->clicks().isOpen());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(item().button().isHighlighted());
    EXPECT_FALSE(item().button().isInSession());
    // Without sessions the owner's outside-click monitor leaves presses on the icon to
    // the button; with sessions the press ends the session, which closes the panel.
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
}

TEST_P(MenuBarDesktopTest, APanelClosedByAPressIsReopenedOnlyAfterTheGuard) {
    const bool sessions = GetParam();
    struct Case {
        double after;
        bool reopens;
    };
    for (const auto& c : {Case{0.39, false}, Case{0.41, true}}) {
        SCOPED_TRACE(c.after);
        make(sessions);
        click(iconCentre());
        ASSERT_TRUE(icon->clicks().isOpen());
        // A press outside closes the panel while the button is down.
        press({200, 200});
        ASSERT_FALSE(icon->clicks().isOpen());
        const double closedAt = platform::uptime();
        EXPECT_EQ(icon->clicks().rules().closedByClickAt, closedAt);
        release({200, 200});
        platform::VirtualClock::advanceBy(c.after);
        calls.clear();
        click(iconCentre());
        EXPECT_EQ(icon->clicks().isOpen(), c.reopens);
        EXPECT_EQ(panel->isVisible(), c.reopens);
        EXPECT_EQ(calls, c.reopens ? std::vector<std::string>{"open"} : std::vector<std::string>{});
    }
}

TEST_F(MenuBarDesktopTest, ACloseWithoutAPressedButtonNeverBlocksAReopen) {
    make(false);
    click(iconCentre());
    icon->clicks().closePanel();  // Escape: no button is down
    EXPECT_EQ(icon->clicks().rules().closedByClickAt, std::nullopt);
    click(iconCentre());
    EXPECT_TRUE(icon->clicks().isOpen());
}

TEST_F(MenuBarDesktopTest, ARightClickTogglesThePanelAsALeftOneDoes) {
    make(false);
    auto p = iconCentre();
    desktop->rightMouseDown(p);
    desktop->rightMouseUp(p);
    run();
    EXPECT_TRUE(icon->clicks().isOpen());
    desktop->rightMouseDown(p);
    desktop->rightMouseUp(p);
    run();
    EXPECT_FALSE(icon->clicks().isOpen());
}

TEST_F(MenuBarDesktopTest, SessionsKeepThePanelForAPressInsideItAndCloseOnOneElsewhere) {
    make(true);
    press(iconCentre());
    EXPECT_TRUE(icon->clicks().isOpen()) << "a session begins on the press";
    EXPECT_EQ(logged.back(), "session began, open false, just closed false");
    release(iconCentre());
    EXPECT_TRUE(icon->clicks().isOpen());

    press(panelCentre());
    EXPECT_EQ(logged.back(), "session ended, open true, in panel true, mouse down true");
    EXPECT_TRUE(icon->clicks().isOpen());
    release(panelCentre());
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "chosen"}));

    // The panel stays without a session; a press on the icon begins one, which closes it.
    logged.clear();
    press(iconCentre());
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "session began, open true, just closed false",
                          "session ended, open true, in panel false, mouse down true"}));
    EXPECT_FALSE(icon->clicks().isOpen());
    EXPECT_FALSE(panel->isVisible());
    release(iconCentre());

    platform::VirtualClock::advanceBy(0.5);
    click(iconCentre());
    ASSERT_TRUE(icon->clicks().isOpen());
    press({600, 100});  // on the desktop, outside this program
    EXPECT_FALSE(icon->clicks().isOpen());
    EXPECT_FALSE(item().button().isInSession());
}

TEST_P(MenuBarDesktopTest, AnOpenThatFailsLogsAndLeavesThePanelClosed) {
    const bool sessions = GetParam();
    useSessions(sessions);
    auto item = ViewStatusItem::make();
    std::vector<std::string> lines;
    auto clicks = MenuBarItemClicks::makeItemClicks(
        item,
        {.open = [] { return false; }, .close = [] {}, .pointerIsInPanel = [] { return false; }},
        nullptr);
    clicks->log = [&](const std::string& line) { lines.push_back(line); };
    auto f = *item->buttonWindowFrame();
    click({f.midX(), f.midY()});
    EXPECT_FALSE(clicks->isOpen());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "the panel didn't open"), lines.end());
    EXPECT_FALSE(item->button().isInSession()) << "the session is cancelled";
    EXPECT_FALSE(item->button().isHighlighted());
}

TEST_P(MenuBarDesktopTest, AReleaseAfterAPressOnTheIconChoosesInThePanel) {
    make(GetParam());
    // With sessions the press opens the panel; without, the panel is open from a click.
    if (!GetParam()) click(iconCentre());
    press(iconCentre());
    ASSERT_TRUE(panel->isVisible());
    // The pointer moves into the panel and the button comes up over its button.
    desktop->mouseDrag(panelCentre());
    release(panelCentre());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "chosen"), 1);
    EXPECT_FALSE(panel->pressGuard().pressed);
    // A press in the panel then is a single click, delivered unchanged.
    calls.clear();
    click(panelCentre());
    EXPECT_EQ(calls, std::vector<std::string>{"chosen"});
}

TEST_F(MenuBarDesktopTest, ThePanelWindowIsAKeyablePopUpPanelOnEverySpace) {
    make(false);
    EXPECT_EQ(panel->level(), 101);
    EXPECT_EQ(panel->collectionBehavior(), view::CollectionBehavior::canJoinAllSpaces |
                                               view::CollectionBehavior::ignoresCycle |
                                               view::CollectionBehavior::fullScreenAuxiliary);
    EXPECT_EQ(panel->styleMask(), view::StyleMask::nonactivatingPanel);
    EXPECT_EQ(panel->settings().contentRect, (Rect{0, 0, 200, 120}));
    EXPECT_TRUE(panel->settings().showsToolTipsWhenInactive);
    EXPECT_FALSE(panel->settings().hidesOnDeactivate);
    EXPECT_TRUE(panel->hasActiveAppearance());
    EXPECT_TRUE(panel->hasActiveAppearanceIgnoringKeyFocus());
    click(iconCentre());
    // Above the other application's window, which sits where the panel is.
    EXPECT_EQ(desktop->windowOrder().front(), panel->windowNumber());
    EXPECT_TRUE(panel->isKey());
    click(iconCentre());
    panel->setTakesKey(false);
    EXPECT_FALSE(panel->canBecomeKeyWindow());
    click(iconCentre());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isKey());
    // Another application coming to the front leaves the panel up.
    desktop->activate(other);
    run();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(MenuBarDesktopTest, PointerTestsUseTheButtonAndThePanelLessItsMargin) {
    make(false);
    auto button = *icon->item().buttonWindowFrame();
    struct Case {
        Point at;
        bool over;
    };
    const Case onButton[] = {
        {{button.minX(), button.minY()}, true},
        {{button.maxX(), button.maxY() + 1}, true},
        {{button.midX(), button.maxY() + 1.5}, false},
        {{button.minX() - 0.5, button.midY()}, false},
    };
    for (const auto& c : onButton) {
        SCOPED_TRACE(::testing::Message() << c.at);
        desktop->mouseMove(c.at);
        run();
        EXPECT_EQ(icon->pointerOverButton(), c.over);
    }
    click(iconCentre());
    icon->setPanelRoom({.top = 10, .left = 20, .bottom = 30, .right = 40});
    Rect f = panel->frame();
    const Case inPanel[] = {
        {{f.minX() + 20, f.minY() + 30}, true},   {{f.maxX() - 40, f.midY()}, false},
        {{f.midX(), f.maxY() - 10}, false},       {{f.minX() + 10, f.midY()}, false},
        {{f.minX() + 50, f.maxY() - 10.5}, true},
    };
    for (const auto& c : inPanel) {
        SCOPED_TRACE(::testing::Message() << c.at);
        desktop->mouseMove(c.at);
        run();
        EXPECT_EQ(icon->pointerInPanel(), c.over);
    }
    panel->orderOut();
    EXPECT_FALSE(icon->pointerInPanel()) << "a hidden panel holds no pointer";
}

TEST_F(MenuBarDesktopTest, TakingTheIconOutOfTheBarIsStoredAndTheKeyBringsItBack) {
    make(false);
    // A command-drag released on the bar keeps it; one released below the bar takes it out.
    const auto command = platform::EventModifierFlags::command;
    desktop->mouseDown(iconCentre(), command);
    desktop->mouseUp({iconCentre().x - 30, 590}, command);
    run();
    EXPECT_TRUE(icon->item().isVisible());
    desktop->mouseDown(iconCentre(), command);
    desktop->mouseDrag({700, 400}, command);
    desktop->mouseUp({700, 400}, command);
    run();
    EXPECT_FALSE(icon->item().isVisible());
    EXPECT_EQ(prefs.boolValue(MenuBarIcon::showsIconKey), false);

    MenuBarIcon::setShowsIcon(true, prefs);
    run();
    EXPECT_TRUE(icon->item().isVisible());
    EXPECT_TRUE(icon->item().buttonWindowFrame());

    click(iconCentre());
    ASSERT_TRUE(panel->isVisible());
    calls.clear();
    MenuBarIcon::setShowsIcon(false, prefs);
    run();
    EXPECT_EQ(calls, std::vector<std::string>{"close"}) << "the panel closes before the icon goes";
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(icon->item().isVisible());
}

TEST_F(MenuBarDesktopTest, HidingTheIconFromThePanelAsksTheApplicationFirst) {
    make(false);
    auto& app = view::Application::shared();
    struct Case {
        int answer;
        bool hidden;
    };
    for (const auto& c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.answer);
        click(iconCentre());
        ASSERT_TRUE(panel->isVisible());
        app.scriptAlertAnswers({c.answer});
        icon->confirmHideIcon("Orrinvel Kesta");
        run();
        EXPECT_FALSE(panel->isVisible()) << "the panel closes before the question";
        EXPECT_EQ(app.shownAlerts().back().messageText, "Hide the menu bar icon?");
        EXPECT_EQ(app.shownAlerts().back().buttons,
                  (std::vector<std::string>{"Hide Icon", "Cancel"}));
        EXPECT_EQ(icon->item().isVisible(), !c.hidden);
        EXPECT_EQ(prefs.boolValue(MenuBarIcon::showsIconKey),
                  c.hidden ? std::optional(false) : std::nullopt);
    }
}

TEST_F(MenuBarDesktopTest, SwitchingClicksOffLeavesTheButtonDarkAndDeaf) {
    make(false);
    click(iconCentre());
    icon->clicks().setTakesClicks(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(item().button().highlightsBy(), 0u);
    press(iconCentre());
    auto surface = item().button().buttonWindow()->render(1);
    EXPECT_EQ(view::testing_support::pixelAt(surface.get(), 1, 12).a, 0)
        << "a press does not light it";
    release(iconCentre());
    EXPECT_FALSE(icon->clicks().isOpen());
    icon->clicks().setTakesClicks(true);
    EXPECT_EQ(item().button().highlightsBy(), view::StatusItem::defaultHighlightsBy);
    click(iconCentre());
    EXPECT_TRUE(icon->clicks().isOpen());
}

TEST_F(MenuBarDesktopTest, TheDesktopPictureShowsTheLitIconAndThePanel) {
    make(false);
    panel->setContent(view::ColorFill(view::ColorValue(view::Color::rgb255(30, 140, 90))));
    click(iconCentre());
    view::CairoSurface desk(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1600, 1200));
    view::CairoContext cr(cairo_create(desk.get()));
    cairo_scale(cr.get(), 2, 2);
    cairo_set_source_rgb(cr.get(), 0.85, 0.87, 0.9);
    cairo_paint(cr.get());
    view::Application::shared().compositeWindows(cr.get(), {0, 0, 800, 600}, 2);
    if (const char* dir = std::getenv("KESTA_TEST_PNG_DIR"))
        cairo_surface_write_to_png(desk.get(),
                                   (std::string(dir) + "/menu-bar-icon-panel.png").c_str());
    auto px = view::testing_support::pixelAt(desk.get(), int(panelCentre().x * 2),
                                             int((600 - panelCentre().y) * 2));
    EXPECT_EQ(px.g, 140);
}

INSTANTIATE_TEST_SUITE_P(BothSystems, MenuBarDesktopTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "sessions" : "buttonAction"; });

}  // namespace
}  // namespace orrinvel
