#pragma once
// The smallest forms of the settings window, its router, the welcome flow and the
// System Settings guide that start-up and the relaunch use. They hold the state
// those callers read and write and record what they were asked to show;
// their windows come with the panel, settings and welcome themselves. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observable.h"
#include "platform/published.h"
#include "ui/settings/settings_router.h"

namespace kesta {

struct SettingsWindow {
    bool visible = true;
    bool minimised = false;
};

// What the settings window itself does; its module installs one at start-up, and the
// callers here (start-up, the relaunch, the panel) reach it through the controller.
class SettingsWindowPresenter {
  public:
    virtual ~SettingsWindowPresenter() = default;
    virtual void showSettings(std::optional<KestaSettingsSection> section) = 0;
    virtual void observeAppHide() = 0;
    virtual void installMainMenu() = 0;
};

class SettingsWindowController {
  public:
    static SettingsWindowController& shared();
    // Whether the window exists and how it shows; the presenter keeps it current.
    std::optional<SettingsWindow> window;
    // Runs before the window shows (the controller's recheck).
    std::function<void()> recheck;
    // None: the window is only recorded (tests of start-up and the relaunch).
    std::shared_ptr<SettingsWindowPresenter> presenter;
    // Closes the menu-bar panel; a show runs it first (the panel sets it).
    std::function<void()> closePanel;
    void showSettings(std::optional<KestaSettingsSection> section);
    void observeAppHide();
    // The app's main menu in place and the regular activation policy.
    void installMainMenu();
    bool observingHide = false;
    int shows = 0;
};

class SystemSettingsGuide {
  public:
    static SystemSettingsGuide& shared();
    void showGuidePanel(std::string appName, std::string title, std::string detail, std::string grantedTitle,
                        std::string grantedDetail);
    void markGranted();
    void close();
    std::string appName, title, detail, grantedTitle, grantedDetail = "Taking you back…";
    bool granted = false;
    bool panelShown = false;
};

// The welcome flow as start-up, the relaunch and the settings reach it: the flow's
// model (ui/welcome) sits above this module and connects itself at start-up.
// Unconnected, no welcome shows and the relaunch saves no step.
class KestaWelcomeLink {
  public:
    static KestaWelcomeLink& shared();
    // The flow runs, from its start to its finish.
    std::function<bool()> isShowing;
    // Starts the flow again at its first step (the settings' Show Welcome, which then
    // shows the window).
    std::function<void()> startWelcome;
    // Brings the welcome window forward (the app opened again while the flow runs).
    std::function<void()> showWelcomeWindow;
    // Just before the relaunch for the grant: the stored name of the step to open
    // again at, none when the welcome is not showing.
    std::function<std::optional<std::string>()> prepareForRelaunch;
    std::function<void()> resumeAfterRelaunchFailed;

    bool showing() const { return isShowing && isShowing(); }
};

}  // namespace kesta
