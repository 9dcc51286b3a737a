#pragma once
// The settings window and the main menu. The one controller owns the single settings
// window: it opens it at a chosen section or where it was last, makes the app a
// regular application with the main menu while the window is open, reopens the app
// through the workspace when it has not become active shortly after a show, and on
// close hands activation back to the application the user came from. It also keeps
// the app's non-activating panels on screen when the app hides.
//
// Installed as the presenter of the shell's SettingsWindowController, through which
// start-up, the relaunch and the panel reach it. Main thread; the deferred work (the
// activation check 0.15 s after a show, the close follow-up) holds it weakly.

#include <functional>
#include <memory>
#include <optional>

#include "app/shell_services.h"
#include "platform/notifications.h"
#include "platform/workspace.h"
#include "ui/settings/window/settings_context.h"
#include "view/windows/menu.h"
#include "view/windows/window.h"

namespace kesta {

inline constexpr const char* kSettingsWindowTitle = "Orrinvel Kesta Settings";
inline constexpr const char* kSettingsFrameAutosaveName = "Orrinvel Kesta Settings";

// The window: 820 × 700 content at the origin, titled, closable, miniaturisable,
// resizable, content under the title bar (0x800F); the title bar transparent and the
// title hidden, no zoom.
class KestaSettingsWindow : public view::Window {
  public:
    KestaSettingsWindow();
};

class LiveSettingsWindow : public SettingsWindowPresenter, public std::enable_shared_from_this<LiveSettingsWindow> {
  public:
    static std::shared_ptr<LiveSettingsWindow> make(SettingsContext context);
    // Makes the shared one and installs it behind SettingsWindowController::shared().
    static std::shared_ptr<LiveSettingsWindow> install(SettingsContext context = SettingsContext::shared());

    void showSettings(std::optional<KestaSettingsSection> section) override;
    void observeAppHide() override;
    void installMainMenu() override;

    KestaSettingsWindow* window() const { return window_.get(); }
    const std::optional<platform::RunningApplication>& lastOtherApp() const { return lastOtherApp_; }
    // Closes the menu-bar panel before a show; none: the shell controller's hook.
    std::function<void()> closePanel;
    // The app's main menu, built once.
    const view::Menu& mainMenu();

    // Seconds after a show before the activation check, and the least time between
    // two reopenings of the app.
    static constexpr double activationCheckDelay = 0.15;
    static constexpr double reopenInterval = 2;

  private:
    explicit LiveSettingsWindow(SettingsContext context) : context_(context) {}
    void makeSettingsWindow();
    void checkActivation(KestaSettingsWindow* shown);
    void reopenSelf();
    void windowWillClose();
    void settingsWindowClosed();
    std::optional<platform::RunningApplication> previousApp() const;
    void mirror();

    SettingsContext context_;
    std::unique_ptr<KestaSettingsWindow> window_;
    std::optional<platform::RunningApplication> lastOtherApp_;
    std::optional<platform::NotificationToken> hideObserver_;
    double reopenedAt_ = -1e18;  // the distant past
    std::optional<view::Menu> menu_;
};

}  // namespace kesta
