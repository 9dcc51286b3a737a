#pragma once
// The shared objects every settings view reads and acts through: the router, the
// controller (its state, preferences and engine), the updater and the relaunch. The
// window passes the shared instances; tests make their own. Main thread.

#include <functional>
#include <string>

#include "app/kesta_controller.h"
#include "app/kesta_relaunch.h"
#include "app/kesta_updater.h"
#include "app_model/kesta_preferences.h"
#include "ui/settings/settings_router.h"

namespace kesta {

struct SettingsContext {
    KestaSettingsRouter* router = nullptr;
    KestaController* controller = nullptr;
    KestaUpdater* updater = nullptr;
    KestaRelaunch* relaunch = nullptr;

    KestaPreferences& preferences() const { return controller->preferences(); }
    // The shared instances of the process.
    static SettingsContext shared();
};

// The maker's web address, host name only, and its pages.
inline constexpr const char* kMakerHost = "quennorbask.app";
std::string makerURL(const std::string& path = "");

// The main bundle's short version text; empty when the bundle has none or it is not text.
std::string bundleShortVersion();
// Overrides the version text (tests and the demo); none: the bundle's again.
void setBundleShortVersionForTesting(std::optional<std::string> version);

}  // namespace kesta
