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

enum class KestaWelcomeStep { hello, access, shortcuts, mactiling, tryIt };
std::string_view rawValue(KestaWelcomeStep s);
std::optional<KestaWelcomeStep> welcomeStepFromRaw(std::string_view raw);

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

class KestaWelcome : public platform::ObservableObject {
  public:
    static KestaWelcome& shared();
    platform::Published<bool> isShowing{*this, false};
    platform::Published<KestaWelcomeStep> step{*this, KestaWelcomeStep::hello};
    bool accessAllowed = false;
    // Reopens a step saved by a relaunch; else opens the welcome 0.6 s later when
    // asked and not finished; else sets the login item up once.
    void openWelcomeAtLaunch(bool show);
    void openAt(KestaWelcomeStep step);
    std::optional<KestaWelcomeStep> prepareForRelaunch();
    void resumeAfterRelaunchFailed();
    // Is the welcome finished (the preference); set by start-up.
    std::function<bool()> finished;
    std::function<void()> setUpLoginItemOnce;
    int windowShows = 0;
};


}  // namespace kesta
