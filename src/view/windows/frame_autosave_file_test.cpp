// Window frames kept across launches, and windows that stay when the app hides.
#include "view/windows/frame_autosave_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "view/state.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace view {
namespace {

using platform::sim::SimDesktop;

class FrameAutosaveFileTest : public testing::Test {
  protected:
    void SetUp() override {
        SimDesktop::reset()->addScreen({.frame = {0, 0, 1280, 800}, .visibleFrame = {0, 0, 1280, 776}});
        Application::reset();
        windowFrameAutosaves().clear();
    }
    void TearDown() override { FrameAutosaveFile::uninstall(); }
    platform::testing_support::TemporaryFolder folder;
    std::filesystem::path file() const { return folder.path() / "kesta" / "window-frames.json"; }
};

TEST_F(FrameAutosaveFileTest, AMovedFrameIsThereForTheNextLaunch) {
    FrameAutosaveFile::install(file());
    {
        Window w({.frame = {10, 10, 300, 200}});
        w.setFrameAutosaveName("Settings");
        w.setFrame({120, 80, 640, 480});
    }
    EXPECT_EQ(FrameAutosaveFile::read(file(), "Settings"), (platform::Rect{120, 80, 640, 480}));
    // The next process starts with nothing in memory and finds the frame in the file.
    FrameAutosaveFile::uninstall();
    windowFrameAutosaves().clear();
    FrameAutosaveFile::install(file());
    Window again({.frame = {0, 0, 300, 200}});
    again.setFrameAutosaveName("Settings");
    EXPECT_EQ(again.frame(), (platform::Rect{120, 80, 640, 480}));
}

TEST_F(FrameAutosaveFileTest, AFileThatDoesNotReadIsLeftAlone) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file()) << "{ not json";
    FrameAutosaveFile::install(file());
    Window w({.frame = {10, 10, 300, 200}});
    w.setFrameAutosaveName("Settings");
    w.setFrame({1, 2, 300, 200});
    std::ifstream in(file());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "{ not json");
}

TEST_F(FrameAutosaveFileTest, HidingTheAppLeavesWindowsThatCannotHide) {
    std::vector<std::string> heard;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kApplicationWillHideNotification, std::nullopt, platform::DeliveryTarget::postingThread(),
        [&](const platform::Notification& n) { heard.push_back(n.name); });
    Window panel({.frame = {10, 10, 100, 100}, .styleMask = StyleMask::nonactivatingPanel, .isPanel = true});
    Window plain({.frame = {200, 10, 100, 100}});
    panel.orderFront();
    plain.orderFront();
    panel.setCanHide(false);
    Application::shared().hide();
    EXPECT_EQ(heard.size(), 1u);
    auto desktop = SimDesktop::current();
    EXPECT_TRUE(desktop->window(panel.windowNumber())->onScreen);
    EXPECT_FALSE(desktop->window(plain.windowNumber())->onScreen);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace view
