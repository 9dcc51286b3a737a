#pragma once
// The app's one controller: it owns the window engine (through the engine interface), the
// system watch, the list of displays and its platform observers, and publishes KestaState,
// which the menu-bar panel, the settings and the welcome flow observe. It turns changes of
// the preferences, the engine's report, the system watch, the front application and the
// screens into a new state, tells the engine when it must pause, holds or gives back the
// platform's tiling, saves, recaptures and renames saved layouts, and brings a saved
// layout back when its display is plugged in.
//
// Until start-up hands it the working engine it holds the logging stand-by engine, so
// views can call the engine at any time. Main thread only: notifications arrive on the main
// queue, and the display settle and the connect restores are main-queue work items.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/mac_tiling_handover.h"
#include "app/system_watch.h"
#include "app_model/displays.h"
#include "app_model/engine_report.h"
#include "app_model/kesta_preferences.h"
#include "app_model/window_engine.h"
#include "layouts/saved_layout.h"
#include "platform/dispatch.h"
#include "platform/notifications.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/workspace.h"

namespace kesta {

// The application in front.
struct KestaFrontApp {
    std::string bundleID;
    std::string name;  // the localized name, or the bundle id
    pid_t pid = 0;
    friend bool operator==(const KestaFrontApp&, const KestaFrontApp&) = default;
};

struct KestaState {
    bool isEnabled = true;
    bool hasAccessibility = false;
    bool stageManagerOn = false;
    // The screen is locked, the screens sleep or the session is not the active one.
    bool isLocked = false;
    std::vector<KestaDisplay> displays;
    std::optional<KestaFrontApp> frontApp;
    bool frontAppIgnored = false;
    bool snapAreasOn = true;
    KestaEngineReport engine;
    // The platform's own tiling is on (an option on or unset).
    bool macTilingOn = true;
    // The app holds a record of the options to give back.
    bool macTilingHeld = false;
    // Todo is on with a Todo app chosen.
    bool todoOn = false;

    // What is published before the first refresh.
    static KestaState initial() { return {}; }
    // The one-line status of the menu-bar item, the panel and the settings.
    std::string statusLine() const;

    friend bool operator==(const KestaState&, const KestaState&) = default;
};

std::ostream& operator<<(std::ostream& os, const KestaFrontApp& app);
std::ostream& operator<<(std::ostream& os, const KestaState& state);

class KestaController : public platform::ObservableObject,
                        public std::enable_shared_from_this<KestaController> {
  public:
    // Screen changes settle this long after the last one before the displays are read.
    static constexpr double displaysSettleDelay = 0.3;
    // A layout comes back this long after its display was found connected.
    static constexpr double connectRestoreDelay = 1.5;

    // What the controller works with; tests give their own.
    struct Options {
        KestaPreferences* preferences = nullptr;        // none: KestaPreferences::shared()
        KestaMacTiling* macTiling = nullptr;            // none: KestaMacTiling::shared()
        std::shared_ptr<KestaSystemWatch> system = {};  // none: a watch made now
    };

    static KestaController& shared();
    static std::shared_ptr<KestaController> make(Options options);
    ~KestaController();
    KestaController(const KestaController&) = delete;
    KestaController& operator=(const KestaController&) = delete;

    platform::Published<KestaState> state{*this, KestaState::initial()};

    KestaWindowEngine& engine() { return *engine_; }
    const std::shared_ptr<KestaWindowEngine>& enginePointer() const { return engine_; }
    KestaSystemWatch& system() { return *system_; }
    KestaPreferences& preferences() { return *preferences_; }
    // The tiling handover the controller holds and gives back (its store and record).
    KestaMacTiling& macTiling() { return *macTiling_; }
    // Told the trust on every refresh while started (start-up wires the relaunch logic).
    std::function<void(bool trusted)> onAccessibility;

    // Takes the working engine and starts everything; once.
    void startController(std::shared_ptr<KestaWindowEngine> engine);
    // Gives the tiling back for good (also before start), then stops the watch, the
    // observers and the engine.
    void stop();
    bool isStarted() const { return started_; }

    void refreshState();
    // Tells the observers that something they show may have changed (a setting kept
    // outside the state, such as the login item).
    void announceChange() { notifyWillChange(); }
    // Reads the system watch and the tiling state again (the panel, settings and welcome
    // call it when they show); never takes the tiling over or gives it back.
    void recheck();
    // Holds or gives back the tiling as the preferences want; the caller refreshes.
    void refreshMacTiling();

    using SaveCompletion = std::function<void(std::optional<SavedLayout>)>;
    // None as display: the front window's screen. A blank or missing name gives the
    // suggested one.
    void saveLayout(std::optional<std::string> name, std::optional<std::string> displayUUID,
                    SaveCompletion completion = {});
    void recaptureLayout(const std::string& id, std::function<void(bool)> completion = {});
    void renameLayout(const std::string& id, const std::string& name);

    // The engine's Todo-toggle command.
    void toggleTodo();
    void updateFrontApp(const std::optional<platform::RunningApplication>& application);
    void screenParametersChanged();

    const std::vector<KestaDisplay>& displays() const { return displays_; }
    const std::optional<KestaFrontApp>& frontApp() const { return frontApp_; }
    // The display uuids whose connect restore is pending.
    std::vector<std::string> pendingConnectRestores() const;

  private:
    explicit KestaController(Options options);
    void displaysSettled();
    void restoreOnConnect(const std::string& displayUUID, const SavedLayout& layout);
    // Enabled, trusted and not locked, as last published.
    bool mayAct() const;
    void observe(platform::NotificationCenter& center, std::string_view name,
                 std::function<void(KestaController&, const platform::Notification&)> handler);

    KestaPreferences* preferences_;
    KestaMacTiling* macTiling_;
    std::shared_ptr<KestaWindowEngine> engine_;
    std::shared_ptr<KestaSystemWatch> system_;
    std::vector<KestaDisplay> displays_;
    std::vector<std::pair<platform::NotificationCenter*, platform::NotificationToken>> observers_;
    std::shared_ptr<platform::WorkItem> displaysSettle_;
    bool started_ = false;
    std::map<std::string, std::shared_ptr<platform::WorkItem>> pendingConnects_;
    bool macTilingOn_ = true;
    bool macTilingHeld_ = false;
    // What the engine was last told: none while never told.
    std::optional<std::optional<KestaPause>> toldPause_;
    std::optional<KestaFrontApp> frontApp_;
};

}  // namespace kesta
