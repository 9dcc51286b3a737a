#pragma once
// Haptic taps on the trackpads: played through the multitouch actuators where the
// system has the actuator library and devices, else handed to the system's haptic
// feedback performer. A tap asked for within 0.1 s of a click or key press plays
// nothing (the platform gives its own feedback for those).
//
// A Haptics object takes what it needs from its environment (the actuator
// library, the I/O registry, the current event, the feedback performer), so
// tests give fakes; OrrinvelHaptics uses the process's own. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/events.h"
#include "platform/hid_registry.h"

namespace house {

// Feedback patterns: 0 generic, 1 alignment, 2 level change.
enum class HapticPattern : int { generic = 0, alignment = 1, levelChange = 2 };

class Haptics {
  public:
    // The actuator functions of the multitouch library.
    struct Library {
        std::function<std::shared_ptr<void>(std::uint64_t deviceID)> create;  // null: none
        std::function<std::int32_t(void* actuator)> open;                      // 0: success
        std::function<std::int32_t(void* actuator, std::int32_t actuation, std::int32_t, double, double)> actuate;
    };
    struct Environment {
        std::function<std::optional<Library>()> loadLibrary;  // asked once
        std::shared_ptr<platform::HIDRegistry> registry;
        std::function<std::optional<platform::Event>()> currentEvent;
        std::function<double()> uptime;
        std::function<void(HapticPattern)> feedback;  // the system's haptic feedback performer
    };
    explicit Haptics(Environment env);

    void perform(HapticPattern pattern);
    // True when at least one trackpad actuator played the actuation.
    bool actuate(std::int32_t actuation);
    // The ids of the multitouch devices in registry order.
    std::vector<std::uint64_t> multitouchDeviceIDs() const;
    // The actuation id of a pattern: 3 alignment, 4 level change, 6 otherwise.
    static std::int32_t actuationID(HapticPattern pattern);

  private:
    Environment env_;
    bool loaded_ = false;
    std::optional<Library> library_;
    std::vector<std::shared_ptr<void>> actuators_;
    std::optional<double> lastScan_;
};

namespace OrrinvelHaptics {
// The process's haptics: on this system there is no actuator library, so taps go
// to the feedback performer (none is installed by default).
Haptics& shared();
void perform(HapticPattern pattern);
bool actuate(std::int32_t actuation);
std::vector<std::uint64_t> multitouchDeviceIDs();
}  // namespace OrrinvelHaptics

}  // namespace house
