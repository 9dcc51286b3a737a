// The X11 desktop behind the platform's own interfaces: screens, the workspace,
// Accessibility and hot keys, against Xvfb, openbox and real client windows.

#include "platform/x11/x11_desktop.h"

#include <gtest/gtest.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"
#include "platform/screens.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "platform/x11/x11_test_desktop.h"

namespace platform::x11 {
namespace {

class X11BackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A real server and window manager answer in real time.
        VirtualClock::uninstall();
        testing::DesktopSetup setup;
        setup.monitors = {{"MAIN", {0, 0, 1280, 900}, true}, {"SIDE", {1280, 0, 1280, 900}, false}};
        std::string why;
        x_ = testing::TestDesktop::start(setup, &why);
        ASSERT_TRUE(x_) << why;
        auto d = X11Desktop::open(x_->display());
        ASSERT_TRUE(d) << d.error();
        desktop_ = *d;
        installDesktop(desktop_);
    }
    void TearDown() override {
        installDesktop(nullptr);
        desktop_.reset();
    }

    // Runs the main loop (where the desktop posts what it saw) until `done`.
    bool runUntil(const std::function<bool()>& done, double seconds = 5) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            RunLoop::main().runUntil(mediaTime() + 0.02);
        }
        return true;
    }

    std::unique_ptr<testing::TestDesktop> x_;
    std::shared_ptr<X11Desktop> desktop_;
};

TEST_F(X11BackendTest, ScreensAreTheMonitorsInThePlatformsCoordinates) {
    auto s = screens();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].frame, Rect(0, 0, 1280, 900));
    EXPECT_EQ(s[1].frame, Rect(1280, 0, 1280, 900));
    EXPECT_EQ(s[0].localizedName, "MAIN");
    EXPECT_EQ(s[0].backingScaleFactor, 1);
    EXPECT_TRUE(infoLookup(s[0].deviceDescription, kScreenNumberKey));
    EXPECT_EQ(displayUUIDString(mainDisplayID()), displayUUIDString(mainDisplayID()));
    EXPECT_EQ(screensStamp(), screensStamp());
}

TEST_F(X11BackendTest, TheFrontClientIsTheFrontApplicationAndMovesThroughAccessibility) {
    testing::ClientSetup setup;
    setup.title = "Draft";
    setup.className = "KestaWriter";
    auto writer = x_->launch(setup);
    ASSERT_TRUE(writer);
    const pid_t pid = writer->pid();
    ASSERT_TRUE(runUntil([&] {
        auto front = Workspace::frontmostApplication();
        return front && front->processIdentifier == pid;
    })) << "openbox focuses a new window";
    auto front = Workspace::frontmostApplication();
    EXPECT_EQ(front->localizedName, "KestaWriter");
    EXPECT_TRUE(Workspace::runningApplication(pid).has_value());

    const AXElement app = AXElement::application(pid);
    auto focused = app.copyAttributeValue(AXAttribute::focusedWindow);
    ASSERT_TRUE(focused) << focused.error();
    const AXElement* window = focused->elementValue();
    ASSERT_TRUE(window);
    EXPECT_EQ(*window->windowNumber(), writer->window());
    auto title = window->copyAttributeValue(AXAttribute::title);
    ASSERT_TRUE(title);
    EXPECT_EQ(*title->stringValue(), "Draft");
    EXPECT_EQ(*window->copyAttributeValue(AXAttribute::subrole)->stringValue(),
              AXRole::standardWindow);
    EXPECT_TRUE(*window->isAttributeSettable(AXAttribute::size));

    // The left half of the main screen, decorations included; read back at once.
    ASSERT_TRUE(window->setAttributeValue(AXAttribute::position, AXValue::point({0, 0})).ok());
    ASSERT_TRUE(window->setAttributeValue(AXAttribute::size, AXValue::size({640, 900})).ok());
    auto position = window->copyAttributeValue(AXAttribute::position);
    auto size = window->copyAttributeValue(AXAttribute::size);
    ASSERT_TRUE(position && size);
    EXPECT_EQ(position->axValue()->pointValue(), Point(0, 0));
    EXPECT_EQ(size->axValue()->sizeValue(), Size(640, 900));

    // The window list says the same, with its owner.
    auto list = windowListCopyWindowInfo(WindowListOption::onScreenOnly, kNullWindowID);
    ASSERT_TRUE(list);
    bool seen = false;
    for (const InfoDictionary& d : *list)
        if (infoLookup(d, kWindowNumberKey)->integerValue() == std::int64_t(writer->window())) {
            seen = true;
            EXPECT_EQ(infoLookup(d, kWindowOwnerPIDKey)->integerValue(), pid);
            EXPECT_EQ(rectFromDictionary(*infoLookup(d, kWindowBoundsKey)->dictionaryValue())
                          .value_or(Rect()),
                      Rect(0, 0, 640, 900));
        }
    EXPECT_TRUE(seen);
}

TEST_F(X11BackendTest, AClientWithABorderOfItsOwnLandsOnTheFrameAskedToo) {
    // Xt programs (xlogo, xterm) make their windows with a border, which the window
    // manager takes off and then counts when it places them.
    testing::ClientSetup setup;
    setup.borderWidth = 1;
    auto logo = x_->launch(setup);
    ASSERT_TRUE(logo);
    const AXElement app = AXElement::application(logo->pid());
    auto windows = app.copyAttributeValue(AXAttribute::windows);
    ASSERT_TRUE(windows && !windows->arrayValue()->empty());
    const AXElement window = *windows->arrayValue()->front().elementValue();
    for (const Rect& target : {Rect(640, 0, 640, 900), Rect(0, 450, 640, 450)}) {
        SCOPED_TRACE(target.origin.x);
        ASSERT_TRUE(
            window.setAttributeValue(AXAttribute::position, AXValue::point(target.origin)).ok());
        ASSERT_TRUE(window.setAttributeValue(AXAttribute::size, AXValue::size(target.size)).ok());
        EXPECT_EQ(window.copyAttributeValue(AXAttribute::frame)->axValue()->rectValue(), target);
    }
}

TEST_F(X11BackendTest, AnApplicationQuitsWhenItsLastWindowLeavesTheClientList) {
    testing::ClientSetup setup;
    setup.className = "KestaWriter";
    setup.title = "One";
    auto one = x_->launch(setup);
    setup.title = "Other";
    auto other = x_->launch(setup);
    ASSERT_TRUE(one && other);
    std::vector<WorkspaceApplication> quit;
    auto& centre = WorkspaceNotificationCenter::shared();
    const auto token =
        centre.addObserver(NSWorkspaceDidTerminateApplicationNotification, std::nullopt,
                           DeliveryTarget::postingThread(), [&](const Notification& n) {
                               if (auto app = WorkspaceApplication::from(n)) quit.push_back(*app);
                           });
    const pid_t pid = one->pid();
    one->quit();
    ASSERT_TRUE(runUntil([&] { return !quit.empty(); })) << "no quit for the first client";
    EXPECT_EQ(quit.front().processIdentifier, pid);
    EXPECT_EQ(quit.front().localizedName, "KestaWriter");
    // A quit for each application that went, and none for one still listed.
    EXPECT_EQ(quit.size(), 1u);
    other->quit();
    EXPECT_TRUE(runUntil([&] { return quit.size() == 2; }));
    centre.removeObserver(token);
}

TEST_F(X11BackendTest, AnActiveTapKeepsAPressMadeWithAModifierOrGivesItOn) {
    testing::ClientSetup setup;
    setup.geometry = {200, 200, 400, 300};
    auto client = x_->launch(setup);
    ASSERT_TRUE(client);
    bool keep = false;
    std::vector<Event> presses;
    auto tap = desktop_->createEventTap(
        eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp),
        EventTap::Kind::active, [&](const Event& e) -> std::optional<Event> {
            if (e.type != EventType::leftMouseDown) return e;
            presses.push_back(e);
            if (keep) return std::nullopt;
            return e;
        });
    tap->addToRunLoop(RunLoop::mainShared());
    tap->setEnabled(true);

    xcb_connection_t* input = x_->connection().raw();
    struct Case {
        const char* what;
        bool keep;
    };
    for (const Case& c : {Case{"kept", true}, Case{"given on", false}}) {
        SCOPED_TRACE(c.what);
        keep = c.keep;
        presses.clear();
        testing::keyDown(input, XKB_KEY_Control_L);
        testing::movePointer(input, 400, 350);
        testing::buttonDown(input, 1);
        testing::buttonUp(input, 1);
        testing::keyUp(input, XKB_KEY_Control_L);
        // A plain middle click after it: once the client has that, it has had the first.
        testing::buttonDown(input, 2);
        testing::buttonUp(input, 2);
        std::string seen;
        ASSERT_TRUE(runUntil([&] {
            seen += client->output();
            return seen.find("button 2") != std::string::npos;
        })) << seen;
        EXPECT_EQ(seen.find("button 1") == std::string::npos, c.keep) << seen;
        // The tap had the press once, with its modifier and place.
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_TRUE(presses[0].modifierFlags & EventModifierFlags::control);
        EXPECT_EQ(presses[0].tapLocation, Point(400, 350));
    }
    tap->invalidate();
}

TEST_F(X11BackendTest, AWindowThatKeepsItsPlaceLeavesNoOffsetForLaterMoves) {
    testing::ClientSetup setup;
    setup.title = "Stays";
    setup.geometry = {300, 200, 400, 300};
    setup.stayPut = true;
    auto stays = x_->launch(setup);
    ASSERT_TRUE(stays);
    const AXElement app = AXElement::application(stays->pid());
    auto windows = app.copyAttributeValue(AXAttribute::windows);
    ASSERT_TRUE(windows && !windows->arrayValue()->empty());
    const AXElement window = *windows->arrayValue()->front().elementValue();
    auto frame = [&] {
        return window.copyAttributeValue(AXAttribute::frame)->axValue()->rectValue();
    };
    const auto home = frame();
    ASSERT_TRUE(home);
    // Sent a few pixels off, again and again: each time it goes back.
    const Point aside{home->origin.x + 10, home->origin.y};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(window.setAttributeValue(AXAttribute::position, AXValue::point(aside)).ok());
    ASSERT_TRUE(x_->waitUntil([&] { return frame() == home; }));
    // Free to move, it lands exactly where it is sent.
    stays->tell("free\n");
    ASSERT_TRUE(window.setAttributeValue(AXAttribute::position, AXValue::point(aside)).ok());
    EXPECT_TRUE(x_->waitUntil([&] { return frame() && frame()->origin == aside; }))
        << frame()->origin.x;
}

TEST_F(X11BackendTest, AHotKeyPressReachesItsHandlerOnTheMainLoop) {
    std::vector<std::uint32_t> pressed;
    installHotKeyHandler([&](const HotKeyEvent& e) {
        pressed.push_back(e.hotKeyID()->id);
        return kNoErr;
    });
    constexpr std::uint32_t kLeftArrow = 123;
    auto ref = registerEventHotKey(kLeftArrow, HotKeyModifier::control | HotKeyModifier::option,
                                   {fourCharCode("Kest"), 7});
    ASSERT_TRUE(ref.hasValue());

    testing::pressKeys(x_->connection().raw(), {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Left});
    ASSERT_TRUE(runUntil([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{7});
}

TEST_F(X11BackendTest, TheServerGoingAwayIsToldOnTheMainLoopAndNothingHangs) {
    std::string told;
    desktop_->setServerLostHandler([&](const std::string& why) { told = why; });
    x_->killServer();
    ASSERT_TRUE(runUntil([&] { return !told.empty(); }));
    EXPECT_NE(told.find("X server"), std::string::npos);
    EXPECT_FALSE(windowListCopyWindowInfo(WindowListOption::all, kNullWindowID).has_value());
    EXPECT_FALSE(AXElement::application(1).copyAttributeValue(AXAttribute::windows).hasValue());
}

}  // namespace
}  // namespace platform::x11
