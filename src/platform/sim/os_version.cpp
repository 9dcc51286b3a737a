#include "platform/sim/os_version.h"

#include <atomic>

#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {
std::atomic<int> gMajor{defaultOSMajorVersion};
}  // namespace

int SimDesktop::osMajorVersion() const {
    return gMajor.load(std::memory_order_relaxed);
}

void setOSMajorVersion(int major) {
    gMajor.store(major, std::memory_order_relaxed);
}

}  // namespace platform::sim
