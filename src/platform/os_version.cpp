#include "platform/os_version.h"

#include "platform/desktop.h"

namespace platform {

int osMajorVersion() { return currentDesktop()->osMajorVersion(); }

}  // namespace platform
