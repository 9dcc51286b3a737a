#include "view/environment.h"

#include <atomic>

namespace view {

namespace {
std::atomic<int> gSystemMajorVersion{15};
}  // namespace

int systemMajorVersion() {
    return gSystemMajorVersion.load();
}
void setSystemMajorVersion(int major) {
    gSystemMajorVersion.store(major);
}

}  // namespace view
