#pragma once
// What the process knows about the machine it runs on: physical memory, the
// number of processors, the time since start, the Low Power Mode flag with its
// change notice, the thermal state and the operating system's version.
//
// Any thread may read these. On Linux there is no Low Power Mode: the flag is
// false unless a test sets it, and setting it posts
// powerStateDidChangeNotification on the default notification centre. The thermal
// state is always nominal. The version is the simulated desktop's (a test may set it).

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct ProcessInfo {
    enum class ThermalState { nominal, fair, serious, critical };

    static constexpr std::string_view powerStateDidChangeNotification =
        "NSProcessInfoPowerStateDidChangeNotification";

    // Bytes of physical memory.
    static std::uint64_t physicalMemory();
    static int processorCount();
    // Seconds since the machine (or the virtual clock) started.
    static double systemUptime();

    static bool isLowPowerModeEnabled();
    // Changes the flag; a change posts powerStateDidChangeNotification.
    static void setLowPowerModeEnabledForTesting(bool enabled);

    static ThermalState thermalState() { return ThermalState::nominal; }

    // "Version 14.5 (Build 23F79)" in the platform's form.
    static std::string operatingSystemVersionString();
    static void setOperatingSystemVersionStringForTesting(std::string text);

    // The version's numbers, read from the version text ("Version 26.1 …" gives 26, 1,
    // 0); zeros for a text that holds none.
    struct OperatingSystemVersion {
        int majorVersion = 0;
        int minorVersion = 0;
        int patchVersion = 0;
        friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
    };
    static OperatingSystemVersion operatingSystemVersion();
    // Makes the simulated system that major version ("Version N.0 (Build sim)").
    static void setOperatingSystemMajorVersionForTesting(int majorVersion);
    // Reads the numbers of a version text.
    static OperatingSystemVersion parseOperatingSystemVersion(std::string_view text);
};

}  // namespace platform
