// Cooperative activation and opening applications on the simulated desktop.
#include "platform/sim/sim_activation.h"

#include <gtest/gtest.h>

#include "platform/app_activation.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

using sim::SimActivation;
using sim::SimDesktop;

class AppActivationTest : public testing::Test {
  public:
    void SetUp() override {
        desktop = SimDesktop::reset();
        editor = desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
        desktop->activate(editor);
    }
    std::shared_ptr<SimDesktop> desktop;
    pid_t editor = 0;
};

TEST_F(AppActivationTest, TheMenuBarStaysWithTheLastRegularApp) {
    EXPECT_EQ(AppActivation::menuBarOwningApplication()->processIdentifier, editor);
    // This accessory program in front (a panel) does not take the menu bar.
    desktop->updateApp(desktop->ownPid(), [](sim::SimApp& a) { a.activationPolicy = ActivationPolicy::accessory; });
    desktop->activate(desktop->ownPid());
    EXPECT_EQ(AppActivation::menuBarOwningApplication()->processIdentifier, editor);
    SimActivation::setMenuBarOwner(std::nullopt);
}

TEST_F(AppActivationTest, ActivationHandedOverCanBeRefused) {
    desktop->activate(desktop->ownPid());
    AppActivation::yieldActivation(editor);
    EXPECT_EQ(SimActivation::yields(), std::vector<pid_t>{editor});
    SimActivation::setRefusesActivationFrom(editor, true);
    EXPECT_FALSE(AppActivation::activateFrom(editor));
    EXPECT_EQ(desktop->frontPid(), desktop->ownPid());
    SimActivation::setRefusesActivationFrom(editor, false);
    EXPECT_TRUE(AppActivation::activateFrom(editor));
    EXPECT_EQ(desktop->frontPid(), editor);
    EXPECT_FALSE(AppActivation::activateFrom(4'000'000));
}

TEST_F(AppActivationTest, OpeningTheOwnBundleActivatesTheRunningCopy) {
    desktop->updateApp(desktop->ownPid(), [](sim::SimApp& a) { a.bundleURL = "file:///Applications/Kesta.app/"; });
    const auto before = Workspace::runningApplications().size();
    std::optional<std::optional<OpenApplicationError>> result;
    AppActivation::openApplication("file:///Applications/Kesta.app/", {.activates = true, .addsToRecentItems = false},
                                   [&](auto error) { result = error; });
    EXPECT_FALSE(result) << "the completion runs later";
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(desktop->frontPid(), desktop->ownPid());
    EXPECT_EQ(Workspace::runningApplications().size(), before);
    EXPECT_EQ(SimActivation::selfReopens(), 1);
}

TEST_F(AppActivationTest, OpeningAnotherBundleLaunchesItOnce) {
    const std::string url = "file:///Applications/Tessel.app/";
    AppActivation::openApplication(url, {});
    AppActivation::openApplication(url, {});
    RunLoop::main().runUntilIdle();
    int copies = 0;
    for (const auto& a : Workspace::runningApplications()) copies += a.bundleURL == url;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(Workspace::frontmostApplication()->bundleURL, url);
    EXPECT_EQ(SimActivation::openedApplications(), (std::vector<std::string>{url, url}));
    std::optional<OpenApplicationError> error;
    AppActivation::openApplication("", {}, [&](auto e) { error = e; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(error, OpenApplicationError::notFound);
}

}  // namespace
}  // namespace platform
