#include "platform/sim/os_version.h"

#include <atomic>

#include "platform/os_version.h"

namespace platform {
namespace {
std::atomic<int> gMajor{sim::defaultOSMajorVersion};
}  // namespace

int osMajorVersion() {
    return gMajor.load(std::memory_order_relaxed);
}

void sim::setOSMajorVersion(int major) {
    gMajor.store(major, std::memory_order_relaxed);
}

}  // namespace platform
