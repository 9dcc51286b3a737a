// The pull-down button: its menu is made at the press, items are chosen by id.
#include "view/windows/pull_down.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/host.h"
#include "view/windows/application.h"

namespace view {
namespace {

class PullDownTest : public testing::Test {
  public:
    void SetUp() override {
        platform::sim::SimDesktop::reset();
        Application::reset();
    }
    void TearDown() override { Application::shared().closeMenu(); }

    void press(ViewHost& h) {
        const Element* e = h.find("pull");
        ASSERT_NE(e, nullptr);
        const Point p = e->frame.center();
        h.handlePointer({.kind = PointerEvent::Kind::down, .location = p});
        h.handlePointer({.kind = PointerEvent::Kind::up, .location = p});
        h.update();
    }
};

TEST_F(PullDownTest, TheMenuIsMadeAtEachPressAndItsItemsAreChosenByID) {
    std::vector<std::string> names = {"Notes"};
    std::vector<std::string> chosen;
    auto makeMenu = [&] {
        Menu m;
        m.items.push_back(MenuItem::header("Open now"));
        for (const auto& n : names)
            m.items.push_back(MenuItem::button(n, "app:" + n, [&, n] { chosen.push_back(n); }));
        m.items.push_back(MenuItem::divider());
        MenuItem off = MenuItem::button("None", "none", [&] { chosen.push_back("none"); });
        off.enabled = false;
        m.items.push_back(off);
        return m;
    };
    ViewHost h;
    h.setRoot(PullDownButton(Text("Choose App"), makeMenu, plainButtonStyle()).id("pull"));
    h.layout({200, 40});
    // A name added after the button was made is in the menu of the next press.
    names.push_back("Browser");
    press(h);
    const Menu* open = Application::shared().openMenu();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->dump(), "[Open now]\nNotes\nBrowser\n---\nNone (disabled)\n");

    struct Case {
        const char* id;
        bool chosen;
        bool stillOpen;
    } cases[] = {{"none", false, true},
                 {"app:Nowhere", false, true},
                 {"", false, true},
                 {"app:Browser", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(chooseOpenMenuItem(c.id), c.chosen);
        EXPECT_EQ(Application::shared().openMenu() != nullptr, c.stillOpen);
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"Browser"}));
    EXPECT_FALSE(chooseOpenMenuItem("app:Notes"));  // no menu is open any more
}

TEST_F(PullDownTest, ADisabledButtonOpensNothing) {
    int made = 0;
    ViewHost h;
    h.setRoot(PullDownButton(
                  Text("Add App"),
                  [&] {
                      ++made;
                      return Menu{};
                  },
                  plainButtonStyle())
                  .disabled()
                  .id("pull"));
    h.layout({200, 40});
    press(h);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Application::shared().openMenu(), nullptr);
}

TEST(MenuItemID, FoundThroughSubmenusAndNeverForTheEmptyID) {
    Menu m{.items = {MenuItem::button("Top", "top", {}),
                     {.title = "More", .submenu = {MenuItem::button("Deep", "deep", {})}},
                     MenuItem::divider()}};
    ASSERT_NE(m.item("deep"), nullptr);
    EXPECT_EQ(m.item("deep")->title, "Deep");
    EXPECT_EQ(m.item("top")->title, "Top");
    EXPECT_EQ(m.item(""), nullptr);  // the divider has no id
    EXPECT_EQ(m.item("gone"), nullptr);
}

}  // namespace
}  // namespace view
