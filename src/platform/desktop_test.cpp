// A program that installs no desktop back-end: every platform header answers as a
// desktop with nothing on it, without failing or blocking.
#include "platform/desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "platform/app_activation.h"
#include "platform/display_link.h"
#include "platform/events.h"
#include "platform/file_viewer.h"
#include "platform/hot_keys.h"
#include "platform/locale.h"
#include "platform/run_loop.h"
#include "platform/screens.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

namespace platform {
namespace {

class EmptyDesktopTest : public testing::Test {
  protected:
    void SetUp() override {
        saved_ = currentDesktop();
        installDesktop(nullptr);
    }
    void TearDown() override { installDesktop(saved_); }

  private:
    std::shared_ptr<Desktop> saved_;
};

TEST_F(EmptyDesktopTest, ScreensWindowsAndApplicationsAreOnlyThisProgram) {
    EXPECT_TRUE(screens().empty());
    EXPECT_EQ(mainScreen(), std::nullopt);
    EXPECT_TRUE(activeDisplayList().empty());
    EXPECT_EQ(windowListCopyWindowInfo(0, 0), std::optional(std::vector<InfoDictionary>{}));
    EXPECT_EQ(sessionCopyCurrentDictionary(), std::nullopt);
    // Readers that keep what they built from the screens see one stamp.
    EXPECT_EQ(screensStamp(), screensStamp());

    EXPECT_EQ(Workspace::currentProcessIdentifier(), ::getpid());
    const auto running = Workspace::runningApplications();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].processIdentifier, ::getpid());
    EXPECT_EQ(Workspace::runningApplication(::getpid()), running[0]);
    EXPECT_EQ(Workspace::frontmostApplication(), std::nullopt);
    EXPECT_FALSE(Workspace::activate(::getpid() + 1));
    EXPECT_FALSE(Workspace::terminate(::getpid() + 1));
    EXPECT_FALSE(Workspace::openURL("https://example.com/"));
    EXPECT_FALSE(activateFileViewerSelecting({"file:///tmp/a.txt"}));
    EXPECT_EQ(currentLocaleIdentifier(), "en_US");
}

TEST_F(EmptyDesktopTest, AccessibilityHotKeysAndTapsAreRefusedAsUntrusted) {
    EXPECT_FALSE(axIsProcessTrusted());
    EXPECT_FALSE(axIsProcessTrustedWithOptions(true));
    const AXElement app = AXElement::application(::getpid() + 1);
    EXPECT_EQ(app.copyAttributeValue(AXAttribute::windows).error(), AXError::apiDisabled);
    const std::string_view both[] = {AXAttribute::role, AXAttribute::title};
    EXPECT_EQ(app.copyMultipleAttributeValues(both).error(), AXError::apiDisabled);
    EXPECT_EQ(app.isAttributeSettable(AXAttribute::position).error(), AXError::apiDisabled);
    EXPECT_EQ(app.setAttributeValue(AXAttribute::position, {AXValue::point({1, 2})}).error(), AXError::apiDisabled);
    EXPECT_TRUE(AXElement::systemWide().setMessagingTimeout(2).ok());

    EXPECT_FALSE(registerEventHotKey(123, HotKeyModifier::control, {fourCharCode("KSTA"), 1}).hasValue());
    EXPECT_EQ(EventTap::create(eventMaskBit(EventType::leftMouseDown), EventTap::Kind::active, nullptr), nullptr);
    EXPECT_FALSE(preflightListenEventAccess());
    EXPECT_FALSE(preflightPostEventAccess());
    // Monitors come into being and go, though nothing ever reaches them.
    auto global = addGlobalMonitor(eventMaskBit(EventType::mouseMoved), [](const Event&) {});
    auto local = addLocalMonitor(eventMaskBit(EventType::keyDown), [](const Event& e) { return std::optional(e); });
    ASSERT_NE(global, nullptr);
    ASSERT_NE(local, nullptr);
    global->remove();
    local->remove();
}

TEST_F(EmptyDesktopTest, OpeningAnApplicationFailsOnTheMainLoopAfterTheCall) {
    std::optional<std::optional<OpenApplicationError>> outcome;
    AppActivation::openApplication("file:///Applications/Other.app", {},
                                   [&](std::optional<OpenApplicationError> e) { outcome = e; });
    EXPECT_EQ(outcome, std::nullopt);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(outcome, std::optional(std::optional(OpenApplicationError::notFound)));
    EXPECT_FALSE(AppActivation::activateFrom(::getpid() + 1));
    EXPECT_EQ(AppActivation::menuBarOwningApplication(), std::nullopt);
}

TEST_F(EmptyDesktopTest, OwnWindowsGetDistinctNumbersAndTheKeyGoesWithTheirClose) {
    auto desktop = currentDesktop();
    const WindowID a = desktop->openOwnWindow({.bounds = {0, 0, 100, 100}});
    const WindowID b = desktop->openOwnWindow({.bounds = {0, 0, 100, 100}});
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    desktop->setKeyWindow(b);
    EXPECT_EQ(desktop->keyWindow(), std::optional(b));
    desktop->closeOwnWindow(a);
    EXPECT_EQ(desktop->keyWindow(), std::optional(b));
    desktop->closeOwnWindow(b);
    EXPECT_EQ(desktop->keyWindow(), std::nullopt);
    EXPECT_EQ(desktop->ownWindowPlace(b), std::nullopt);
}

}  // namespace
}  // namespace platform
