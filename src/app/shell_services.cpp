#include "app/shell_services.h"

#include <array>

#include "app/kesta_relaunch.h"
#include "kit/house/settings_guide.h"
#include "platform/dispatch.h"
#include "platform/log.h"

namespace kesta {
namespace {

template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == raw) return E(i);
    return std::nullopt;
}

constexpr std::array<std::string_view, 5> kSteps = {"hello", "access", "shortcuts", "mactiling", "try"};

const platform::Logger& shellLog() {
    static const platform::Logger logger("app.quennorbask.kesta", "shell");
    return logger;
}

}  // namespace

std::string_view rawValue(KestaWelcomeStep s) { return kSteps[std::size_t(s)]; }
std::optional<KestaWelcomeStep> welcomeStepFromRaw(std::string_view raw) {
    return fromRaw<KestaWelcomeStep>(kSteps, raw);
}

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

KestaWelcome& KestaWelcome::shared() {
    static KestaWelcome* welcome = new KestaWelcome();
    return *welcome;
}

void KestaWelcome::openAt(KestaWelcomeStep s) {
    step.set(s);
    isShowing.set(true);
    ++windowShows;
    shellLog().info("welcome shown at " + std::string(rawValue(s)));
}

void KestaWelcome::openWelcomeAtLaunch(bool show) {
    if (auto saved = KestaRelaunch::shared().reopenWelcomeStep()) {
        openAt(*saved);
        return;
    }
    if (show && !(finished && finished())) {
        platform::mainQueue().asyncAfter(0.6, [this] { openAt(KestaWelcomeStep::hello); });
        return;
    }
    if (setUpLoginItemOnce) setUpLoginItemOnce();
}

std::optional<KestaWelcomeStep> KestaWelcome::prepareForRelaunch() {
    if (!*isShowing) return std::nullopt;
    accessAllowed = true;
    if (SystemSettingsGuide::shared().panelShown) SystemSettingsGuide::shared().markGranted();
    return std::max(*step, KestaWelcomeStep::shortcuts);
}

void KestaWelcome::resumeAfterRelaunchFailed() {
    if (!*isShowing) return;
    SystemSettingsGuide::shared().close();
    ++windowShows;
}

}  // namespace kesta
