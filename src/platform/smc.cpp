#include "platform/smc.h"
#include "platform/hid_event_system.h"

namespace platform {

// No System Management Controller and no HID event system on Linux.
std::unique_ptr<SMCConnection> openSMC() {
    return nullptr;
}
std::optional<HIDEventSystemLibrary> loadHIDEventSystem() {
    return std::nullopt;
}

}  // namespace platform
