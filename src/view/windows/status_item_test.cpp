// The status item's sessions, removal and highlight mask, and the window's event hook,
// driven through the simulated desktop's pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/test_support.h"
#include "view/windows/application.h"
#include "view/windows/status_item.h"
#include "view/windows/window.h"

namespace view {
namespace {

using platform::EventType;
using platform::sim::SimDesktop;

class StatusItemTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
        other =
            desktop->launch({.bundleIdentifier = "com.example.other", .localizedName = "Other"});
        desktop->addWindow(
            {.pid = other, .bounds = {0, 300, 400, 300}, .title = std::string("Other")});
        desktop->activate(other);
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    Point centre(const StatusItem& item) const {
        Rect f = *item.buttonWindowFrame();
        return {f.midX(), f.midY()};
    }
    void press(Point p, std::uint64_t flags = 0) {
        desktop->mouseDown(p, flags);
        run();
    }
    void release(Point p, std::uint64_t flags = 0) {
        desktop->mouseUp(p, flags);
        run();
    }

    std::shared_ptr<SimDesktop> desktop;
    pid_t other = 0;
};

TEST_F(StatusItemTest, APressBeginsASessionAndTheNextPressAnywhereEndsIt) {
    StatusItem item;
    std::vector<std::string> log;
    item.onSessionBegan = [&] { log.push_back("began"); };
    item.onSessionEnded = [&] { log.push_back("ended"); };
    item.onLeftMouseUp = [&] { log.push_back("up"); };
    struct Case {
        const char* name;
        Point second;  // where the press that ends the session lands
    };
    const Case cases[] = {{"on another application's window", {100, 100}},
                          {"on the desktop", {600, 100}},
                          {"on the button itself", centre(item)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        press(centre(item));
        EXPECT_TRUE(item.isInSession());
        release(centre(item));
        press(c.second);
        release(c.second);
        EXPECT_FALSE(item.isInSession());
        std::vector<std::string> expected{"began", "up", "ended"};
        if (c.second == centre(item)) expected.push_back("up");  // that press began nothing
        EXPECT_EQ(log, expected);
    }
    press(centre(item));
    log.clear();
    item.cancelSession();
    item.cancelSession();
    EXPECT_EQ(log, std::vector<std::string>{"ended"});
    release(centre(item));
}

TEST_F(StatusItemTest, ACommandDragOffTheBarTakesTheItemOutOnlyWhenAllowed) {
    StatusItem item;
    std::vector<bool> told;
    item.onVisibilityChange = [&](bool v) { told.push_back(v); };
    const auto command = platform::EventModifierFlags::command;
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        item.setRemovalAllowed(allowed);
        press(centre(item), command);
        release({centre(item).x, 590}, command);  // still on the bar
        EXPECT_TRUE(item.isVisible());
        Point start = centre(item);
        press(start, command);
        desktop->mouseDrag({300, 300}, command);
        release({300, 300}, command);
        EXPECT_EQ(item.isVisible(), !allowed);
    }
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST_F(StatusItemTest, WithoutAHighlightMaskTheButtonNeverLightsUp) {
    StatusItem item;
    auto corner = [&] {
        return testing_support::pixelAt(item.buttonWindow()->render(1).get(), 1, 12).a;
    };
    item.setHighlighted(true);
    EXPECT_GT(corner(), 0);
    item.setHighlightsBy(0);
    EXPECT_EQ(corner(), 0);
    item.setHighlightsBy(StatusItem::defaultHighlightsBy);
    EXPECT_GT(corner(), 0);
}

TEST_F(StatusItemTest, ATemplateBitmapTakesTheBarsInk) {
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32));
    CairoContext cr(cairo_create(s.get()));
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    cairo_rectangle(cr.get(), 8, 8, 16, 16);
    cairo_fill(cr.get());
    cairo_surface_flush(s.get());
    StatusItem item;
    item.setImage(std::make_shared<const Bitmap>(std::move(s), true), {16, 16});
    auto surface = item.buttonWindow()->render(1);
    auto middle = testing_support::pixelAt(surface.get(), 12, 12);
    EXPECT_GT(middle.a, 150);
    EXPECT_EQ(testing_support::pixelAt(surface.get(), 5, 5).a, 0);
}

// A window that sees its mouse events first and turns a lone release into a press.
class GuardedWindow : public Window {
  public:
    using Window::Window;
    void sendEvent(const platform::Event& e) override {
        seen.push_back(e.type);
        if (e.type == EventType::leftMouseUp && !down) {
            auto press = e;
            press.type = EventType::leftMouseDown;
            Window::sendEvent(press);
        }
        down = e.type == EventType::leftMouseDown;
        Window::sendEvent(e);
    }
    std::vector<EventType> seen;
    bool down = false;
};

TEST_F(StatusItemTest, AReleaseAfterAPressOnTheButtonGoesToTheWindowItLandsOn) {
    StatusItem item;
    GuardedWindow panel({.frame = {500, 300, 200, 200},
                         .styleMask = StyleMask::borderless | StyleMask::nonactivatingPanel,
                         .isPanel = true});
    int taps = 0;
    panel.setContent(withInput(ColorFill(ColorValue(Color::white())), {.tap = [&] { ++taps; }}));
    panel.setLevel(101);
    panel.orderFront();
    int ups = 0;
    item.onLeftMouseUp = [&] { ++ups; };
    press(centre(item));
    desktop->mouseDrag({600, 400});
    release({600, 400});
    EXPECT_EQ(panel.seen, (std::vector<EventType>{EventType::leftMouseUp}));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(ups, 0);
    EXPECT_FALSE(item.isHighlighted());
    // A press and release inside reach it as they are.
    panel.seen.clear();
    press({600, 400});
    release({600, 400});
    EXPECT_EQ(panel.seen,
              (std::vector<EventType>{EventType::leftMouseDown, EventType::leftMouseUp}));
    EXPECT_EQ(taps, 2);
}

TEST_F(StatusItemTest, TheDesktopKnowsTheHeldButtonsAndGivesTheReleaseToThePressOwner) {
    Window window({.frame = {500, 100, 200, 200}});
    window.orderFront();
    EXPECT_EQ(platform::pressedMouseButtons(), 0u);
    desktop->mouseDown({600, 200});
    EXPECT_EQ(platform::pressedMouseButtons(), 1u);
    desktop->rightMouseDown({600, 200});
    EXPECT_EQ(platform::pressedMouseButtons(), 3u);
    desktop->rightMouseUp({600, 200});
    desktop->mouseDrag({100, 100});
    desktop->mouseUp({100, 100});  // over the other application's window
    EXPECT_EQ(platform::pressedMouseButtons(), 0u);
    auto deliveries = desktop->inputDeliveries();
    ASSERT_FALSE(deliveries.empty());
    EXPECT_EQ(deliveries.back().event.type, EventType::leftMouseUp);
    EXPECT_EQ(deliveries.back().pid, desktop->ownPid());
    run();
}

TEST_F(StatusItemTest, AHostedPlaceTakesTheButtonOutOfTheBarAndBack) {
    StatusItem first, second;
    run();
    const Rect inBar = *second.buttonWindowFrame();
    EXPECT_EQ(inBar.maxY(), 600) << "at the top of the screen";
    // The desktop's tray shows the item at a point: the button hangs from it, centred.
    second.setHostedPlace(Rect{500, 40, 0, 0});
    Rect hosted = *second.buttonWindowFrame();
    EXPECT_EQ(hosted.midX(), 500);
    EXPECT_EQ(hosted.minY(), 40);
    EXPECT_EQ(hosted.size, inBar.size);
    // A later change of the button keeps it there, and is told to whoever draws it there.
    int looks = 0;
    second.onLookChange = [&] { ++looks; };
    second.setToolTip("Orrinvel Kesta: on");
    EXPECT_EQ(*second.buttonWindowFrame(), hosted);
    second.setAppearsDisabled(true);
    EXPECT_EQ(looks, 2);
    // A press at the place reaches it.
    bool clicked = false;
    second.onLeftMouseUp = [&] { clicked = true; };
    press(centre(second));
    release(centre(second));
    EXPECT_TRUE(clicked);
    // Back in the bar, in its old slot.
    second.setHostedPlace(std::nullopt);
    EXPECT_EQ(*second.buttonWindowFrame(), inBar);
}

}  // namespace
}  // namespace view
