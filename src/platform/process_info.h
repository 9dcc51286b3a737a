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
};

}  // namespace platform
