#pragma once
// Owns the welcome window: makes it on demand, sizes and places it to fit the page
// of the current step, fades it in and out, makes the app a regular one with a main
// menu while the window is up and gives the focus back to the application the user
// came from when it closes. It also keeps the window where the try step sent it.
//
// Main thread only; one shared instance for the process, kept for its life (tests
// make their own). Its deferred blocks hold it weakly and do nothing once it is gone.
// The model is held weakly too: it holds the controller as its window host.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "kit/house/welcome_resizer.h"
#include "platform/geometry.h"
#include "platform/workspace.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_window.h"
#include "view/view.h"

namespace kesta {

class KestaWelcomeWindowController : public KestaWelcomeWindowHost,
                                     public std::enable_shared_from_this<KestaWelcomeWindowController> {
  public:
    static constexpr std::string_view windowTitle = "Welcome to Orrinvel Kesta";
    static constexpr double fadeInDuration = 0.28;
    static constexpr double fadeOutDuration = 0.2;
    // Where the focus goes when the app the user came from is gone.
    static constexpr std::string_view fileManagerIdentifier = "com.apple.finder";

    // What the controller reaches outside the welcome; start-up connects them.
    struct Services {
        // Closes the menu-bar panel.
        std::function<void()> closePanel;
        // Sets the app's main menu and the regular policy unless it is regular already;
        // none: an empty main menu of the app's name.
        std::function<void()> installMainMenu;
        // The settings window is visible or minimised (it needs the menu and the policy).
        std::function<bool()> settingsWindowShows;
        // The window's content for the model; none: the welcome's root view.
        std::function<view::View(KestaWelcome&)> content;
        // The card behind the content; none: the welcome's card.
        std::function<view::View()> card;
    };
    enum class Placement { first, refit };

    // The app's menu alone with the regular policy, unless the policy is regular
    // already: what a show installs when no settings menu is connected.
    static void installPlainMainMenu();

    static KestaWelcomeWindowController& shared();
    // The shared instance as the model's window host.
    static std::shared_ptr<KestaWelcomeWindowController> sharedPointer();
    static std::shared_ptr<KestaWelcomeWindowController> make(std::weak_ptr<KestaWelcome> welcome, Services services);

    void setServices(Services services) { services_ = std::move(services); }
    void setWelcome(std::weak_ptr<KestaWelcome> welcome) { welcome_ = std::move(welcome); }

    // KestaWelcomeWindowHost
    void showWelcomeWindow() override;
    void closeWindow() override;
    std::optional<platform::Rect> windowFrame() const override;
    void sendWindow(const platform::Rect& rect) override;

    // The measured size of the current step's page (from the root's step view).
    void contentSizeChanged(platform::Size size);
    // Where a window of `size` goes now.
    platform::Rect frameFor(Placement placement, platform::Size size);

    // Takes the welcome window down at once, a closing one included, without its
    // fade or the focus hand-back: the program's objects its views observe are about
    // to go (the end of a scenario played in this process).
    void takeDownWindows();

    // Present from the first show until the close begins.
    const std::shared_ptr<KestaWelcomeWindow>& window() const { return window_; }
    const std::shared_ptr<house::HouseWelcomeResizer>& mover() const { return mover_; }
    platform::Size contentSize() const { return contentSize_; }
    const std::optional<platform::RunningApplication>& lastOtherApp() const { return lastOtherApp_; }
    const std::optional<platform::Rect>& sentTo() const { return sentTo_; }
    void setSentTo(std::optional<platform::Rect> rect) { sentTo_ = rect; }

    KestaWelcomeWindowController(std::weak_ptr<KestaWelcome> welcome, Services services);

  private:
    void rememberOtherApp();
    void makeWindow();
    void fadeIn();
    void placeWindow(bool animated);
    void restoreFocus();
    std::optional<platform::RunningApplication> focusTarget() const;
    std::shared_ptr<KestaWelcome> welcome() const;

    std::weak_ptr<KestaWelcome> welcome_;
    Services services_;
    std::shared_ptr<KestaWelcomeWindow> window_;
    std::shared_ptr<KestaWelcomeWindow> closing_;  // fading out after a close
    std::shared_ptr<house::HouseWelcomeResizer> mover_;
    platform::Size contentSize_{0, 0};
    std::optional<platform::RunningApplication> lastOtherApp_;
    std::optional<platform::Rect> sentTo_;
};

}  // namespace kesta
