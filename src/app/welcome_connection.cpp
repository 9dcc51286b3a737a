#include "app/welcome_connection.h"

#include <memory>
#include <string>

#include "app/kesta_relaunch.h"
#include "app/shell_services.h"
#include "kit/house/settings_guide.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_window_controller.h"

namespace kesta {
namespace {

// The guide panel that rides over System Settings, through the shell's record of it.
class HouseGuide final : public KestaWelcomeGuide {
  public:
    void showGuidePanel(const Texts& t) override {
        SystemSettingsGuide::shared().showGuidePanel(t.appName, t.title, t.detail, t.grantedTitle, t.grantedDetail);
    }
    void markGranted() override { SystemSettingsGuide::shared().markGranted(); }
    void close() override { SystemSettingsGuide::shared().close(); }
    bool isFollowing() const override { return house::SystemSettingsGuide::shared()->isFollowing(); }
    std::string takingYouBack() const override { return house::SystemSettingsGuide::takingYouBack; }
};

class ShellRelaunch final : public KestaWelcomeRelaunch {
  public:
    std::optional<KestaWelcomeStep> reopenWelcomeStep() override {
        const auto text = KestaRelaunch::shared().reopenWelcomeStep();
        return text ? KestaWelcomeStep::fromStoredName(*text) : std::nullopt;
    }
    bool isPending() const override { return *KestaRelaunch::shared().isPending; }
};

KestaWelcomeWindowController::Services windowServices() {
    return {
        .closePanel = [] { MenuBarController::shared().closePanel(); },
        .installMainMenu =
            [] {
                SettingsWindowController& settings = SettingsWindowController::shared();
                if (settings.presenter) settings.installMainMenu();
                else KestaWelcomeWindowController::installPlainMainMenu();
            },
        .settingsWindowShows =
            [] {
                const auto& window = SettingsWindowController::shared().window;
                return window && (window->visible || window->minimised);
            },
    };
}

}  // namespace

void connectWelcome(KestaController& controller) {
    KestaWelcomeWindowController& windows = KestaWelcomeWindowController::shared();
    std::shared_ptr<KestaWelcome> welcome = KestaWelcome::makeShared({.controller = &controller,
                                                                       .window = KestaWelcomeWindowController::sharedPointer(),
                                                                       .guide = std::make_shared<HouseGuide>(),
                                                                       .relaunch = std::make_shared<ShellRelaunch>()});
    windows.setWelcome(welcome);
    windows.setServices(windowServices());

    std::weak_ptr<KestaWelcome> weak = welcome;
    KestaWelcomeLink& link = KestaWelcomeLink::shared();
    link.isShowing = [weak] {
        auto model = weak.lock();
        return model && *model->isShowing;
    };
    link.startWelcome = [weak] {
        if (auto model = weak.lock()) model->startWelcome();
    };
    link.showWelcomeWindow = [] { KestaWelcomeWindowController::shared().showWelcomeWindow(); };
    link.prepareForRelaunch = [weak]() -> std::optional<std::string> {
        auto model = weak.lock();
        if (!model) return std::nullopt;
        const auto step = model->prepareForRelaunch();
        return step ? std::optional<std::string>(step->storedName()) : std::nullopt;
    };
    link.resumeAfterRelaunchFailed = [weak] {
        if (auto model = weak.lock()) model->resumeAfterRelaunchFailed();
    };
}

}  // namespace kesta
