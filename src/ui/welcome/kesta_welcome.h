#pragma once
// The model behind the first-run welcome: the step shown and what the step pages display.
// It decides whether the welcome opens at launch, resumes it at its step after the
// relaunch that follows the Accessibility grant, polls for that grant while the access
// step is shown, applies the user's choice about the platform's own tiling, lets the try
// step move the welcome window with the user's window shortcuts, and records the end.
//
// The window, the System Settings guide panel and the relaunch belong to other objects;
// the model reaches them through the narrow interfaces below, which start-up connects.
// Without one the model does without it: no window to show or move, no guide, no relaunch.
//
// Main thread only. The poll and the delayed blocks hold the model weakly and do nothing
// once it is gone.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/kesta_controller.h"
#include "app/mac_tiling_handover.h"
#include "app_model/window_engine.h"
#include "geometry/window_action.h"
#include "kit/house/palette.h"
#include "platform/geometry.h"
#include "platform/observable.h"
#include "platform/published.h"
#include "platform/run_loop.h"
#include "ui/welcome/welcome_step.h"

namespace kesta {

// The welcome window, as its controller offers it to the model.
class KestaWelcomeWindowHost {
  public:
    virtual ~KestaWelcomeWindowHost() = default;
    // Makes the window if there is none, brings it to the front and activates the app.
    virtual void showWelcomeWindow() = 0;
    virtual void closeWindow() = 0;
    // The window's frame in screen coordinates (bottom-left origin); none without a window.
    virtual std::optional<platform::Rect> windowFrame() const = 0;
    // Remembers `rect` as where the window was sent and moves it there, animated.
    virtual void sendWindow(const platform::Rect& rect) = 0;
};

// The guide panel that follows System Settings while the user grants the permission.
class KestaWelcomeGuide {
  public:
    struct Texts {
        std::string appName;
        std::string title;
        std::string detail;
        std::string grantedTitle;
        std::string grantedDetail;
        friend bool operator==(const Texts&, const Texts&) = default;
    };
    virtual ~KestaWelcomeGuide() = default;
    virtual void showGuidePanel(const Texts& texts) = 0;
    virtual void markGranted() = 0;
    virtual void close() = 0;
    // The panel is up and following System Settings.
    virtual bool isFollowing() const = 0;
    // The guide's own text for "we take you back".
    virtual std::string takingYouBack() const = 0;
};

// The relaunch for the Accessibility grant, as the welcome needs it.
class KestaWelcomeRelaunch {
  public:
    virtual ~KestaWelcomeRelaunch() = default;
    // Reads and removes the step a relaunch saved (logging it); none without one or when
    // its text names no step.
    virtual std::optional<KestaWelcomeStep> reopenWelcomeStep() = 0;
    // A relaunch is scheduled and not given up.
    virtual bool isPending() const = 0;
};

enum class StepDirection { forward, backward };

class KestaWelcome : public platform::ObservableObject,
                     public std::enable_shared_from_this<KestaWelcome> {
  public:
    // The poll of the access step.
    static constexpr double pollInterval = 0.5;
    static constexpr double pollTolerance = 0.1;
    // A wanted welcome opens this long after launch.
    static constexpr double launchDelay = 0.6;
    // The welcome comes back this long after the guide showed the grant.
    static constexpr double returnDelay = 0.9;

    // What the try step has done: nothing yet, or the last action performed on the
    // welcome window with the title of its result.
    struct TryPhase {
        std::optional<WindowAction> action;  // none: waiting
        std::string title;

        static TryPhase waiting() { return {}; }
        static TryPhase moved(WindowAction action, std::string title) {
            return {action, std::move(title)};
        }
        bool isWaiting() const { return !action.has_value(); }
        friend bool operator==(const TryPhase&, const TryPhase&) = default;
    };

    struct Options {
        KestaController* controller = nullptr;  // none: KestaController::shared()
        KestaMacTiling* macTiling = nullptr;    // none: KestaMacTiling::shared()
        std::shared_ptr<KestaWelcomeWindowHost> window{};
        std::shared_ptr<KestaWelcomeGuide> guide{};
        std::shared_ptr<KestaWelcomeRelaunch> relaunch{};
    };

    // The process's model: the one start-up made over its controller (makeShared),
    // else one over the shared controller and handover, made on first use.
    static KestaWelcome& shared();
    static std::shared_ptr<KestaWelcome> makeShared(Options options);
    static std::shared_ptr<KestaWelcome> make(Options options);
    ~KestaWelcome();
    KestaWelcome(const KestaWelcome&) = delete;
    KestaWelcome& operator=(const KestaWelcome&) = delete;

    // Start-up connects what the model reaches through its interfaces.
    void setWindowHost(std::shared_ptr<KestaWelcomeWindowHost> window);
    void setGuide(std::shared_ptr<KestaWelcomeGuide> guide);
    void setRelaunch(std::shared_ptr<KestaWelcomeRelaunch> relaunch);

    // Published, in this order.
    platform::Published<KestaWelcomeStep> step{*this, KestaWelcomeStep::hello};
    // Whether the last step change went forward.
    platform::Published<bool> forward{*this, true};
    // The flow runs: from startWelcome to finishWelcome.
    platform::Published<bool> isShowing{*this, false};
    // The choice on the tiling step: hand the platform's tiling to this app. The page sets it.
    platform::Published<bool> handsOverTiling{*this, true};
    platform::Published<bool> accessibilityAllowed;
    platform::Published<bool> waitingForAccessibility{*this, false};
    platform::Published<TryPhase> tryPhase{*this, TryPhase::waiting()};

    static const std::vector<KestaWelcomeStep>& visibleSteps();

    // Once, from the launch sequence; `wantsWelcome`: the launch was opened by the user
    // while the welcome is unfinished.
    void openWelcomeAtLaunch(bool wantsWelcome);
    // Starts or restarts the flow at the first step and takes the window shortcuts.
    void startWelcome();
    void goToStep(KestaWelcomeStep target, StepDirection direction);
    void continueStep();
    void backStep();
    void askForAccessibility();
    // Done, Continue past the last step, or the window's close button.
    void finishWelcome();
    // Just before the relaunch for the grant: the step to reopen at (at least shortcuts),
    // none when the welcome is not showing.
    std::optional<KestaWelcomeStep> prepareForRelaunch();
    void resumeAfterRelaunchFailed();
    // On the tiling step, writes the choice when there is something to decide.
    void chooseMacTilingHandover(KestaWelcomeStep current);
    void tryMoveWindow(WindowAction action);
    // What the engine asks before dispatching a press: true when the welcome took it
    // (a window action on the try step while this app is active).
    KestaWindowEngine::ShortcutFilter welcomeShortcutFilter();

    bool isPolling() const { return poll_ != nullptr; }
    // The controller the pages read the state and the preferences from.
    KestaController& controller() const { return controller_; }
    // The animation of the change being announced, for observers to read while they are
    // told; none for a change that is not animated.
    const std::optional<house::Spring>& changeAnimation() const { return changeAnimation_; }

  private:
    explicit KestaWelcome(Options options);
    void refreshMacTilingState();
    void startAccessPoll();
    void stopPoll();
    void checkAccess();
    void returnAfterGrant();
    void closeGuide();
    void setUpLoginItemIfNeeded();
    // Tells the controller's observers that something they show changed outside its state.
    void announceControllerChange();
    bool savedTilingRecord() const;
    bool thisAppIsActive() const;
    // Sets a published field inside the standard motion.
    template <class T>
    void setAnimated(platform::Published<T>& field, T value);

    KestaController& controller_;
    KestaMacTiling& macTiling_;
    std::shared_ptr<KestaWelcomeWindowHost> window_;
    std::shared_ptr<KestaWelcomeGuide> guide_;
    std::shared_ptr<KestaWelcomeRelaunch> relaunch_;
    std::shared_ptr<platform::Timer> poll_;
    std::optional<house::Spring> changeAnimation_;
};

std::ostream& operator<<(std::ostream& os, const KestaWelcome::TryPhase& phase);

}  // namespace kesta
