#pragma once
// The major version of the running system, for texts and paths that differ by
// version (a settings pane renamed in 27). Answered by the installed desktop
// (platform/desktop.h); on the simulated one (platform/sim/os_version.h) it is 26
// unless a test or the demo sets another. Any thread.

namespace platform {

int osMajorVersion();

}  // namespace platform
