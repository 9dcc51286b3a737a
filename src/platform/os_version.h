#pragma once
// The major version of the running system, for texts and paths that differ by
// version (a settings pane renamed in 27). Implemented by the simulated desktop
// (platform/sim/os_version.h), where it is 26 unless a test or the demo sets
// another. Any thread.

namespace platform {

int osMajorVersion();

}  // namespace platform
