#include "kit/services/menu_bar_icon.h"

#include <gtest/gtest.h>

#include "kit/services/brand_images.h"
#include "kit/services/recording_status_item.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using testing::RecordingStatusItem;

class FakePanel : public MenuBarPanelFrame {
  public:
    bool isVisible() const override { return visible; }
    platform::Rect frame() const override { return rect; }
    bool visible = true;
    platform::Rect rect{100, 500, 300, 200};
};

class MenuBarIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Defaults::setStoreFolder(tmp.path() / "prefs");
        prefs = *platform::Defaults::domain("app.quennorbask.icon-test");
    }
    void TearDown() override {
        icon.reset();
        MenuBarIcon::log() = nullptr;
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    void make() {
        item = std::make_shared<RecordingStatusItem>(false);
        icon = MenuBarIcon::make(item, OrrinvelMark::image(18), "Orrinvel Kesta",
                                 {.open = [this](StatusItem&) { calls.push_back("open"); },
                                  .close =
                                      [this] {
                                          calls.push_back(item->visible ? "close while shown" : "close while hidden");
                                      },
                                  .pointer = {.location = [this] { return mouse; }, .buttonIsDown = [] { return false; }},
                                  .preferences = prefs});
    }
    std::optional<bool> stored() const { return prefs.boolValue(MenuBarIcon::showsIconKey); }

    platform::testing_support::TemporaryFolder tmp;
    platform::Defaults prefs = platform::Defaults::standard();
    std::shared_ptr<RecordingStatusItem> item;
    std::shared_ptr<MenuBarIcon> icon;
    std::vector<std::string> calls;
    platform::Point mouse;
};

TEST_F(MenuBarIconTest, AMissingOrMistypedKeyShowsTheIcon) {
    struct Case {
        const char* name;
        std::optional<platform::PlistValue> value;
        bool visible;
    };
    const Case cases[] = {
        {"unset", std::nullopt, true},
        {"a string", platform::PlistValue::string("no"), true},
        {"false", platform::PlistValue::boolean(false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            prefs.set(MenuBarIcon::showsIconKey, *c.value);
        else
            prefs.remove(MenuBarIcon::showsIconKey);
        make();
        EXPECT_EQ(item->visible, c.visible);
        EXPECT_EQ(item->label, "Orrinvel Kesta");
        EXPECT_EQ(item->images, 1);
        EXPECT_TRUE(item->removalAllowed);
    }
}

TEST_F(MenuBarIconTest, VisibilityAndTheKeyFollowEachOther) {
    make();
    item->dragOut();
    EXPECT_EQ(stored(), false);
    MenuBarIcon::setShowsIcon(true, prefs);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(item->visible);

    item->action();  // open the panel
    MenuBarIcon::setShowsIcon(false, prefs);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(item->visible);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "close while shown"}));
    EXPECT_FALSE(icon->clicks().isOpen());
}

TEST_F(MenuBarIconTest, PointerTestsUseTheButtonWindowAndThePanelLessItsMargin) {
    make();
    item->frame = platform::Rect{200, 1000, 30, 24};
    auto panel = std::make_shared<FakePanel>();
    icon->setPanel(panel);
    icon->setPanelRoom({.top = 24, .left = 48, .bottom = 84, .right = 48});
    struct Case {
        platform::Point p;
        bool overButton, inPanel;
    };
    const Case cases[] = {
        {{200, 1000}, true, false}, {{230, 1025}, true, false},  // one point above the top edge
        {{230, 1025.5}, false, false}, {{199.5, 1010}, false, false},
        {{148, 584}, false, true},  // the panel's inner minimum corner
        {{352, 600}, false, false},  // its inner maximum edge
        {{120, 520}, false, false},  // in the transparent margin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
        mouse = c.p;
        EXPECT_EQ(icon->pointerOverButton(), c.overButton);
        EXPECT_EQ(icon->pointerInPanel(), c.inPanel);
        EXPECT_EQ(icon->pointerOverIcon(), c.overButton || c.inPanel);
    }
    mouse = {148, 584};
    panel->visible = false;
    EXPECT_FALSE(icon->pointerInPanel());
    item->frame = platform::Rect{200, 1000, 0, 24};
    mouse = {200, 1000};
    EXPECT_FALSE(icon->pointerOverButton());
}

TEST_F(MenuBarIconTest, HidingFromTheAppAsksFirst) {
    make();
    item->action();
    ScriptedAlerts alerts;
    alerts.script({1, false});
    icon->confirmHideIcon("Orrinvel Kesta", alerts);
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0],
              (AlertRequest{"Hide the menu bar icon?",
                            "Orrinvel Kesta keeps running. To show the icon again, open Orrinvel Kesta from "
                            "Applications or Spotlight: Settings opens, with the switch in General.",
                            {"Hide Icon", "Cancel"},
                            std::nullopt}));
    EXPECT_FALSE(icon->clicks().isOpen());
    EXPECT_TRUE(item->visible);
    EXPECT_EQ(stored(), std::nullopt);

    alerts.script({0, false});
    icon->confirmHideIcon("Orrinvel Kesta", alerts);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(stored(), false);
    EXPECT_FALSE(item->visible);
}

TEST_F(MenuBarIconTest, ClicksOfAGoneIconReportThePanelDidNotOpen) {
    make();
    std::vector<std::string> lines;
    MenuBarIcon::log() = [&](const std::string& l) { lines.push_back(l); };
    auto& clicks = icon->clicks();
    auto keep = clicks.shared_from_this();
    icon.reset();
    keep->openPanel();
    EXPECT_EQ(lines, std::vector<std::string>{"the panel didn't open"});
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace orrinvel
