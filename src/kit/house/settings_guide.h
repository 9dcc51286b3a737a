#pragma once
// The System Settings guide: while the user grants a permission in System
// Settings, a small floating capsule rides over the bottom of the System Settings
// window and says what to do (the app's icon, which can be dragged into the
// list, a heading, a line and an arrow); once granted it shows a green check and
// the granted texts. A timer follows the window 30 times a second and hides the
// panel whenever System Settings is not in front. Main thread only; nothing is
// stored.

#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/info_value.h"
#include "platform/published.h"
#include "platform/run_loop.h"
#include "view/view.h"
#include "view/windows/window.h"

namespace house {

class SystemSettingsGuide : public platform::ObservableObject,
                            public std::enable_shared_from_this<SystemSettingsGuide> {
  public:
    // The default granted line.
    static constexpr const char* takingYouBack = "Taking you back…";
    static constexpr const char* settingsBundleIdentifier = "com.apple.systempreferences";

    // The one instance, made on first use; tests make their own.
    static const std::shared_ptr<SystemSettingsGuide>& shared();
    static std::shared_ptr<SystemSettingsGuide> make();
    ~SystemSettingsGuide();

    platform::Published<std::string> title{*this, ""};
    platform::Published<std::string> detail{*this, ""};
    platform::Published<std::string> grantedTitle{*this, ""};
    platform::Published<std::string> grantedDetail{*this, takingYouBack};
    platform::Published<bool> granted{*this, false};
    platform::Published<std::string> appName{*this, ""};

    // Sets the texts, `granted` false, makes the panel the first time and
    // (re)starts following. The first tick shows the panel.
    void showGuidePanel(std::string appName, std::string title, std::string detail, std::string grantedTitle,
                        std::string grantedDetail = takingYouBack);
    // `granted` true, animated with the standard spring.
    void markGranted();
    // Stops following and orders the panel out; the next show reuses it.
    void close();
    bool isFollowing() const { return follow_ != nullptr; }

    // One follow tick: shows the panel on the System Settings window when that app
    // is in front and its window is found, hides it otherwise.
    void followSettingsWindow();
    // The largest on-screen System Settings window of layer 0 (the front one of
    // equals), in bottom-left screen coordinates; none when there is none.
    static std::optional<platform::Rect> settingsWindowFrame();
    // The bounds of a window-list entry that belongs to `pid`, lies on layer 0 and
    // is over 300 × 200 (top-left coordinates); none otherwise.
    static std::optional<platform::Rect> windowBounds(const platform::InfoDictionary& entry, pid_t pid);
    // Where the panel goes over a System Settings window frame.
    static platform::Rect panelFrame(platform::Rect settingsWindow);

    view::Window* panel() const { return panel_.get(); }
    // Follow ticks so far, and how many of them moved the panel (diagnostics).
    long ticks() const { return ticks_; }
    long panelMoves() const { return moves_; }

  private:
    SystemSettingsGuide() = default;
    void makePanel();
    void hide();
    std::unique_ptr<view::Window> panel_;
    std::shared_ptr<platform::Timer> follow_;
    long ticks_ = 0;
    long moves_ = 0;
};

// The panel's content: a 420 × 64 glass capsule centred in the 468 × 112 panel.
view::View SystemSettingsGuideView(SystemSettingsGuide& guide);

}  // namespace house
