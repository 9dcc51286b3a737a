// The simulated keyboard's modifier keys: what holding and releasing them sends, what
// key presses carry meanwhile, and a desktop that gives no local monitor.
#include <gtest/gtest.h>

#include <vector>

#include "platform/events.h"
#include "platform/hot_keys.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

using sim::SimDesktop;

constexpr std::uint64_t kControl = EventModifierFlags::control;
constexpr std::uint64_t kOption = EventModifierFlags::option;
constexpr std::uint64_t kCommand = EventModifierFlags::command;
constexpr std::uint64_t kCapsLock = EventModifierFlags::capsLock;

struct Seen {
    EventType type;
    std::uint16_t keyCode;
    std::uint64_t flags;
    friend bool operator==(const Seen&, const Seen&) = default;
};
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{" << static_cast<int>(s.type) << ", key " << s.keyCode << ", flags " << std::hex
        << s.flags << "}";
}

class KeyboardTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1000, 800}});
        own = desktop->addWindow({.pid = desktop->ownPid(), .bounds = {100, 100, 200, 200}});
        desktop->setKeyWindow(own);
        monitor = addLocalMonitor(
            eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::flagsChanged),
            [this](const Event& e) -> std::optional<Event> {
                seen.push_back({e.type, e.keyCode, e.modifierFlags});
                return std::nullopt;
            });
    }
    void run() { RunLoop::main().runUntilIdle(); }
    std::shared_ptr<SimDesktop> desktop;
    WindowID own = 0;
    std::unique_ptr<EventMonitor> monitor;
    std::vector<Seen> seen;
};

TEST_F(KeyboardTest, EachModifierChangeSendsTheFlagsHeldAfterIt) {
    desktop->holdModifiers(kControl | kOption);
    desktop->holdModifiers(kControl);  // already down: nothing changes
    desktop->pressKey(40);
    desktop->releaseModifiers(kOption);
    desktop->pressKey(40, kCommand);
    desktop->releaseModifiers(kControl | kCommand);  // command was never held
    run();
    const std::vector<Seen> expected{
        {EventType::flagsChanged, 59, kControl},
        {EventType::flagsChanged, 58, kControl | kOption},
        {EventType::keyDown, 40, kControl | kOption},
        {EventType::flagsChanged, 58, kControl},
        {EventType::keyDown, 40, kControl | kCommand},
        {EventType::flagsChanged, 59, 0},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(desktop->heldModifiers(), 0u);
}

TEST_F(KeyboardTest, CapsLockIsHeldLikeTheOthers) {
    desktop->holdModifiers(kCapsLock | kControl);
    desktop->pressKey(40);
    run();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), (Seen{EventType::keyDown, 40, kCapsLock | kControl}));
    EXPECT_EQ(desktop->heldModifiers(), kCapsLock | kControl);
}

TEST_F(KeyboardTest, HeldModifiersMakeAHotKeyCombination) {
    std::vector<std::uint32_t> pressed;
    auto handler = installHotKeyHandler([&](const HotKeyEvent& e) {
        if (auto id = e.hotKeyID()) pressed.push_back(id->id);
        return kNoErr;
    });
    auto ref = registerEventHotKey(123, HotKeyModifier::control | HotKeyModifier::option,
                                   {fourCharCode("Kvrn"), 7});
    ASSERT_TRUE(ref.hasValue());
    desktop->holdModifiers(kControl | kOption);
    desktop->pressKey(123);
    run();
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{7});
    EXPECT_EQ(desktop->inputDeliveries().back().receiver, sim::InputDelivery::Receiver::hotKey);
    unregisterEventHotKey(*ref);
    removeHotKeyHandler(handler);
}

TEST_F(KeyboardTest, ARefusingDesktopGivesNoLocalMonitor) {
    desktop->setRefusesLocalMonitors(true);
    EXPECT_EQ(addLocalMonitor(eventMaskBit(EventType::keyDown),
                              [](const Event& e) { return std::optional(e); }),
              nullptr);
    // What was given before keeps working.
    desktop->pressKey(40);
    run();
    EXPECT_EQ(seen.size(), 1u);
    desktop->setRefusesLocalMonitors(false);
    EXPECT_NE(addLocalMonitor(eventMaskBit(EventType::keyDown),
                              [](const Event& e) { return std::optional(e); }),
              nullptr);
}

}  // namespace
}  // namespace platform
