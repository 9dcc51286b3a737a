// The simulated keyboard's modifier keys and the refusal of local monitors.
#include <array>
#include <utility>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/sim/backend.h"
#include "platform/sim/sim_desktop.h"

namespace platform::sim {

namespace {
// Each modifier flag with the key code of its left-hand key, in the order a hand
// presses them.
constexpr std::array<std::pair<std::uint64_t, std::uint16_t>, 6> kModifierKeys{{
    {EventModifierFlags::control, 59},
    {EventModifierFlags::option, 58},
    {EventModifierFlags::shift, 56},
    {EventModifierFlags::command, 55},
    {EventModifierFlags::capsLock, 57},
    {EventModifierFlags::function, 63},
}};
}  // namespace

void SimDesktop::sendFlagsChanged(std::uint16_t keyCode, std::uint64_t flags) {
    Event e;
    e.type = EventType::flagsChanged;
    e.keyCode = keyCode;
    e.modifierFlags = flags;
    e.timestamp = mediaTime();
    {
        std::lock_guard<std::mutex> g(mutex_);
        e.location = mouse_;
    }
    deliver(e, 0);
}

void SimDesktop::holdModifiers(std::uint64_t modifierFlags) {
    for (const auto& [flag, keyCode] : kModifierKeys) {
        if (!(modifierFlags & flag)) continue;
        std::uint64_t now = 0;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (heldModifiers_ & flag) continue;
            heldModifiers_ |= flag;
            now = heldModifiers_;
        }
        sendFlagsChanged(keyCode, now);
    }
}

void SimDesktop::releaseModifiers(std::uint64_t modifierFlags) {
    for (const auto& [flag, keyCode] : kModifierKeys) {
        if (!(modifierFlags & flag)) continue;
        std::uint64_t now = 0;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (!(heldModifiers_ & flag)) continue;
            heldModifiers_ &= ~flag;
            now = heldModifiers_;
        }
        sendFlagsChanged(keyCode, now);
    }
}

std::uint64_t SimDesktop::heldModifiers() const {
    std::lock_guard<std::mutex> g(mutex_);
    return heldModifiers_;
}

void SimDesktop::setRefusesLocalMonitors(bool refuses) {
    std::lock_guard<std::mutex> g(mutex_);
    refusesLocalMonitors_ = refuses;
}

bool SimDesktop::Backend::refusesLocalMonitors(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return d.refusesLocalMonitors_;
}

}  // namespace platform::sim
