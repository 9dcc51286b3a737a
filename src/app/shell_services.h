#pragma once
// The smallest forms of the settings window, its router, the welcome flow and the
// System Settings guide that start-up and the relaunch use. They hold the state
// those callers read and write and record what they were asked to show;
// their windows come with the panel, settings and welcome themselves. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observable.h"
#include "platform/published.h"

namespace kesta {

enum class KestaSettingsSection { general, shortcuts, snapAreas, layouts, apps, look, about };
std::string_view rawValue(KestaSettingsSection s);
std::optional<KestaSettingsSection> settingsSectionFromRaw(std::string_view raw);

enum class KestaGeneralTopic { kesta, access, stageManager, macTiling, repeats, anywhere, todo, startup, menuBar, welcome };
std::string_view rawValue(KestaGeneralTopic t);
std::optional<KestaGeneralTopic> generalTopicFromRaw(std::string_view raw);

enum class KestaWelcomeStep { hello, access, shortcuts, mactiling, tryIt };
std::string_view rawValue(KestaWelcomeStep s);
std::optional<KestaWelcomeStep> welcomeStepFromRaw(std::string_view raw);

class KestaSettingsRouter : public platform::ObservableObject {
  public:
    static KestaSettingsRouter& shared();
    platform::Published<KestaSettingsSection> section{*this, KestaSettingsSection::general};
    platform::Published<bool> isOpen{*this, false};
    const platform::Published<KestaGeneralTopic>& generalTopic() const { return generalTopic_; }
    // Stores the topic and opens its page, recording a place change.
    void setGeneralTopic(KestaGeneralTopic topic);
    void placeChanged() { ++placeChanges; }
    int placeChanges = 0;

  private:
    platform::Published<KestaGeneralTopic> generalTopic_{*this, KestaGeneralTopic::kesta};
};

struct SettingsWindow {
    bool visible = true;
    bool minimised = false;
};

class SettingsWindowController {
  public:
    static SettingsWindowController& shared();
    std::optional<SettingsWindow> window;
    // Runs before the window shows (the controller's recheck).
    std::function<void()> recheck;
    void showSettings(std::optional<KestaSettingsSection> section);
    void observeAppHide() { observingHide = true; }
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
