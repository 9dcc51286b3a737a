// Windows, panels, the status item and the application on the simulated desktop,
// driven through its pointer and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/material.h"
#include "view/state.h"
#include "view/test_support.h"
#include "view/windows/application.h"
#include "view/windows/status_item.h"
#include "view/windows/window.h"

namespace view {
namespace {

using platform::sim::SimDesktop;

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        // 800 × 600 with a 24-point menu bar.
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
        other = desktop->launch({.bundleIdentifier = "com.example.other", .localizedName = "Other"});
        desktop->activate(other);
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    // A right click handed to this program (bottom-left global coordinates).
    void rightClick(Point p) {
        for (auto type : {platform::EventType::rightMouseDown, platform::EventType::rightMouseUp})
            Application::shared().handleEvent({.type = type, .location = p, .tapLocation = {p.x, 600 - p.y}});
        run();
    }
    // Bottom-left global to the desktop's pointer (also bottom-left).
    void click(Point p) {
        desktop->mouseDown(p);
        desktop->mouseUp(p);
        run();
    }

    std::shared_ptr<SimDesktop> desktop;
    pid_t other = 0;
};

View recorder(std::vector<std::string>& log, bool& focused) {
    return withInput(ColorFill(ColorValue(Color::rgb255(200, 0, 0))),
                     {.keyDown = [&log](const KeyPress& k) {
                          if (k.keyCode != KeyCode::returnKey) return false;
                          log.push_back("return");
                          return true;
                      },
                      .textInput = [&log](const std::string& t) {
                          log.push_back(t);
                          return true;
                      },
                      .focus = Binding<bool>::of(focused)});
}

TEST_F(WindowTest, NonActivatingPanelTakesKeysAndLeavesTheAppInactive) {
    std::vector<std::string> log;
    bool focused = false;
    Window panel({.frame = {500, 300, 200, 200}, .styleMask = StyleMask::borderless | StyleMask::nonactivatingPanel, .isPanel = true});
    panel.setContent(recorder(log, focused));
    panel.orderFront();
    click({600, 400});
    EXPECT_TRUE(panel.isKey());
    EXPECT_TRUE(focused);
    EXPECT_FALSE(Application::shared().isActive());
    EXPECT_EQ(desktop->frontPid(), other);
    desktop->pressKey(4, 0, "h");
    desktop->pressKey(KeyCode::returnKey, 0, "\r");
    run();
    EXPECT_EQ(log, (std::vector<std::string>{"h", "return"}));
    EXPECT_FALSE(Application::shared().isActive());
    // Activating another application takes the keys away from the panel.
    desktop->activate(other);
    desktop->pressKey(4, 0, "i");
    run();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(WindowTest, ClickingAnOrdinaryWindowActivatesTheApp) {
    int became = 0;
    Application::shared().delegate.didBecomeActive = [&] { ++became; };
    Window w({.frame = {100, 100, 300, 200}, .title = "Settings"});
    w.orderFront();
    click({200, 150});
    EXPECT_TRUE(w.isKey());
    EXPECT_TRUE(w.isMain());
    EXPECT_TRUE(Application::shared().isActive());
    EXPECT_EQ(became, 1);
}

TEST_F(WindowTest, PointerHoverPressAndTapReachViewsThroughTheDesktop) {
    std::vector<std::string> log;
    Window w({.frame = {100, 100, 100, 50}, .styleMask = StyleMask::borderless});
    // Two halves; the left one records its hover and press.
    w.setContent(HStack({.spacing = 0},
                        withInput(ColorFill(ColorValue(Color::black())),
                                  {.hover = [&](bool in) { log.push_back(in ? "enter" : "leave"); },
                                   .press = [&](bool p) { log.push_back(p ? "down" : "up"); },
                                   .tap = [&] { log.push_back("tap"); }}),
                        ColorFill(ColorValue(Color::white()))));
    w.orderFront();
    // Below the top 28 points, which the desktop treats as a title bar.
    desktop->mouseMove({120, 110});
    desktop->mouseMove({125, 110});
    desktop->mouseDown({125, 110});
    desktop->mouseDrag({175, 110});  // onto the right half
    desktop->mouseUp({175, 110});
    desktop->mouseMove({400, 400});  // off the window
    run();
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "leave", "up"}));
    log.clear();
    desktop->mouseMove({120, 110});
    click({120, 110});
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "up", "tap"}));
}

// The desktop's wheel and trackpad reach the scroll view under the pointer in the
// window under it, and only there.
TEST_F(WindowTest, ScrollingReachesTheScrollViewUnderThePointer) {
    auto list = [] {
        std::vector<View> rows;
        for (int i = 0; i < 30; ++i) rows.push_back(ColorFill(ColorValue(Color::black())).frame(200, 20).id("r" + std::to_string(i)));
        return ScrollView({}, VStack({.spacing = 0}, std::move(rows)));
    };
    struct Case {
        const char* name;
        Point pointer;  // bottom-left global
        std::function<void(SimDesktop&)> scroll;
        double offset;
    };
    const std::vector<Case> cases = {
        {"four notches of a wheel", {150, 300}, [](SimDesktop& d) { d.scrollWheel(-4); }, 40},
        {"a swipe without momentum", {150, 300}, [](SimDesktop& d) { d.trackpadScroll({-15, -25}, SimDesktop::Momentum::no); }, 40},
        {"the momentum carries on after the fingers",
         {150, 300},
         [](SimDesktop& d) { d.trackpadScroll({-15, -25}); },
         -1},
        {"a wheel far down stops at the end", {150, 300}, [](SimDesktop& d) { d.scrollWheel(-1000); }, 600 - 200},
        {"a wheel outside the window", {500, 300}, [](SimDesktop& d) { d.scrollWheel(-4); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w({.frame = {100, 200, 200, 200}, .styleMask = StyleMask::borderless});
        w.setContent(list());
        w.orderFront();
        desktop->mouseMove(c.pointer);
        c.scroll(*desktop);
        run();
        const Element* first = w.host().find("r0");
        ASSERT_NE(first, nullptr);
        if (c.offset >= 0) EXPECT_NEAR(-first->frame.minY(), c.offset, 0.01);
        else EXPECT_GT(-first->frame.minY(), 40 + 25);  // more than the fingers moved it
    }
}

// Glass and the platform's materials blur what the desktop shows under the window.
TEST_F(WindowTest, TheDesktopPictureBlursWhatLiesUnderAWindowsGlass) {
    Window panel({.frame = {100, 300, 200, 100},
                  .styleMask = StyleMask::borderless | StyleMask::nonactivatingPanel,
                  .isPanel = true});
    // Glass over the left half of the panel, nothing over the right.
    panel.setContent(HStack({.spacing = 0}, MaterialFill(Shape::rectangle(), Materials::glass("regular")),
                            ColorFill(ColorValue(Color::clear()))));
    panel.orderFront();
    // Sharp black and white stripes, like another window's title text.
    CairoSurface desk(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600));
    CairoContext cr(cairo_create(desk.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    for (int x = 0; x < 800; x += 4) cairo_rectangle(cr.get(), x, 0, 2, 600);
    cairo_fill(cr.get());
    Application::shared().compositeWindows(cr.get(), {0, 0, 800, 600}, 1);
    if (const char* dir = std::getenv("KESTA_TEST_PNG_DIR"))
        cairo_surface_write_to_png(desk.get(), (std::string(dir) + "/desktop-glass.png").c_str());
    using testing_support::pixelAt;
    auto contrast = [&](int x0, int x1, int y) {
        double sum = 0;
        for (int x = x0; x < x1; ++x) sum += std::abs(pixelAt(desk.get(), x + 1, y).g - pixelAt(desk.get(), x, y).g);
        return sum / (x1 - x0);
    };
    const int y = 600 - 350;  // the panel's middle row, top-left
    EXPECT_LT(contrast(130, 170, y), 10) << "the stripes show sharp through the glass";
    EXPECT_GT(contrast(230, 270, y), 100);  // no material there: the desktop as it is
    EXPECT_GT(contrast(500, 540, y), 100);  // beside the window
}

TEST_F(WindowTest, HostedContentSizesTheWindowFromItsFittingSize) {
    struct Case {
        std::uint32_t style;
        Size content;
        Size expected;
    };
    for (const Case& c : {Case{StyleMask::borderless, {200, 100}, {200, 100}},
                          Case{StyleMask::titled, {200, 100}, {200, 100 + kTitleBarHeight}},
                          Case{StyleMask::titled | StyleMask::fullSizeContentView, {200, 100}, {200, 100}}}) {
        Window w({.frame = {100, 400, 10, 10}, .styleMask = c.style});
        w.setSizesToFitContent(true);
        w.setContent(ColorFill(ColorValue(Color::black())).frame(c.content.width, c.content.height));
        EXPECT_EQ(w.frame().size, c.expected);
        EXPECT_EQ(w.frame().maxY(), 410);  // the top edge stays
    }
    // Without fitting the content is laid out in the window.
    Window fixed({.frame = {0, 0, 300, 300}, .styleMask = StyleMask::borderless});
    fixed.setContent(ColorFill(ColorValue(Color::black())).frame({.minWidth = 10, .maxWidth = infinity}).id("c"));
    EXPECT_EQ(fixed.frame().size, (Size{300, 300}));
    EXPECT_EQ(testing_support::frameOf(fixed.host(), "c").width(), 300);
}

TEST_F(WindowTest, AnimatedFrameAndAlphaStepOnTheDisplayLinkThenComplete) {
    Window w({.frame = {0, 0, 100, 100}, .styleMask = StyleMask::borderless});
    w.orderFront();
    int done = 0;
    const double start = platform::mediaTime();
    w.setFrame({200, 0, 100, 100}, Animation::easeInOut(0.5), [&] { ++done; });
    w.setAlpha(0, Animation::linear(0.25));
    EXPECT_EQ(w.frame().minX(), 0);
    for (int i = 0; i < 9; ++i) platform::RunLoop::main().advance(1.0 / 60);
    double t = platform::mediaTime() - start;
    EXPECT_NEAR(w.frame().minX(), 200 * cubicBezier(0.42, 0, 0.58, 1, t / 0.5), 1e-6);
    EXPECT_NEAR(w.alpha(), 1 - t / 0.25, 1e-6);
    // The desktop sees the window where it is shown.
    EXPECT_NEAR(desktop->window(w.windowNumber())->bounds.minX(), w.frame().minX(), 1e-9);
    EXPECT_EQ(done, 0);
    for (int i = 0; i < 40; ++i) platform::RunLoop::main().advance(1.0 / 60);
    EXPECT_EQ(w.frame().minX(), 200);
    EXPECT_EQ(w.alpha(), 0);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(w.isAnimating());
}

TEST_F(WindowTest, MinimumSizeAndFrameAutosave) {
    {
        Window w({.frame = {10, 10, 300, 300}});
        w.setMinSize({200, 150});
        w.setFrame({10, 10, 100, 100});
        EXPECT_EQ(w.frame().size, (Size{200, 150}));
        w.setFrameAutosaveName("Main");
        w.setFrame({50, 60, 400, 300});
    }
    Window again({.frame = {0, 0, 100, 100}});
    again.setFrameAutosaveName("Main");
    EXPECT_EQ(again.frame(), (Rect{50, 60, 400, 300}));
}

TEST_F(WindowTest, TerminateAsksTheDelegate) {
    auto& app = Application::shared();
    std::vector<std::string> log;
    bool allow = false;
    app.delegate.shouldTerminate = [&] {
        log.push_back("should");
        return allow;
    };
    app.delegate.willTerminate = [&] { log.push_back("will"); };
    EXPECT_FALSE(app.terminate());
    EXPECT_FALSE(app.isTerminated());
    allow = true;
    EXPECT_TRUE(app.terminate());
    EXPECT_TRUE(app.terminate());  // once only
    EXPECT_EQ(log, (std::vector<std::string>{"should", "should", "will"}));
}

TEST_F(WindowTest, MainMenuKeyEquivalentsAndTheResponderChain) {
    auto& app = Application::shared();
    std::vector<std::string> log;
    app.mainMenu.items = {
        {.title = "Kesta",
         .submenu = {{.title = "Quit", .keyEquivalent = "q", .keyModifiers = platform::EventModifierFlags::command,
                      .action = [&] { log.push_back("quit"); }}}},
        {.title = "Edit",
         .submenu = {{.title = "Undo", .keyEquivalent = "z", .keyModifiers = platform::EventModifierFlags::command,
                      .enabled = false, .action = [&] { log.push_back("undo"); }},
                     MenuItem::divider(),
                     {.title = "Select All", .keyEquivalent = "a", .keyModifiers = platform::EventModifierFlags::command,
                      .action = [&] { log.push_back("select all"); }}}},
    };
    Window w({.frame = {100, 100, 100, 100}, .styleMask = StyleMask::borderless});
    bool focused = false;
    std::vector<std::string> typed;
    w.setContent(recorder(typed, focused));
    w.orderFront();
    click({150, 150});
    desktop->pressKey(KeyCode::a, platform::EventModifierFlags::command, "a");
    desktop->pressKey(KeyCode::z, platform::EventModifierFlags::command, "z");  // disabled: nothing
    desktop->pressKey(12, platform::EventModifierFlags::command, "q");
    desktop->pressKey(KeyCode::a, 0, "a");  // plain: the focused view types it
    run();
    EXPECT_EQ(log, (std::vector<std::string>{"select all", "quit"}));
    EXPECT_EQ(typed, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(app.mainMenu.perform({"Kesta", "Quit"}));
    EXPECT_FALSE(app.mainMenu.perform({"Edit", "Undo"}));
    EXPECT_EQ(app.mainMenu.dump(),
              "Kesta\n  Quit  ⌘q\nEdit\n  Undo  ⌘z (disabled)\n  ---\n  Select All  ⌘a\n");
}

TEST_F(WindowTest, ScriptedAlertsAndOpenPanels) {
    auto& app = Application::shared();
    Alert alert{.messageText = "Reset layouts?", .buttons = {"Reset", "Cancel"}};
    EXPECT_EQ(app.runAlert(alert), 0);  // unscripted: the default button
    app.scriptAlertAnswers({1, 7});
    EXPECT_EQ(app.runAlert(alert), 1);
    EXPECT_EQ(app.runAlert(alert), 0);  // no such button: the default
    EXPECT_EQ(app.shownAlerts().size(), 3u);
    EXPECT_EQ(app.runOpenPanel({}), std::nullopt);
    app.scriptOpenPanelAnswers({std::vector<std::string>{"/tmp/a.json"}});
    EXPECT_EQ(app.runOpenPanel({}), (std::vector<std::string>{"/tmp/a.json"}));
}

TEST_F(WindowTest, StatusItemSitsInTheMenuBarAndTakesBothButtons) {
    std::vector<std::string> log;
    StatusItem item;
    item.setImage("rectangle.split.2x2");
    item.setAccessibilityLabel("Orrinvel Kesta");
    item.onLeftMouseUp = [&] { log.push_back("left"); };
    item.onRightMouseUp = [&] { log.push_back("right"); };
    ASSERT_TRUE(item.buttonWindowFrame());
    EXPECT_EQ(*item.buttonWindowFrame(), (Rect{800 - 10 - 24, 576, 24, 24}));  // square: the bar's height
    EXPECT_NE(item.buttonWindow()->host().accessibilityDump().find("\"Orrinvel Kesta\""), std::string::npos);
    StatusItem second(StatusItem::squareLength);
    EXPECT_EQ(second.buttonWindowFrame()->maxX(), 800 - 10 - 24 - 4);  // to the left of the first
    click({778, 588});
    rightClick({778, 588});
    EXPECT_EQ(log, (std::vector<std::string>{"left", "right"}));
    EXPECT_FALSE(Application::shared().isActive());  // clicking it does not activate
    // The user removes it; the autosave name remembers.
    item.setAutosaveName("main");
    item.userSetVisible(false);
    EXPECT_FALSE(item.buttonWindowFrame());
    EXPECT_EQ(second.buttonWindowFrame()->maxX(), 800 - 10);  // the other moves up
    StatusItem later;
    later.setAutosaveName("main");
    EXPECT_FALSE(later.isVisible());
}

TEST_F(WindowTest, DesktopPictureShowsThePanelUnderTheStatusItem) {
    StatusItem item;
    item.setImage("rectangle.split.2x2");
    item.setHighlighted(true);
    Rect button = *item.buttonWindowFrame();
    Window panel({.frame = {800 - 8 - 200, button.minY() - 4 - 150, 200, 150},
                  .styleMask = StyleMask::borderless | StyleMask::nonactivatingPanel,
                  .isPanel = true});
    panel.setContent(ColorFill(ColorValue(Color::rgb255(0, 160, 0))));
    panel.setLevel(platform::windowLevelForKey(platform::WindowLevelKey::popUpMenu));
    panel.orderFront();
    // A plain desktop to composite on.
    CairoSurface desk(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600));
    CairoContext cr(cairo_create(desk.get()));
    cairo_set_source_rgb(cr.get(), 0.2, 0.3, 0.6);
    cairo_paint(cr.get());
    Application::shared().compositeWindows(cr.get(), {0, 0, 800, 600}, 1);
    if (const char* dir = std::getenv("KESTA_TEST_PNG_DIR"))
        cairo_surface_write_to_png(desk.get(), (std::string(dir) + "/desktop-panel.png").c_str());
    using testing_support::pixelAt;
    // Inside the panel, at its corners (top-left coordinates): green; just
    // outside them: the desktop.
    const int top = 600 - static_cast<int>(panel.frame().maxY());
    const int left = static_cast<int>(panel.frame().minX());
    EXPECT_EQ(top, 28);
    for (auto [x, y] : {std::pair{left, top}, std::pair{left + 199, top + 149}}) {
        auto in = pixelAt(desk.get(), x, y);
        EXPECT_EQ(in.g, 160) << x << "," << y;
        EXPECT_EQ(in.r, 0);
    }
    for (auto [x, y] : {std::pair{left - 1, top}, std::pair{left, top - 1}, std::pair{left + 200, top + 149}})
        EXPECT_EQ(pixelAt(desk.get(), x, y).b, 153) << x << "," << y;
    // The symbol draws dark ink in the middle of the button.
    bool ink = false;
    for (int x = static_cast<int>(button.minX()); x < static_cast<int>(button.maxX()); ++x)
        ink = ink || pixelAt(desk.get(), x, 12).b < 60;
    EXPECT_TRUE(ink);
    // The highlighted button's corner: the highlight darkens the desktop.
    auto hl = pixelAt(desk.get(), static_cast<int>(button.minX()) + 3, 3);
    EXPECT_LT(hl.b, 153);
    EXPECT_GT(hl.b, 100);
    auto bar = pixelAt(desk.get(), static_cast<int>(button.minX()) - 20, 3);
    EXPECT_EQ(bar.b, 153);
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST_F(WindowTest, ContextMenuOpensAtThePointerAndRunsTheChosenItem) {
    std::vector<std::string> log;
    Menu menu{.items = {MenuItem::header("Layout"),
                        {.title = "Halves", .checked = true, .action = [&] { log.push_back("halves"); }},
                        {.title = "Thirds", .action = [&] { log.push_back("thirds"); }},
                        MenuItem::divider(),
                        {.title = "Forget", .enabled = false, .action = [&] { log.push_back("forget"); }}}};
    Window w({.frame = {100, 100, 200, 200}, .styleMask = StyleMask::borderless});
    w.setContent(contextMenu(ColorFill(ColorValue(Color::white())), menu));
    w.orderFront();
    desktop->mouseMove({150, 150});
    rightClick({150, 150});
    auto& app = Application::shared();
    ASSERT_NE(app.menuWindow(), nullptr);
    Rect mf = app.menuWindow()->frame();
    EXPECT_EQ(mf.minX(), 150);
    EXPECT_EQ(mf.maxY(), 150);  // hangs from the pointer
    std::string ax = app.menuWindow()->host().accessibilityDump();
    EXPECT_NE(ax.find("\"Halves\" traits=[selected]"), std::string::npos) << ax;
    // Click the disabled row: nothing, the menu stays; then "Thirds".
    auto clickRow = [&](const std::string& id) {
        const Element* row = app.menuWindow()->host().find(id);
        ASSERT_NE(row, nullptr);
        Rect f = row->frame;
        Point p{mf.minX() + f.midX(), mf.maxY() - f.midY()};
        desktop->mouseMove(p);
        click(p);
    };
    clickRow("item:4");
    EXPECT_TRUE(log.empty());
    ASSERT_NE(app.menuWindow(), nullptr);
    clickRow("item:2");
    EXPECT_EQ(log, (std::vector<std::string>{"thirds"}));
    EXPECT_EQ(app.menuWindow(), nullptr);
    // A click elsewhere closes a menu without choosing.
    app.popUpMenu(menu, Point{400, 400});
    click({700, 100});
    EXPECT_EQ(app.menuWindow(), nullptr);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(WindowTest, TooltipShowsAfterTheRestAndGoesWithThePointer) {
    Window w({.frame = {100, 100, 200, 200}, .styleMask = StyleMask::borderless});
    w.setContent(help(ColorFill(ColorValue(Color::white())), "Snap to the left half"));
    w.orderFront();
    auto& app = Application::shared();
    desktop->mouseMove({150, 150});
    run();
    platform::RunLoop::main().advance(0.4);
    EXPECT_EQ(app.tooltip(), std::nullopt);
    platform::RunLoop::main().advance(0.2);
    EXPECT_EQ(app.tooltip(), "Snap to the left half");
    ASSERT_NE(app.tooltipWindow(), nullptr);
    EXPECT_TRUE(app.tooltipWindow()->isVisible());
    desktop->mouseMove({600, 500});
    run();
    EXPECT_EQ(app.tooltip(), std::nullopt);
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST_F(WindowTest, AChangedWindowPresentsAFrameWholeOnlyWhileItIsOpen) {
    Window w({.frame = {100, 400, 50, 40}, .styleMask = StyleMask::borderless});
    w.setContent(ColorFill(ColorValue(Color::rgb255(0, 160, 0))));  // not open yet: nowhere to present
    w.orderFront();
    const platform::WindowID number = w.windowNumber();
    const int opened = desktop->presentedFrames(number).count;

    w.setContent(ColorFill(ColorValue(Color::rgb255(160, 0, 0))));
    auto presented = desktop->presentedFrames(number);
    EXPECT_EQ(presented.count, opened + 1);
    EXPECT_EQ(presented.lastDamage, (std::vector<Rect>{{0, 0, 50, 40}}));

    w.orderOut();
    w.setContent(ColorFill(ColorValue(Color::rgb255(0, 0, 160))));
    EXPECT_EQ(desktop->presentedFrames(number), SimDesktop::PresentedFrames{});
}

TEST_F(WindowTest, ADesktopThatKeepsPixelsIsToldOnlyWhatEachFrameChanged) {
    desktop->setKeepsOwnWindowPixels(2);
    // A white window with a 20 × 10 swatch at its top-left corner.
    auto content = [](Color background, Color swatch) {
        return ZStack(Alignment::topLeading(), ColorFill(ColorValue(background)),
                      ColorFill(ColorValue(swatch)).frame(20, 10));
    };
    const Color white = Color::rgb255(255, 255, 255), red = Color::rgb255(200, 0, 0);
    Window w({.frame = {100, 400, 200, 100}, .styleMask = StyleMask::borderless});
    w.setContent(content(white, red));
    w.orderFront();
    const platform::WindowID number = w.windowNumber();
    w.setContent(content(white, Color::rgb255(0, 0, 200)));  // a frame after the first
    enum class Want { none, swatch, whole };
    struct Case {
        const char* what;
        Color background, swatch;
        Want want;
    };
    const Case cases[] = {
        {"the swatch changes", white, red, Want::swatch},
        {"nothing changes", white, red, Want::none},
        {"the background changes", Color::rgb255(0, 120, 0), red, Want::whole},
        {"back to the swatch alone", Color::rgb255(0, 120, 0), white, Want::swatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = desktop->presentedFrames(number).count;
        w.setContent(content(c.background, c.swatch));
        const auto presented = desktop->presentedFrames(number);
        ASSERT_EQ(presented.count, before + 1);
        switch (c.want) {
            case Want::none:
                EXPECT_EQ(presented.lastDamage, std::vector<Rect>{});
                break;
            case Want::whole:
                EXPECT_EQ(presented.lastDamage, (std::vector<Rect>{{0, 0, 200, 100}}));
                break;
            case Want::swatch: {
                ASSERT_FALSE(presented.lastDamage.empty());
                Rect all = presented.lastDamage.front();
                for (const Rect& r : presented.lastDamage) all = all.unionWith(r);
                // The swatch, grown by its antialiasing pixel at most.
                EXPECT_TRUE(Rect(-1, -1, 22, 12).contains(all)) << all.minX() << " " << all.minY() << " "
                                                                 << all.width() << " " << all.height();
                EXPECT_TRUE(all.contains(Rect(0, 0, 20, 10)));
                break;
            }
        }
    }
}

TEST_F(WindowTest, TheDesktopsPainterDrawsOurWindowsThroughItsHook) {
    Window w({.frame = {100, 400, 50, 40}, .styleMask = StyleMask::borderless});
    w.setContent(ColorFill(ColorValue(Color::rgb255(0, 160, 0))));
    w.orderFront();
    // A picture at half a pixel per point, as a painter of the desktop makes it.
    CairoSurface pic(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300));
    CairoContext cr(cairo_create(pic.get()));
    cairo_scale(cr.get(), 0.5, 0.5);
    EXPECT_TRUE(desktop->paintWindow(cr.get(), w.windowNumber()));
    EXPECT_FALSE(desktop->paintWindow(cr.get(), 9999));  // not ours
    // Top-left global (100, 160) to (150, 200): pixels (50, 80) to (75, 100).
    EXPECT_EQ(testing_support::pixelAt(pic.get(), 60, 90).g, 160);
    EXPECT_EQ(testing_support::pixelAt(pic.get(), 80, 90).a, 0);
    w.orderOut();
    EXPECT_FALSE(desktop->paintWindow(cr.get(), w.windowNumber()));
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST_F(WindowTest, PolicyHidingSheetsAndWindowsThatIgnoreTheMouse) {
    auto& app = Application::shared();
    std::vector<std::string> log;
    app.delegate.didHide = [&] { log.push_back("hid"); };
    app.delegate.didUnhide = [&] { log.push_back("unhid"); };
    app.setActivationPolicy(platform::ActivationPolicy::accessory);
    EXPECT_EQ(desktop->app(desktop->ownPid())->activationPolicy, platform::ActivationPolicy::accessory);

    int backTaps = 0, frontTaps = 0;
    Window back({.frame = {100, 100, 200, 200}, .styleMask = StyleMask::borderless});
    back.setContent(onTapGesture(ColorFill(ColorValue(Color::white())), [&] { ++backTaps; }));
    back.orderFront();
    Window overlay({.frame = {100, 100, 200, 200}, .styleMask = StyleMask::borderless});
    overlay.setContent(onTapGesture(ColorFill(ColorValue(Color::black())), [&] { ++frontTaps; }));
    overlay.setIgnoresMouseEvents(true);
    overlay.orderFront();
    click({150, 150});  // through the overlay to the window behind
    EXPECT_EQ(backTaps, 1);
    EXPECT_EQ(frontTaps, 0);

    // A sheet takes the window's input while it is attached.
    Window sheet({.frame = {0, 0, 120, 60}, .styleMask = StyleMask::borderless});
    back.beginSheet(sheet);
    EXPECT_EQ(sheet.frame().maxY(), back.contentRect().maxY());
    EXPECT_EQ(sheet.frame().midX(), back.frame().midX());
    EXPECT_TRUE(sheet.isKey());
    click({110, 110});  // on the window, outside the sheet
    EXPECT_EQ(backTaps, 1);
    back.endSheet();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(back.isKey());

    app.hide();
    EXPECT_TRUE(app.isHidden());
    EXPECT_FALSE(desktop->window(back.windowNumber())->onScreen);
    app.hide();  // once
    app.unhide();
    EXPECT_TRUE(desktop->window(back.windowNumber())->onScreen);
    EXPECT_EQ(log, (std::vector<std::string>{"hid", "unhid"}));
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST_F(WindowTest, TheDesktopSendsClicksThroughAWindowThatIgnoresTheMouse) {
    platform::sim::SimWindow underneath;
    underneath.pid = other;
    underneath.bounds = {100, 100, 300, 300};  // top-left coordinates
    desktop->addWindow(underneath);
    Window pane({.frame = {0, 0, 800, 576}, .styleMask = StyleMask::nonactivatingPanel, .isPanel = true});
    pane.setLevel(3);
    pane.orderFront();
    const auto receiverAt = [&](Point p) {
        desktop->mouseDown(p);
        desktop->mouseUp(p);
        run();
        return desktop->inputDeliveries().back().pid;
    };
    EXPECT_EQ(receiverAt({200, 300}), desktop->ownPid());
    pane.setIgnoresMouseEvents(true);
    EXPECT_EQ(receiverAt({200, 300}), other);
    EXPECT_TRUE(desktop->window(pane.windowNumber())->ignoresMouseEvents);

    // A window that cannot hide stays while the application hides.
    Window plain({.frame = {0, 0, 100, 100}, .styleMask = StyleMask::borderless});
    plain.orderFront();
    pane.setCanHide(false);
    Application::shared().hide();
    EXPECT_TRUE(desktop->window(pane.windowNumber())->onScreen);
    EXPECT_FALSE(desktop->window(plain.windowNumber())->onScreen);
}

TEST_F(WindowTest, AnotherApplicationComingToTheFrontTakesTheKeysFromOurPanel) {
    Window panel({.frame = {500, 300, 200, 200},
                  .styleMask = StyleMask::borderless | StyleMask::nonactivatingPanel,
                  .isPanel = true});
    std::vector<bool> told;
    panel.onKeyChange = [&](bool isKey) { told.push_back(isKey); };
    panel.makeKeyAndOrderFront();
    run();
    ASSERT_TRUE(panel.isKey());
    const pid_t third = desktop->launch({.bundleIdentifier = "com.example.third", .localizedName = "Third"});
    desktop->activate(third);
    run();
    EXPECT_FALSE(panel.isKey());
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // The application that was in front coming back changes nothing more.
    desktop->activate(other);
    run();
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(WindowTest, TheCloseButtonAsksShouldCloseFirst) {
    struct Case {
        const char* name;
        std::optional<bool> answer;  // none: no shouldClose
        bool closes;
    };
    const Case cases[] = {{"no question", std::nullopt, true}, {"answers yes", true, true}, {"answers no", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w({.frame = {100, 100, 300, 200},
                  .styleMask = StyleMask::titled | StyleMask::closable | StyleMask::fullSizeContentView});
        w.setTitlebarAppearsTransparent(true);
        w.setContent(ColorFill(ColorValue(Color::gray(0.5))));
        int asked = 0, closed = 0;
        if (c.answer) w.shouldClose = [&] {
            ++asked;
            return *c.answer;
        };
        w.onClose = [&] { ++closed; };
        w.makeKeyAndOrderFront();
        run();
        // The close button's centre: 20 points in, in the middle of the 28-point band.
        click({120, 300 - 14});
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(w.isVisible(), !c.closes);
        EXPECT_EQ(closed, c.closes ? 1 : 0);
    }
}

TEST_F(WindowTest, AMinimisedWindowLeavesTheScreenUntilRestored) {
    Window w({.frame = {100, 100, 300, 200}});
    w.orderFront();
    w.miniaturize();
    ASSERT_TRUE(w.isMiniaturized());
    auto shown = desktop->window(w.windowNumber());
    EXPECT_TRUE(shown->minimized);
    EXPECT_FALSE(shown->onScreen);
    w.deminiaturize();
    EXPECT_FALSE(w.isMiniaturized());
    shown = desktop->window(w.windowNumber());
    EXPECT_FALSE(shown->minimized);
    EXPECT_TRUE(shown->onScreen);
}

}  // namespace
}  // namespace view
