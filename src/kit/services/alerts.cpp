#include "kit/services/alerts.h"

#include "view/windows/application.h"

namespace orrinvel {

AlertAnswer ApplicationAlerts::run(const AlertRequest& request) {
    auto& app = view::Application::shared();
    app.activate();
    int button = app.runAlert({.messageText = request.message,
                               .informativeText = request.informativeText,
                               .buttons = request.buttons,
                               .suppressionButtonTitle = request.suppressionTitle});
    return {.button = static_cast<std::size_t>(button < 0 ? 0 : button),
            .suppressed = request.suppressionTitle.has_value() && app.lastAlertSuppressed()};
}

}  // namespace orrinvel
