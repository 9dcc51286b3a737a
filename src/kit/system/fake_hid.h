#pragma once
// Tests only: an HID event system with a table of services.

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid_event_system.h"

namespace orrinvel::testing {

struct FakeHIDService {
    std::optional<std::string> product;
    double temperature = NAN;
    bool conforms = true;
    bool hasEvent = true;
};

struct FakeHIDState {
    std::vector<FakeHIDService> services;
    std::optional<platform::InfoDictionary> matching;
    int creates = 0;
    int liveEvents = 0;
};

// A library over `state`; `missing` names one function to leave out.
inline platform::HIDEventSystemLibrary fakeHIDLibrary(std::shared_ptr<FakeHIDState> state,
                                                      const std::string& missing = "") {
    platform::HIDEventSystemLibrary lib;
    // Handles: client 1; service i → 100 + i; event of service i → 1000 + i.
    lib.clientCreate = [state] {
        ++state->creates;
        return platform::HIDHandle{1};
    };
    lib.copyServices = [state](platform::HIDHandle) {
        std::vector<platform::HIDHandle> handles;
        for (std::size_t i = 0; i < state->services.size(); ++i) handles.push_back(100 + i);
        return std::optional(handles);
    };
    lib.copyProperty = [state](platform::HIDHandle s,
                               const std::string& key) -> std::optional<platform::InfoValue> {
        const auto& service = state->services.at(s - 100);
        if (key != "Product" || !service.product) return std::nullopt;
        return platform::InfoValue(*service.product);
    };
    lib.conformsTo = [state](platform::HIDHandle s, std::uint32_t page, std::uint32_t usage) {
        return state->services.at(s - 100).conforms && page == 0xFF00 && usage == 5;
    };
    lib.copyEvent = [state](platform::HIDHandle s, std::int64_t type, std::int32_t, std::int32_t) {
        if (type != 15 || !state->services.at(s - 100).hasEvent) return platform::HIDHandle{0};
        ++state->liveEvents;
        return platform::HIDHandle{1000 + (s - 100)};
    };
    lib.getFloatValue = [state](platform::HIDHandle e, std::int32_t field) {
        return field == 0xF0000 ? state->services.at(e - 1000).temperature : NAN;
    };
    lib.release = [state](platform::HIDHandle h) {
        if (h >= 1000) --state->liveEvents;
    };
    lib.setMatching = [state](platform::HIDHandle, const platform::InfoDictionary& m) {
        state->matching = m;
    };
    if (missing == "IOHIDEventSystemClientCreate") lib.clientCreate = nullptr;
    if (missing == "IOHIDServiceClientCopyEvent") lib.copyEvent = nullptr;
    if (missing == "IOHIDEventGetFloatValue") lib.getFloatValue = nullptr;
    if (missing == "IOHIDEventSystemClientSetMatching") lib.setMatching = nullptr;
    return lib;
}

}  // namespace orrinvel::testing
