#pragma once
// The simulated desktop's side of cooperative activation (platform/app_activation.h):
// which applications refuse an activation handed to them, the yields and openings
// this program made. State of the current desktop; a fresh desktop starts clean.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

struct SimActivation {
    // Activations handed to `pid` from this program are refused until cleared.
    static void setRefusesActivationFrom(pid_t pid, bool refuses);
    static void setMenuBarOwner(std::optional<pid_t> pid);
    // What this program asked, in order.
    static std::vector<pid_t> yields();
    static std::vector<std::string> openedApplications();
    // Opening this program's own bundle while it runs (what the settings window's
    // activation check does).
    static int selfReopens();
};

}  // namespace platform::sim
