#include "desktop/hot_key_center.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace kesta {
namespace {

using platform::sim::SimDesktop;

constexpr KeyCode kF5{96};
const KeyShortcut kControlOptionLeft{KeyCode::leftArrow, {KeyModifiers::control, KeyModifiers::option}};
const std::uint64_t kControlOptionFlags = platform::EventModifierFlags::control | platform::EventModifierFlags::option;

class HotKeyCenterTest : public testing::Test {
protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        center = KestaHotKeyCenter::create();
        center->onPress = [this](const ShortcutTarget& t) { pressed.push_back(t.id()); };
    }
    std::shared_ptr<SimDesktop> desktop;
    std::shared_ptr<KestaHotKeyCenter> center;
    std::vector<std::string> pressed;
};

TEST_F(HotKeyCenterTest, IdsFollowTheRegistrationListAndStayTheSame) {
    const auto picker = ShortcutTarget::sizePicker();
    const auto layoutB = ShortcutTarget::layout("b"), layoutA = ShortcutTarget::layout("a");
    const std::unordered_map<ShortcutTarget, KeyShortcut> shortcuts{
        {ShortcutTarget(WindowAction(WindowAction::leftHalf)), kControlOptionLeft},
        {picker, {KeyCode::g, {KeyModifiers::control, KeyModifiers::option}}},
        {layoutB, {KeyCode::b, {KeyModifiers::command, KeyModifiers::option}}},
        {layoutA, {KeyCode::a, {KeyModifiers::command, KeyModifiers::option}}},
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        center->registerHotKeys(shortcuts);
        EXPECT_EQ(center->actionsByID, (std::unordered_map<std::uint32_t, ShortcutTarget>{
                                           {1, ShortcutTarget(WindowAction(WindowAction::leftHalf))},
                                           {45, picker},
                                           {46, layoutA},
                                           {47, layoutB},
                                       }));
        EXPECT_EQ(center->refs.size(), 4u);
        for (const auto& [target, status] : center->status) EXPECT_EQ(status, 0) << target;
    }
}

TEST_F(HotKeyCenterTest, OnlyAllowedShortcutsAreRegistered) {
    const ShortcutTarget shiftOnly{WindowAction(WindowAction::rightHalf)}, function{WindowAction(WindowAction::maximize)};
    center->registerHotKeys({{shiftOnly, {KeyCode::r, {KeyModifiers::shift}}}, {function, {kF5, {}}}});
    EXPECT_FALSE(center->status.contains(shiftOnly));
    EXPECT_EQ(center->status.at(function), 0);
    EXPECT_TRUE(center->refs.contains(function));
}

TEST_F(HotKeyCenterTest, ACombinationHeldElsewhereIsReportedTakenAndItsPressGoesThere) {
    const pid_t other = desktop->launch({.localizedName = "Launcher"});
    desktop->holdHotKey(KeyCode::leftArrow.rawValue, platform::HotKeyModifier::control | platform::HotKeyModifier::option,
                        other);
    const ShortcutTarget left{WindowAction(WindowAction::leftHalf)}, right{WindowAction(WindowAction::rightHalf)};
    center->registerHotKeys(
        {{left, kControlOptionLeft}, {right, {KeyCode::rightArrow, {KeyModifiers::control, KeyModifiers::option}}}});
    EXPECT_EQ(center->status.at(left), platform::kEventHotKeyExistsErr);
    EXPECT_FALSE(center->refs.contains(left));
    EXPECT_EQ(center->status.at(right), 0);

    desktop->pressKey(KeyCode::leftArrow.rawValue, kControlOptionFlags);
    desktop->pressKey(KeyCode::rightArrow.rawValue, kControlOptionFlags);
    EXPECT_TRUE(pressed.empty());  // presses arrive on the main run loop
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(pressed, std::vector<std::string>{"rightHalf"});
    EXPECT_EQ(desktop->inputDeliveries().front().pid, other);
}

TEST_F(HotKeyCenterTest, UnregisteringEmptiesEverythingAndLaterPressesDoNothing) {
    const ShortcutTarget left{WindowAction(WindowAction::leftHalf)};
    center->registerHotKeys({{left, kControlOptionLeft}});
    const auto handler = center->handler;
    center->unregisterHotKeys();
    EXPECT_TRUE(center->status.empty());
    EXPECT_TRUE(center->refs.empty());
    EXPECT_TRUE(center->actionsByID.empty());
    EXPECT_EQ(center->handler, handler);  // kept for the life of the centre

    const platform::HotKeyEvent event(platform::EventHotKeyID{KestaHotKeyCenter::signature, 1});
    EXPECT_EQ(center->handleHotKeyEvent(&event), platform::kNoErr);
    desktop->pressKey(KeyCode::leftArrow.rawValue, kControlOptionFlags);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(pressed.empty());

    // Registering again re-uses the handler.
    center->registerHotKeys({{left, kControlOptionLeft}});
    EXPECT_EQ(center->handler, handler);
    desktop->pressKey(KeyCode::leftArrow.rawValue, kControlOptionFlags);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(pressed, std::vector<std::string>{"leftHalf"});
}

TEST_F(HotKeyCenterTest, EventsOfOtherSignaturesOrWithoutIdArePassedOn) {
    center->registerHotKeys({});
    EXPECT_TRUE(center->handler.has_value());  // installed even for an empty map
    const platform::HotKeyEvent foreign(platform::EventHotKeyID{platform::fourCharCode("Abcd"), 1});
    const platform::HotKeyEvent bare(std::nullopt);
    EXPECT_EQ(center->handleHotKeyEvent(&foreign), platform::kEventNotHandledErr);
    EXPECT_EQ(center->handleHotKeyEvent(&bare), platform::kEventNotHandledErr);
    EXPECT_EQ(center->handleHotKeyEvent(nullptr), platform::kEventNotHandledErr);
}

TEST_F(HotKeyCenterTest, AHandlerOutlivingItsCentrePassesPressesOn) {
    center->registerHotKeys({{ShortcutTarget(WindowAction(WindowAction::leftHalf)), kControlOptionLeft}});
    center.reset();  // its hot key stays registered, as the owner forgot to unregister
    desktop->pressKey(KeyCode::leftArrow.rawValue, kControlOptionFlags);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(pressed.empty());
}

}  // namespace
}  // namespace kesta
