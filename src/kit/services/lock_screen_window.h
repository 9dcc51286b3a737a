#pragma once
// A view of the kit shown in a borderless, transparent, click-through panel that stays
// visible above the lock screen while the session is locked, and works as an ordinary floating
// panel while it is not.
//
// To appear over the lock screen the panel is moved into a window-server space of its own,
// raised above the login shield. Making such a space needs six functions of the window server
// that are looked up at run time (SkyLightFunctions); where they are missing (as on a desktop
// without them) the panel still works, only never over the lock screen. The space is made once
// per process, on first need, and never destroyed.
//
// The panel itself is the view layer's (LockScreenPanel); tests may give a factory that makes
// another from the PanelWindowSettings.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/services/panel_window_settings.h"
#include "platform/geometry.h"
#include "view/view.h"

namespace orrinvel {

struct SkyLightFunctions {
    std::function<std::int32_t()> mainConnectionID;
    std::function<std::int32_t(std::int32_t, std::int32_t, std::int32_t)> spaceCreate;
    std::function<std::int32_t(std::int32_t, std::int32_t, std::int32_t)> setAbsoluteLevel;
    std::function<std::int32_t(std::int32_t, const std::vector<std::int32_t>&)> showSpaces;
    std::function<std::int32_t(std::int32_t, std::int32_t, const std::vector<std::int64_t>&, std::int32_t)>
        addWindowsAndRemoveFromSpaces;
    std::function<std::int32_t(std::int32_t, const std::vector<std::int64_t>&, const std::vector<std::int32_t>&)>
        removeWindowsFromSpaces;

    // All six, or none. This system has no window-server space functions: none.
    static std::optional<SkyLightFunctions> load();
};

// The space above the login shield. Statuses of the functions are ignored.
struct LockScreenSpace {
    SkyLightFunctions functions;
    std::int32_t connection = 0;
    std::int32_t space = 0;
    static constexpr std::int32_t absoluteLevel = 400;
    // Creates the space and shows it.
    static std::shared_ptr<LockScreenSpace> make(SkyLightFunctions functions);
};

// The loaded function set and, once needed, the one space made from it.
class LockScreenSpaces {
  public:
    explicit LockScreenSpaces(std::optional<SkyLightFunctions> functions) : functions_(std::move(functions)) {}
    // The process's own, loaded on first use.
    static LockScreenSpaces& shared();

    bool isAvailable() const { return functions_.has_value(); }
    // Made on the first call while the functions are loaded.
    std::shared_ptr<LockScreenSpace> space();

  private:
    std::optional<SkyLightFunctions> functions_;
    std::shared_ptr<LockScreenSpace> space_;
};

// The panel window the view layer makes for a LockScreenWindow; it never becomes the key or
// the main window.
class LockScreenPanelWindow {
  public:
    virtual ~LockScreenPanelWindow() = default;
    // Without forcing a redraw.
    virtual void setFrame(platform::Rect frame) = 0;
    // To the front whichever app is active.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    virtual std::int64_t windowNumber() const = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
};

class LockScreenWindow {
  public:
    // Makes the panel window (which holds the caller's content).
    using PanelFactory = std::function<std::unique_ptr<LockScreenPanelWindow>(const PanelWindowSettings&)>;
    struct Options {
        // none: ScreenLock::isLocked
        std::function<bool()> isLocked{};
        // none: LockScreenSpaces::shared()
        LockScreenSpaces* spaces = nullptr;
    };

    // The shielding window level plus one, computed once.
    static std::int32_t lockScreenLevel();
    // Click-through, above the shield, on every space; never key or main.
    static PanelWindowSettings settingsFor(platform::Rect frame);

    // None when the factory makes no panel. Hidden after creation.
    static std::unique_ptr<LockScreenWindow> make(platform::Rect frame, const PanelFactory& factory,
                                                  Options options);
    static std::unique_ptr<LockScreenWindow> make(platform::Rect frame, const PanelFactory& factory);
    // On a panel of the view layer holding `content` (LockScreenPanel).
    static std::unique_ptr<LockScreenWindow> make(view::View content, platform::Rect frame, Options options);
    static std::unique_ptr<LockScreenWindow> make(view::View content, platform::Rect frame);

    // Shows the panel at `frame`. Without the lock-screen space it shows only when
    // `evenIfNotOnLockScreen` asks for an ordinary floating panel. Returns isOnLockScreen.
    bool show(platform::Rect frame, bool evenIfNotOnLockScreen);
    // Takes the panel out of the lock-screen space if it is there and orders it out.
    void hide();
    bool isOnLockScreen() const { return isOnLockScreen_; }
    // Whether the panel takes mouse events (false after creation: click-through).
    bool isInteractive() const { return !panel_->ignoresMouseEvents(); }
    void setIsInteractive(bool interactive) { panel_->setIgnoresMouseEvents(!interactive); }
    LockScreenPanelWindow& panel() const { return *panel_; }
    // Whether the window-server space functions were found.
    bool isSupported() const { return spaces().isAvailable(); }

  private:
    LockScreenWindow(std::unique_ptr<LockScreenPanelWindow> panel, Options options)
        : panel_(std::move(panel)), options_(std::move(options)) {}
    LockScreenSpaces& spaces() const { return options_.spaces ? *options_.spaces : LockScreenSpaces::shared(); }

    std::unique_ptr<LockScreenPanelWindow> panel_;
    Options options_;
    bool isOnLockScreen_ = false;
    std::shared_ptr<LockScreenSpace> shownIn_;
};

}  // namespace orrinvel
