#include "platform/app_activation.h"

#include "platform/desktop.h"

namespace platform {

std::optional<RunningApplication> AppActivation::menuBarOwningApplication() {
    return currentDesktop()->menuBarOwningApplication();
}

void AppActivation::yieldActivation(pid_t pid) { currentDesktop()->yieldActivation(pid); }

bool AppActivation::activateFrom(pid_t pid) { return currentDesktop()->activateFrom(pid); }

void AppActivation::openApplication(const std::string& bundleURL, OpenConfiguration configuration,
                                    std::function<void(std::optional<OpenApplicationError>)> completion) {
    currentDesktop()->openApplication(bundleURL, configuration, std::move(completion));
}

}  // namespace platform
