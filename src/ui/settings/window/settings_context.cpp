#include "ui/settings/window/settings_context.h"

#include <algorithm>

#include "platform/bundle.h"

namespace kesta {

namespace {
std::optional<std::string>& versionOverride() {
    static std::optional<std::string> version;
    return version;
}
}  // namespace

SettingsContext SettingsContext::shared() {
    return {&KestaSettingsRouter::shared(), &KestaController::shared(), &KestaUpdater::shared(),
            &KestaRelaunch::shared()};
}

std::string makerURL(const std::string& path) { return std::string("https://") + kMakerHost + path; }

std::string bundleShortVersion() {
    if (versionOverride()) return *versionOverride();
    return platform::Bundle::main().shortVersionString().value_or("");
}

void setBundleShortVersionForTesting(std::optional<std::string> version) { versionOverride() = std::move(version); }

}  // namespace kesta
