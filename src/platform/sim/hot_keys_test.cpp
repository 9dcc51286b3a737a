#include "platform/hot_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/thread.h"

namespace platform {
namespace {

using sim::InputDelivery;
using sim::SimDesktop;

constexpr std::uint16_t kLeftArrow = 123;
constexpr std::uint16_t kKeyA = 0;
constexpr std::uint32_t kSignature = fourCharCode("Kvrn");
const std::uint64_t kControlOption = EventModifierFlags::control | EventModifierFlags::option;
const std::uint32_t kControlOptionMask = HotKeyModifier::control | HotKeyModifier::option;

class HotKeysTest : public testing::Test {
protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1440, 900}});
        editor = desktop->launch({.localizedName = "Editor"});
        handler = installHotKeyHandler([this](const HotKeyEvent& e) {
            auto id = e.hotKeyID();
            if (!id || id->signature != kSignature) return kEventNotHandledErr;
            EXPECT_TRUE(isMainThread());
            pressed.push_back(id->id);
            return kNoErr;
        });
    }
    std::shared_ptr<SimDesktop> desktop;
    pid_t editor = 0;
    HotKeyHandlerRef handler;
    std::vector<std::uint32_t> pressed;
};

TEST_F(HotKeysTest, PressOfARegisteredCombinationReachesTheHandlerOnTheMainLoop) {
    auto ref = registerEventHotKey(kLeftArrow, kControlOptionMask, {kSignature, 1});
    ASSERT_TRUE(ref.hasValue());
    desktop->pressKey(kLeftArrow, kControlOption);
    EXPECT_TRUE(pressed.empty());  // delivered on the main run loop, not in the press
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});
    EXPECT_EQ(desktop->inputDeliveries().front().receiver, InputDelivery::Receiver::hotKey);

    // Other modifiers are another combination: it goes to the front application.
    desktop->pressKey(kLeftArrow, EventModifierFlags::control);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(pressed.size(), 1u);
    EXPECT_EQ(desktop->inputDeliveries().back().receiver, InputDelivery::Receiver::application);
    EXPECT_EQ(desktop->inputDeliveries().back().pid, editor);

    EXPECT_EQ(unregisterEventHotKey(*ref), kNoErr);
    EXPECT_EQ(unregisterEventHotKey(*ref), kEventHotKeyInvalidErr);
    desktop->pressKey(kLeftArrow, kControlOption);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(HotKeysTest, ACombinationCanBeRefusedWithAnyStatus) {
    desktop->refuseHotKey(kLeftArrow, kControlOptionMask, kEventParameterNotFoundErr);
    auto refused = registerEventHotKey(kLeftArrow, kControlOptionMask, {kSignature, 1});
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error(), kEventParameterNotFoundErr);
    // Other combinations are not concerned.
    EXPECT_TRUE(registerEventHotKey(kKeyA, HotKeyModifier::command, {kSignature, 2}).hasValue());
}

TEST_F(HotKeysTest, CombinationsAlreadyHeldAreRefused) {
    const pid_t other = desktop->launch({.localizedName = "Launcher"});
    desktop->holdHotKey(kLeftArrow, kControlOptionMask, other);
    auto taken = registerEventHotKey(kLeftArrow, kControlOptionMask, {kSignature, 1});
    ASSERT_FALSE(taken.hasValue());
    EXPECT_EQ(taken.error(), kEventHotKeyExistsErr);
    desktop->pressKey(kLeftArrow, kControlOption);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(desktop->inputDeliveries().back(),
              (InputDelivery{desktop->inputDeliveries().back().event, InputDelivery::Receiver::otherApplicationHotKey,
                             other}));

    ASSERT_TRUE(registerEventHotKey(kKeyA, HotKeyModifier::command, {kSignature, 2}).hasValue());
    EXPECT_EQ(registerEventHotKey(kKeyA, HotKeyModifier::command, {kSignature, 3}).error(), kEventHotKeyExistsErr);
}

TEST_F(HotKeysTest, HandlersRunLastInstalledFirstUntilOneHandlesTheEvent) {
    std::vector<std::string> calls;
    auto passing = installHotKeyHandler([&](const HotKeyEvent&) {
        calls.push_back("other signature");
        return kEventNotHandledErr;
    });
    ASSERT_TRUE(registerEventHotKey(kKeyA, HotKeyModifier::control, {kSignature, 7}).hasValue());
    desktop->pressKey(kKeyA, EventModifierFlags::control);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"other signature"});
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{7});

    EXPECT_EQ(removeHotKeyHandler(passing), kNoErr);
    EXPECT_EQ(HotKeyEvent(std::nullopt).hotKeyID().error(), kEventParameterNotFoundErr);
}

TEST_F(HotKeysTest, AnActiveTapOnItsOwnThreadSeesInputFirstAndMaySwallowIt) {
    SerialQueue tapQueue("tap");
    std::vector<EventType> seen;
    auto tap = EventTap::create(eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::leftMouseDown),
                                EventTap::Kind::active, [&](const Event& e) -> std::optional<Event> {
                                    EXPECT_TRUE(tapQueue.isCurrent());
                                    seen.push_back(e.type);
                                    if (e.type == EventType::keyDown) return std::nullopt;
                                    return e;
                                });
    ASSERT_TRUE(tap);
    tap->addToRunLoop(tapQueue.runLoop().shared_from_this());
    ASSERT_TRUE(registerEventHotKey(kKeyA, HotKeyModifier::control, {kSignature, 1}).hasValue());
    desktop->pressKey(kKeyA, EventModifierFlags::control);
    tapQueue.sync([] {});
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(desktop->inputDeliveries().front().receiver, InputDelivery::Receiver::swallowedByTap);

    desktop->mouseDown({100, 100});
    tapQueue.sync([] {});
    EXPECT_EQ(seen, (std::vector<EventType>{EventType::keyDown, EventType::leftMouseDown}));
    tap->setEnabled(false);
    desktop->pressKey(kKeyA, EventModifierFlags::control);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});

    desktop->setTrusted(false);
    EXPECT_EQ(EventTap::create(eventMaskBit(EventType::keyDown), EventTap::Kind::active, nullptr), nullptr);
}

TEST_F(HotKeysTest, GlobalMonitorsSeeOtherApplicationsInputAndTitleBarDragsMoveTheWindow) {
    const WindowID w = desktop->addWindow({.pid = editor, .bounds = {100, 100, 400, 300}});
    std::vector<Event> events;
    auto monitor = addGlobalMonitor(eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseDragged),
                                    [&](const Event& e) { events.push_back(e); });
    // (110, 790) bottom-left is (110, 110) top-left: inside the title bar.
    desktop->mouseDown({110, 790}, EventModifierFlags::command);
    desktop->mouseDrag({160, 770});
    desktop->mouseUp({160, 770});
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].tapLocation, (Point{110, 110}));
    EXPECT_EQ(events[0].modifierFlags, EventModifierFlags::command);
    EXPECT_EQ(desktop->window(w)->bounds, Rect(150, 120, 400, 300));
    EXPECT_EQ(desktop->inputDeliveries().front().pid, editor);

    monitor->remove();
    desktop->mouseDown({110, 790});
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(events.size(), 2u);
}

}  // namespace
}  // namespace platform
