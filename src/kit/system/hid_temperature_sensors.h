#pragma once
// Temperatures published as services of the HID event system (usage page 0xFF00,
// usage 5): the services and their product names are gathered once, when the
// object is made; a read returns the current temperature (event type 15, field
// 0xF0000) of every service whose product name begins with one of the given
// prefixes, in the event system's order. Non-finite values are left out.
//
// Construction fails when the library, one of its required functions or the client
// is missing. Any thread; one lock makes reads one at a time.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/hid_event_system.h"

namespace orrinvel {

struct HIDTemperature {
    std::string name;
    double value = 0;
    friend bool operator==(const HIDTemperature&, const HIDTemperature&) = default;
};

class HIDTemperatureSensors {
  public:
    static constexpr std::uint32_t usagePage = 0xFF00;
    static constexpr std::uint32_t usage = 5;
    static constexpr std::int64_t temperatureEvent = 15;
    static constexpr std::int32_t temperatureField = 15 << 16;

    static std::shared_ptr<HIDTemperatureSensors> create(
        const std::optional<platform::HIDEventSystemLibrary>& library =
            platform::loadHIDEventSystem());
    ~HIDTemperatureSensors();
    HIDTemperatureSensors(const HIDTemperatureSensors&) = delete;
    HIDTemperatureSensors& operator=(const HIDTemperatureSensors&) = delete;

    // An empty prefix list reads every service.
    std::vector<HIDTemperature> read(const std::vector<std::string>& prefixes);
    std::size_t sensorCount() const { return sensors_.size(); }

  private:
    HIDTemperatureSensors(platform::HIDEventSystemLibrary library, platform::HIDHandle client)
        : library_(std::move(library)), client_(client) {}

    std::mutex lock_;
    platform::HIDEventSystemLibrary library_;
    platform::HIDHandle client_;
    std::vector<std::pair<std::string, platform::HIDHandle>> sensors_;
};

}  // namespace orrinvel
