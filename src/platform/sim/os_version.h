#pragma once
// The simulated system's major version (platform::osMajorVersion). Any thread.

namespace platform::sim {

inline constexpr int defaultOSMajorVersion = 26;
void setOSMajorVersion(int major);

}  // namespace platform::sim
