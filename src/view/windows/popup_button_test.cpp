// The pop-up button on the simulated desktop: the menu hangs under the control wherever
// it is clicked, shows the caller's current choice, and the pointer chooses in it.
#include "view/windows/popup_button.h"

#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace view {
namespace {

using platform::sim::SimDesktop;

class PopUpButtonTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
        const pid_t other =
            desktop->launch({.bundleIdentifier = "com.example.other", .localizedName = "Other"});
        desktop->activate(other);
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    void click(Point p) {
        desktop->mouseDown(p);
        desktop->mouseUp(p);
        run();
    }
    // The middle of a view of `w` in bottom-left desktop coordinates.
    static Point centreOf(Window& w, std::string_view id) {
        const Element* e = w.host().find(id);
        EXPECT_NE(e, nullptr) << id;
        if (!e) return {};
        return {w.frame().minX() + e->frame.midX(), w.frame().maxY() - e->frame.midY()};
    }
    std::shared_ptr<SimDesktop> desktop;
};

// A choice among three, the current one checked, in two sections.
struct Chooser {
    std::string current = "Halves";
    std::vector<std::string> chosen;
    Menu menu() {
        Menu m;
        for (const char* title : {"Nothing"})
            m.items.push_back({.title = title, .checked = current == title});
        m.items.push_back(MenuItem::header("Along the edge"));
        for (const char* title : {"Halves", "Thirds"})
            m.items.push_back(
                {.title = title, .checked = current == title, .action = [this, title] {
                     current = title;
                     chosen.push_back(title);
                 }});
        return m;
    }
};

TEST_F(PopUpButtonTest, TheMenuHangsUnderTheControlAndThePointerChoosesInIt) {
    Chooser chooser;
    bool hovering = false;
    Window w({.frame = {100, 100, 300, 200}, .styleMask = StyleMask::borderless});
    w.setContent(VStack(
        {.spacing = 0}, Spacer().frame(10, 40),
        PopUpButton(Text("Halves").frame(120, 30).id("label"), [&] { return chooser.menu(); },
                    {.showsIndicator = false, .onHover = [&](bool in) { hovering = in; }})
            .id("choice"),
        Spacer()));
    w.orderFront();
    run();
    const Rect control = w.host().find("choice")->frame;
    // Clicked off its middle, the menu still hangs from the control's corner.
    for (Point offset : {Point{-40, -8}, Point{30, 10}}) {
        SCOPED_TRACE(offset.x);
        const Point c = centreOf(w, "choice");
        const Point p{c.x + offset.x, c.y + offset.y};
        desktop->mouseMove(p);
        run();
        EXPECT_TRUE(hovering);
        click(p);
        Window* menu = Application::shared().menuWindow();
        ASSERT_NE(menu, nullptr);
        EXPECT_DOUBLE_EQ(menu->frame().minX(), w.frame().minX() + control.minX());
        EXPECT_DOUBLE_EQ(menu->frame().maxY(), w.frame().maxY() - control.maxY() - 4);
        Application::shared().closeMenu();
    }
    click(centreOf(w, "choice"));
    Window* menu = Application::shared().menuWindow();
    ASSERT_NE(menu, nullptr);
    const std::string ax = menu->host().accessibilityDump();
    for (const char* line : {"\"Nothing\" traits=[menuItem]", "\"Along the edge\"",
                             "\"Halves\" traits=[selected]", "\"Thirds\" traits=[menuItem]"})
        EXPECT_NE(ax.find(line), std::string::npos) << line << "\n" << ax;
    // The menu is a window of the desktop, above the control's window.
    EXPECT_TRUE(menu->isVisible());

    const Point thirds = centreOf(*menu, "item:3");
    desktop->mouseMove(thirds);
    click(thirds);
    EXPECT_EQ(chooser.chosen, std::vector<std::string>{"Thirds"});
    EXPECT_EQ(Application::shared().menuWindow(), nullptr);
    // Opened again, it checks the new choice.
    click(centreOf(w, "choice"));
    ASSERT_NE(Application::shared().menuWindow(), nullptr);
    const std::string again = Application::shared().menuWindow()->host().accessibilityDump();
    EXPECT_NE(again.find("\"Thirds\" traits=[selected]"), std::string::npos) << again;
    EXPECT_NE(again.find("\"Halves\" traits=[menuItem]"), std::string::npos) << again;
}

TEST_F(PopUpButtonTest, TheIndicatorComesOnlyWhenAskedAndTheControlSaysItPopsUp) {
    struct Case {
        bool indicator;
        size_t chevrons;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indicator);
        ViewHost host;
        host.setRoot(PopUpButton(Text("Fourths"), [] { return Menu{}; },
                                 {.showsIndicator = c.indicator, .accessibilityValue = "Fourths"}));
        host.layout({200, 40});
        size_t chevrons = 0;
        for (const Element* e : host.findAll("Symbol"))
            if (e->node().dumpProperties(*e).find("chevron.up.chevron.down") != std::string::npos)
                ++chevrons;
        EXPECT_EQ(chevrons, c.chevrons);
        const std::string ax = host.accessibilityDump();
        EXPECT_NE(ax.find("popUpButton"), std::string::npos) << ax;
        EXPECT_NE(ax.find("Fourths"), std::string::npos) << ax;
    }
}

}  // namespace
}  // namespace view
