// Opening a System Settings pane brings the simulated System Settings forward.
#include "platform/sim/system_settings.h"

#include <gtest/gtest.h>

#include "platform/workspace.h"

namespace platform {
namespace {

using sim::SimDesktop;

constexpr const char* kAccessibilityPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

class SystemSettingsTest : public testing::Test {
  public:
    void SetUp() override {
        desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1440, 900}});
        editor = desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
        desktop->activate(editor);
    }
    // The settings app's windows on layer 0.
    std::vector<sim::SimWindow> settingsWindows() const {
        std::vector<sim::SimWindow> out;
        for (WindowID n : desktop->windowOrder())
            if (auto w = desktop->window(n); w && w->pid == sim::systemSettingsPid() && w->layer == 0) out.push_back(*w);
        return out;
    }
    std::shared_ptr<SimDesktop> desktop;
    pid_t editor = 0;
};

TEST_F(SystemSettingsTest, APaneLaunchesSettingsInFrontWithOneWindow) {
    ASSERT_FALSE(sim::systemSettingsPid());
    ASSERT_TRUE(Workspace::openURL(kAccessibilityPane));
    const auto pid = sim::systemSettingsPid();
    ASSERT_TRUE(pid);
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier, *pid);
    auto windows = settingsWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].bounds, (Rect{362.5, 60, 715, 600}));
    EXPECT_TRUE(windows[0].onScreen);

    // Back to the editor, then the pane again: the same app comes forward, no second window.
    desktop->activate(editor);
    ASSERT_TRUE(Workspace::openURL(kAccessibilityPane));
    EXPECT_EQ(sim::systemSettingsPid(), pid);
    EXPECT_EQ(Workspace::runningApplications("com.apple.systempreferences").size(), 1u);
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier, *pid);
    EXPECT_EQ(settingsWindows().size(), 1u);
}

TEST_F(SystemSettingsTest, ARunningSettingsWithoutAWindowGetsOne) {
    const pid_t settings = desktop->launch({.bundleIdentifier = "com.apple.systempreferences"});
    desktop->activate(editor);
    ASSERT_TRUE(settingsWindows().empty());
    Workspace::openURL(kAccessibilityPane);
    EXPECT_EQ(sim::systemSettingsPid(), settings);
    EXPECT_EQ(settingsWindows().size(), 1u);
    EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier, settings);
}

TEST_F(SystemSettingsTest, OtherURLsAndRefusedTextsLeaveSettingsAlone) {
    for (const char* url : {"https://example.com/", "x-apple.systempreferences", "not a url"}) {
        SCOPED_TRACE(url);
        Workspace::openURL(url);
        EXPECT_FALSE(sim::systemSettingsPid());
        EXPECT_EQ(Workspace::frontmostApplication()->processIdentifier, editor);
    }
}

}  // namespace
}  // namespace platform
