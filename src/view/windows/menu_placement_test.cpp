// Menus on a 1440 × 900 screen (a 25-point menu bar): where each opens, and a
// menu taller than the screen scrolled with its arrows.
#include <gtest/gtest.h>

#include <string>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace view {
namespace {

using platform::sim::SimDesktop;

constexpr Rect kVisible{0, 0, 1440, 875};

class MenuPlacementTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = kVisible});
    }
    void TearDown() override { Application::reset(); }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    static Menu menuOf(int rows) {
        Menu m;
        for (int i = 0; i < rows; ++i) m.items.push_back({.title = "Choice " + std::to_string(i)});
        return m;
    }
    // The desktop point (bottom-left) at the middle of a view of the menu window.
    Point centreOf(const std::string& id) const {
        Window* w = Application::shared().menuWindow();
        const Element* e = w ? w->host().find(id) : nullptr;
        if (!e) return {-1, -1};
        return {w->frame().minX() + e->frame.midX(), w->frame().maxY() - e->frame.midY()};
    }
    std::shared_ptr<SimDesktop> desktop;
};

TEST_F(MenuPlacementTest, AMenuStaysInsideTheVisibleFrame) {
    struct Case {
        const char* name;
        int rows;
        Point at;
        // Expected: the left edge, and the top edge (the point, or where it moved).
        double minX;
        std::optional<double> maxY;  // none: sits on the bottom edge
        bool opensUp;
    };
    const Case cases[] = {
        {"room below: hangs from the point", 6, {200, 800}, 200, 800, false},
        {"near the bottom: opens upwards from the point", 6, {200, 40}, 200, std::nullopt, true},
        {"near the right edge: shifted left", 6, {1430, 500}, -1, 500, false},
        {"above the visible top (in the menu bar): moved down", 6, {300, 890}, 300, 875, false},
        {"no room either way: on the bottom edge", 30, {200, 400}, 200, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& app = Application::shared();
        app.popUpMenu(menuOf(c.rows), c.at);
        ASSERT_NE(app.menuWindow(), nullptr);
        const Rect f = app.menuWindow()->frame();
        EXPECT_TRUE(kVisible.contains(f)) << f;
        if (c.minX >= 0) EXPECT_EQ(f.minX(), c.minX);
        else EXPECT_EQ(f.maxX(), kVisible.maxX());
        if (c.maxY) EXPECT_EQ(f.maxY(), *c.maxY);
        else if (c.opensUp) EXPECT_EQ(f.minY(), c.at.y);
        else EXPECT_EQ(f.minY(), kVisible.minY());
        // Every row of a menu that fits is on screen: none scrolls.
        EXPECT_EQ(app.menuWindow()->host().find("menu.scrollDown"), nullptr);
        app.closeMenu();
    }
}

TEST_F(MenuPlacementTest, AMenuTallerThanTheScreenScrollsWithItsArrows) {
    auto& app = Application::shared();
    std::string chosen;
    Menu menu = menuOf(80);
    for (auto& item : menu.items) item.action = [&chosen, title = item.title] { chosen = title; };
    app.popUpMenu(menu, Point{200, 600});
    Window* w = app.menuWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->frame(), Rect(200, 0, w->frame().width(), 875));
    EXPECT_EQ(w->host().find("menu.scrollUp"), nullptr);
    const Point down = centreOf("menu.scrollDown");
    ASSERT_GE(down.y, 0);
    // The last row starts below the window: off screen.
    const Element* last = w->host().find("item:79");
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last->frame.minY(), w->frame().height());

    // Resting on the down arrow scrolls, on virtual time, until the last row shows.
    desktop->mouseMove(down);
    run();
    for (int i = 0; i < 200 && app.menuWindow()->host().find("menu.scrollDown"); ++i)
        platform::RunLoop::main().advance(0.05);
    EXPECT_EQ(w->host().find("menu.scrollDown"), nullptr);
    EXPECT_NE(w->host().find("menu.scrollUp"), nullptr);
    last = w->host().find("item:79");
    ASSERT_NE(last, nullptr);
    EXPECT_LE(last->frame.maxY(), w->frame().height());
    EXPECT_GE(last->frame.minY(), 0);

    // The row now on screen takes the click.
    const Point p = centreOf("item:79");
    desktop->mouseMove(p);
    desktop->mouseDown(p);
    desktop->mouseUp(p);
    run();
    EXPECT_EQ(chosen, "Choice 79");
    EXPECT_EQ(app.menuWindow(), nullptr);

    // A click on the up arrow scrolls back a row at a time; the top row comes back.
    app.popUpMenu(menu, Point{200, 600});
    const Point d = centreOf("menu.scrollDown");
    desktop->mouseDown(d);
    desktop->mouseUp(d);
    run();
    ASSERT_NE(app.menuWindow()->host().find("menu.scrollUp"), nullptr);
    const Point u = centreOf("menu.scrollUp");
    desktop->mouseMove({1000, 500});
    desktop->mouseDown(u);
    desktop->mouseUp(u);
    run();
    EXPECT_EQ(app.menuWindow()->host().find("menu.scrollUp"), nullptr);
    EXPECT_EQ(app.menuWindow()->host().find("item:0")->frame.minY(), 5);
}

}  // namespace
}  // namespace view
