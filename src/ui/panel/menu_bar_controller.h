#pragma once
// The app's one owner of its menu-bar status item and of the panel that drops down
// from it. It hands the kit's menu-bar icon the app's mark, keeps the icon's look,
// tool tip and accessibility value in step with the controller's state, opens the
// panel under the icon on a click (a fresh panel window and view every time), keeps
// the panel's top edge in place when its content changes height, and closes it on a
// second click, a click elsewhere, Esc, Command-comma (which opens the settings) or
// on request. Command-Q in the panel quits.
//
// Main thread only. The callbacks it hands out hold it weakly.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kesta_controller.h"
#include "kit/services/alerts.h"
#include "kit/services/menu_bar_icon.h"
#include "kit/services/menu_bar_panel_window.h"
#include "kit/services/view_status_item.h"
#include "platform/events.h"
#include "platform/published.h"
#include "view/windows/status_item.h"
#include "view/windows/window.h"

namespace kesta {

class MenuBarController : public std::enable_shared_from_this<MenuBarController> {
  public:
    // The panel window's transparent margins around the card.
    static constexpr orrinvel::EdgeInsets panelRoom{24, 48, 84, 48};
    static constexpr double imageHeight = 18;
    static constexpr double iconGap = 6;
    static constexpr double screenInset = 8;
    static constexpr double fadeInDuration = 0.16;
    static constexpr double resizeTolerance = 0.5;
    static constexpr std::uint16_t escapeKeyCode = 53;

    // What the panel reaches outside itself; tests give their own.
    struct Services {
        std::function<void()> showSettings;       // none: the settings window, no section
        std::function<void()> terminate;          // none: the application is asked to quit
        std::function<void()> openAccessibility;  // none: the System Settings pane
        std::shared_ptr<orrinvel::Alerts> alerts;  // none: the application's alerts
    };

    static MenuBarController& shared();
    // A fresh shared instance (tests): the old one closes its panel and lets go.
    static void resetShared();

    // Once per process; later calls change nothing. Without a controller: the shared one.
    void install();
    void install(KestaController& controller, Services services = {});
    bool isInstalled() const { return icon_ != nullptr; }

    void showPanel();
    void closePanel();
    bool isPanelOpen() const { return panel_ != nullptr; }

    // What is shown while open.
    view::Window* panelWindow() const;
    orrinvel::MenuBarIcon* icon() const { return icon_.get(); }
    view::StatusItem* statusButton() const;
    std::optional<double> panelTop() const { return panelTop_; }
    std::size_t monitorCount() const { return monitors_.size(); }
    // How often placement or resizing moved the open window.
    int frameWrites() const { return frameWrites_; }

    // The pieces of the algorithm, public for tests.
    void updateIcon(const KestaState& state);
    // Where the panel window goes for a window size, under the icon's window frame in `area`.
    static platform::Rect placement(platform::Size window, platform::Rect iconFrame, platform::Rect area);
    // The tallest the panel's card may be under the icon's window frame in `area`:
    // down to the screen inset above the area's bottom; none without an area.
    static std::optional<double> maxCardHeight(platform::Rect iconFrame, platform::Rect area);
    void resizePanel();

    ~MenuBarController();

  private:
    MenuBarController() = default;
    std::shared_ptr<orrinvel::MenuBarPanelWindow> makePanel(std::optional<double> maxCardHeight);
    void placePanel(orrinvel::MenuBarPanelWindow& panel, platform::Rect iconFrame);
    void installPanelMonitors();
    void panelMouseMonitor(const platform::Event& event);
    std::optional<platform::Event> panelKeyMonitor(const platform::Event& event);
    void openSettings();
    void hideIcon();
    void terminate();
    bool pointerOverIcon() const;

    KestaController* controller_ = nullptr;
    Services services_;
    std::shared_ptr<orrinvel::ViewStatusItem> item_;
    std::shared_ptr<orrinvel::MenuBarIcon> icon_;
    std::shared_ptr<orrinvel::MenuBarPanelWindow> panel_;
    std::vector<std::unique_ptr<platform::EventMonitor>> monitors_;
    std::optional<platform::Stream<KestaState>::Token> stateWatch_;
    std::optional<double> panelTop_;
    int frameWrites_ = 0;
};

}  // namespace kesta
