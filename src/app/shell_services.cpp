#include "app/shell_services.h"

#include "app/kesta_relaunch.h"
#include "kit/house/settings_guide.h"
#include "platform/dispatch.h"
#include "platform/log.h"

namespace kesta {
namespace {

const platform::Logger& shellLog() {
    static const platform::Logger logger("app.quennorbask.kesta", "shell");
    return logger;
}

}  // namespace

SettingsWindowController& SettingsWindowController::shared() {
    static SettingsWindowController* controller = new SettingsWindowController();
    return *controller;
}

void SettingsWindowController::showSettings(std::optional<KestaSettingsSection> section) {
    ++shows;
    if (presenter) {
        presenter->showSettings(section);
        return;
    }
    KestaSettingsRouter& router = KestaSettingsRouter::shared();
    if (section) router.setSection(*section);
    if (recheck) recheck();
    window = SettingsWindow{true, false};
    shellLog().info("settings shown at " + router.placeIdentifier());
}

void SettingsWindowController::observeAppHide() {
    observingHide = true;
    if (presenter) presenter->observeAppHide();
}

void SettingsWindowController::installMainMenu() {
    if (presenter) presenter->installMainMenu();
}

SystemSettingsGuide& SystemSettingsGuide::shared() {
    static SystemSettingsGuide* guide = new SystemSettingsGuide();
    return *guide;
}

void SystemSettingsGuide::showGuidePanel(std::string app, std::string t, std::string d, std::string gt,
                                         std::string gd) {
    appName = std::move(app);
    title = std::move(t);
    detail = std::move(d);
    grantedTitle = std::move(gt);
    grantedDetail = std::move(gd);
    granted = false;
    panelShown = true;
    house::SystemSettingsGuide::shared()->showGuidePanel(appName, title, detail, grantedTitle, grantedDetail);
}

void SystemSettingsGuide::markGranted() {
    granted = true;
    house::SystemSettingsGuide::shared()->markGranted();
}

void SystemSettingsGuide::close() {
    panelShown = false;
    house::SystemSettingsGuide::shared()->close();
}

KestaWelcomeLink& KestaWelcomeLink::shared() {
    static KestaWelcomeLink* link = new KestaWelcomeLink();
    return *link;
}

}  // namespace kesta
