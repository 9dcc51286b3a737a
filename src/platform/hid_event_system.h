#pragma once
// The HID event system's client functions, which the platform does not publish:
// they are looked up by name at run time, each of them may be missing.
//
// Services, clients and events are opaque handles; none is 0. Linux has no event
// system: loadHIDEventSystem() gives none there. Tests hand the sensors a library
// of their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/info_value.h"

namespace platform {

using HIDHandle = std::uint64_t;

struct HIDEventSystemLibrary {
    // IOHIDEventSystemClientCreate: a client, or 0.
    std::function<HIDHandle()> clientCreate;
    // IOHIDEventSystemClientCopyServices: the client's services; none when it has no list.
    std::function<std::optional<std::vector<HIDHandle>>(HIDHandle client)> copyServices;
    // IOHIDServiceClientCopyProperty: a property of a service, if any.
    std::function<std::optional<InfoValue>(HIDHandle service, const std::string& key)> copyProperty;
    // IOHIDServiceClientConformsTo.
    std::function<bool(HIDHandle service, std::uint32_t usagePage, std::uint32_t usage)> conformsTo;
    // IOHIDServiceClientCopyEvent: the service's current event of a type, or 0.
    std::function<HIDHandle(HIDHandle service, std::int64_t type, std::int32_t, std::int32_t)>
        copyEvent;
    // IOHIDEventGetFloatValue.
    std::function<double(HIDHandle event, std::int32_t field)> getFloatValue;
    // Releases a client, service or event handle.
    std::function<void(HIDHandle)> release;
    // IOHIDEventSystemClientSetMatching (optional even where the others exist).
    std::function<void(HIDHandle client, const InfoDictionary& matching)> setMatching;
};

// The framework's functions; none when the framework cannot be loaded (always on Linux).
std::optional<HIDEventSystemLibrary> loadHIDEventSystem();

}  // namespace platform
