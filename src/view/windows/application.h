#pragma once
// The application object of this program: its windows and status items, key and
// main window, activation, hiding and termination, alerts and open panels, the
// main menu, pop-up menus and tooltips, and the autosaved window frames.
//
// The Application routes the input the desktop hands this program (through a
// local monitor) to the window under the pointer, the window that holds the
// press, or the key window; the window's host then routes it by hit testing.
//
// Main thread only. Tests drive the desktop's pointer and keys and run the main
// run loop; alerts and open panels answer what a test (or the demo) scripts.

#include <cairo.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/notifications.h"
#include "platform/workspace.h"
#include "view/windows/menu.h"
#include "view/windows/window.h"

namespace view {

class StatusItem;

struct Alert {
    enum class Style { warning, informational, critical };
    Style style = Style::warning;
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // the first is the default
    // The title of a check box under the text (unticked at first); none: no box.
    std::optional<std::string> suppressionButtonTitle;
};

struct OpenPanelRequest {
    std::string title;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    std::vector<std::string> allowedExtensions;
    // The confirm button's title; empty: the panel's own ("Open").
    std::string prompt;
    // Uniform type identifiers the user may choose ("com.apple.application-bundle"); empty: any.
    std::vector<std::string> allowedContentTypes;
    // The folder it opens in; none: the last one used.
    std::optional<std::string> directoryURL;
};

class Application {
  public:
    static Application& shared();
    // Forgets windows, status items, delegate, menu and scripts (between tests).
    static void reset();

    struct Delegate {
        std::function<void()> didFinishLaunching;
        // Answers whether to quit now.
        std::function<bool()> shouldTerminate;
        std::function<void()> willTerminate;
        std::function<void()> didBecomeActive;
        std::function<void()> didResignActive;
        std::function<void()> didHide;
        std::function<void()> didUnhide;
    };
    Delegate delegate;

    void finishLaunching();
    void setActivationPolicy(platform::ActivationPolicy policy);
    platform::ActivationPolicy activationPolicy() const { return policy_; }
    void activate();
    bool isActive() const;
    void hide();
    void unhide();
    bool isHidden() const;
    // Asks the delegate; true when the application ends (willTerminate told).
    bool terminate();
    bool isTerminated() const { return terminated_; }

    // The main menu: key equivalents reach it before the key window's views when
    // they carry the command key, and after them otherwise.
    Menu mainMenu;

    // Alerts and open panels answer the next scripted answer; unscripted, an
    // alert answers its first button and an open panel is cancelled.
    void scriptAlertAnswers(std::vector<int> answers);
    void scriptOpenPanelAnswers(std::vector<std::optional<std::vector<std::string>>> answers);
    int runAlert(const Alert& alert);
    std::optional<std::vector<std::string>> runOpenPanel(const OpenPanelRequest& request);
    const std::vector<Alert>& shownAlerts() const { return alerts_; }
    // The open panels run so far, oldest first.
    const std::vector<OpenPanelRequest>& shownOpenPanels() const { return openPanels_; }
    // Whether the check box of the alerts that have one is ticked when they are
    // answered, in order; unscripted, it stays unticked. The last alert's answer:
    void scriptAlertSuppressions(std::vector<bool> ticked);
    bool lastAlertSuppressed() const { return lastSuppressed_; }

    // Sends an action ("undo", "copy", …) to the key window's focused view and up
    // its ancestors; what the Edit menu's items do.
    bool sendAction(std::string_view action);

    // Menus: opens `menu` in a window at the pop-up menu level with its top-left
    // corner at `topLeft` (bottom-left global coordinates; none: the pointer).
    // A click on an item runs it and closes the menu; a click elsewhere closes it.
    // The menu stays inside its screen's visible frame: it shifts sideways, opens
    // upwards where there is no room below, and, taller than the screen, shows
    // arrows that scroll its rows while the pointer rests on them.
    void popUpMenu(Menu menu, std::optional<Point> topLeft = std::nullopt);
    const Menu* openMenu() const { return menu_ ? &menu_->menu : nullptr; }
    Window* menuWindow() const { return menu_ ? menu_->window.get() : nullptr; }
    void closeMenu();

    // Tooltips: the text shown after the pointer rests 0.5 s on a view that has
    // one, until it leaves; none while none shows.
    void hoverTooltip(std::string text, bool entered);
    std::optional<std::string> tooltip() const;
    Window* tooltipWindow() const { return tooltip_.get(); }

    // Routes one event bound for this program, as the desktop's local monitor does.
    void handleEvent(const platform::Event& e) { route(e); }

    const std::vector<Window*>& windows() const { return windows_; }
    Window* keyWindow() const { return key_; }
    Window* mainWindow() const { return main_; }
    const std::vector<StatusItem*>& statusItems() const { return statusItems_; }
    // The menu bar's height on the primary screen.
    double menuBarHeight() const;

    // Draws this program's visible windows (status items included) over a picture
    // of one screen: `cr` draws in points with the screen's top-left corner at
    // (0, 0) (give its surface the device scale), `screenFrame` is the screen in
    // bottom-left global coordinates. Windows go back to front in the desktop's
    // order, each at its alpha; a painter of the desktop calls this after it has
    // drawn the screen, or once per level band to interleave with other windows
    // (`minLevel`…`maxLevel`).
    // Draws one of this program's windows at its bounds into `cr`, whose user space
    // is in points in the window server's top-left global coordinates (`scale`:
    // the pixels per point of the target); false when the window is not ours or
    // not shown. The desktop's painter reaches it through the desktop's window
    // painter hook, which the first window installs.
    bool paintWindow(cairo_t* cr, platform::WindowID window, double scale);
    void compositeWindows(cairo_t* cr, Rect screenFrame, double scale,
                          std::int32_t minLevel = INT32_MIN, std::int32_t maxLevel = INT32_MAX);

  private:
    friend class Window;
    friend class StatusItem;
    Application() = default;
    void add(Window* w);
    void remove(Window* w);
    void setKey(Window* w);
    void ensureMonitor();
    void route(const platform::Event& e);
    Window* windowAt(Point topLeft) const;
    void layoutStatusItems();

    platform::ActivationPolicy policy_ = platform::ActivationPolicy::regular;
    bool terminated_ = false;
    std::vector<Window*> windows_;
    std::vector<StatusItem*> statusItems_;
    Window* key_ = nullptr;
    Window* main_ = nullptr;
    Window* pressed_ = nullptr;  // holds the press until the release
    Window* hovered_ = nullptr;
    std::unique_ptr<platform::EventMonitor> monitor_;
    std::unique_ptr<platform::EventMonitor> globalMonitor_;
    std::unique_ptr<platform::EventMonitor> clickAwayMonitor_;
    std::unique_ptr<platform::EventMonitor> sessionMonitor_;  // presses end status item sessions
    bool inSendEvent_ = false;
    Window* mouseTarget(const platform::Event& e) const;
    void endStatusItemSessions();
    std::vector<int> alertAnswers_;
    std::vector<std::optional<std::vector<std::string>>> openAnswers_;
    std::vector<Alert> alerts_;
    std::vector<OpenPanelRequest> openPanels_;
    std::vector<bool> suppressionAnswers_;
    bool lastSuppressed_ = false;
    std::map<std::string, bool> statusVisibility_;
    struct OpenMenu {
        Menu menu;
        std::unique_ptr<Window> window;
        // A menu taller than its screen: the rows' height, how far they are
        // scrolled up, and the height they show in (0: the whole menu shows).
        double rowsHeight = 0;
        double offset = 0;
        double viewport = 0;
        std::shared_ptr<platform::Timer> scrollTimer;
    };
    void placeMenu(Point topLeft);
    void showMenuRows();
    void scrollMenu(double by);
    void scrollMenuLater(double by);
    std::unique_ptr<OpenMenu> menu_;
    std::unique_ptr<Window> tooltip_;
    std::string tooltipText_;
    std::shared_ptr<platform::Timer> tooltipTimer_;
    bool active_ = false;
    // Hears another application come to the front, which takes the keys from our key window.
    platform::NotificationToken activationToken_;
};
// A view that opens `menu` at the pointer on a right click.
View contextMenu(View content, Menu menu);
// A view that shows `text` as a tooltip when the pointer rests on it.
View help(View content, std::string text);
// A button that opens `menu` below the pointer (a pull-down menu).
View MenuButton(View label, Menu menu);
// The view of a menu: one row per item (check mark, title, key equivalent),
// dividers and section headers.
View menuView(const Menu& menu, std::function<void(const MenuItem&)> choose);

// Where autosaved window frames and status item visibility live for this process.
std::map<std::string, Rect>& windowFrameAutosaves();
// Told each frame saved under an autosave name (a store that keeps them across launches).
std::function<void(const std::string& name, Rect frame)>& windowFrameAutosaveListener();

// Posted on the default notification centre just before the application hides.
inline constexpr const char* kApplicationWillHideNotification = "NSApplicationWillHideNotification";
// Posted on the default notification centre when the application becomes active.
inline constexpr const char* kApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";

}  // namespace view
