#pragma once
// Windows, panels, the status item and the application object of this program,
// living on the installed desktop (platform/desktop.h).
//
// A Window hosts a view tree and is one window of the desktop: it has a frame (in
// the application layer's bottom-left global coordinates), a style mask, a level,
// an alpha, key and main status. The Application routes the input the desktop
// hands this program (through a local monitor) to the window under the pointer,
// the window that holds the press, or the key window; the window's host then
// routes it by hit testing. A panel with the non-activating style becomes key
// without activating the application.
//
// Main thread only. Tests drive the desktop's pointer and keys and run the main
// run loop; alerts and open panels answer what a test (or the demo) scripts.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <climits>

#include "platform/display_link.h"
#include "platform/events.h"
#include "platform/notifications.h"
#include "platform/window_server.h"
#include "platform/workspace.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/render/image.h"
#include "view/windows/menu.h"
#include "view/toolbar.h"

namespace view {

namespace StyleMask {
inline constexpr std::uint32_t borderless = 0;
inline constexpr std::uint32_t titled = 1u << 0;
inline constexpr std::uint32_t closable = 1u << 1;
inline constexpr std::uint32_t miniaturizable = 1u << 2;
inline constexpr std::uint32_t resizable = 1u << 3;
inline constexpr std::uint32_t utilityWindow = 1u << 4;
inline constexpr std::uint32_t nonactivatingPanel = 1u << 7;
inline constexpr std::uint32_t fullSizeContentView = 1u << 15;
}  // namespace StyleMask

namespace CollectionBehavior {
inline constexpr std::uint32_t canJoinAllSpaces = 1u << 0;
inline constexpr std::uint32_t moveToActiveSpace = 1u << 1;
inline constexpr std::uint32_t transient = 1u << 3;
inline constexpr std::uint32_t stationary = 1u << 4;
inline constexpr std::uint32_t ignoresCycle = 1u << 6;
inline constexpr std::uint32_t fullScreenAuxiliary = 1u << 8;
}  // namespace CollectionBehavior

// The height of a title bar, in points.
inline constexpr double kTitleBarHeight = 28;

class Window {
  public:
    struct Options {
        Rect frame;  // bottom-left global coordinates
        std::uint32_t styleMask = StyleMask::titled | StyleMask::closable | StyleMask::resizable;
        bool isPanel = false;
        std::string title;
    };
    explicit Window(Options options);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    ViewHost& host() { return host_; }
    void setContent(View content);
    // Sizes the window from the content's fitting size on every change (true), or
    // lays the content out in the window's size (false, the default).
    void setSizesToFitContent(bool fit);

    Rect frame() const { return frame_; }
    // The content area: the frame less the title bar, unless the content view
    // fills the whole window.
    Rect contentRect() const;
    // Moves and sizes the window (kept at least the minimum size). With an
    // animation the frame moves there on the display link; `completion` runs
    // when it arrives.
    void setFrame(Rect frame, std::optional<Animation> animation = std::nullopt,
                  std::function<void()> completion = {});
    void setFrameTopLeft(Point topLeft);
    void setMinSize(Size size);
    // Saves the frame under the name whenever it changes, and restores a saved one now.
    void setFrameAutosaveName(std::string name);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha, std::optional<Animation> animation = std::nullopt,
                  std::function<void()> completion = {});
    bool isAnimating() const { return frameTrack_ || alphaTrack_; }

    std::uint32_t styleMask() const { return style_; }
    void setStyleMask(std::uint32_t mask) { style_ = mask; }
    bool isPanel() const { return panel_; }
    std::int32_t level() const { return level_; }
    void setLevel(std::int32_t level);
    std::uint32_t collectionBehavior() const { return collection_; }
    void setCollectionBehavior(std::uint32_t b) { collection_ = b; }
    void setAppearance(std::optional<Appearance> a);
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    // Clicks where no view takes hits go to the window below (a clear window's
    // transparent margin).
    void setPassesClicksWhereEmpty(bool passes) { passesWhereEmpty_ = passes; }
    // A panel that becomes key only when a view in it needs keys (a text field).
    void setBecomesKeyOnlyIfNeeded(bool b) { keyOnlyIfNeeded_ = b; }
    void setCanBecomeKey(bool b) { canBecomeKey_ = b; }
    void setCanBecomeMain(bool b) { canBecomeMain_ = b; }
    // False: the window stays on screen while the application is hidden.
    void setCanHide(bool b) { canHide_ = b; }
    bool canHide() const { return canHide_; }
    const std::string& title() const { return title_; }

    // Shows the window in front of the others of its level; makeKeyAndOrderFront
    // also makes it key (activating the application unless it is a
    // non-activating panel).
    void orderFront();
    void makeKeyAndOrderFront();
    void makeKey();
    void orderOut();
    void close();
    bool isVisible() const { return number_ != 0; }
    bool isKey() const;
    bool isMain() const;
    platform::WindowID windowNumber() const { return number_; }

    // A sheet attached to this window (shown over its top edge) or none.
    void beginSheet(Window& sheet);
    void endSheet();
    Window* attachedSheet() const { return sheet_; }
    // The same, holding the sheet until it is ended (released on a later turn of
    // the main queue, so a sheet may end itself from its own event handling).
    void beginSheet(std::shared_ptr<Window> sheet);
    // The window this one is attached to as a sheet, or none.
    Window* sheetParent() const { return sheetParent_; }

    std::function<void()> onClose;
    std::function<void(bool)> onKeyChange;
    // Asked by the close button (performClose) before the window closes; false keeps
    // it open. None: the window closes.
    std::function<bool()> shouldClose;
    // What the close button does: closes the window unless shouldClose answers no.
    void performClose();
    // Minimised into the Dock: off screen until restored.
    void miniaturize();
    void deminiaturize();
    bool isMiniaturized() const { return miniaturized_; }

    // Draws the window (chrome and content) at `scale` pixels per point.
    CairoSurface render(double scale = 2);

    // Input, in the window's own coordinates (top-left of the frame, y down).
    bool handlePointer(const PointerEvent& e);
    bool handleKey(const KeyPress& k);

    // The title bar and toolbar of a window whose content fills it (the
    // full-size content style): a transparent title bar draws no band, only the
    // standard buttons over the content; a toolbar makes the band at the top its
    // height, and the content's top safe area with it.
    void setTitlebarAppearsTransparent(bool transparent);
    bool titlebarAppearsTransparent() const { return titlebarTransparent_; }
    void setTitleVisibility(TitleVisibility visibility);
    TitleVisibility titleVisibility() const { return titleVisibility_; }
    void setToolbar(std::optional<Toolbar> toolbar);
    const std::optional<Toolbar>& toolbar() const { return toolbar_; }
    void setToolbarStyle(ToolbarStyle style);
    ToolbarStyle toolbarStyle() const { return toolbarStyle_; }
    void setTitlebarSeparatorStyle(TitlebarSeparatorStyle style) { separator_ = style; }
    TitlebarSeparatorStyle titlebarSeparatorStyle() const { return separator_; }
    // The height of the band at the top: the title bar, with the toolbar when there is one.
    double titlebarHeight() const;
    // An opaque window fills its background; one that is not shows what its
    // content leaves clear (the desktop composites the window's alpha).
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool isOpaque() const { return opaque_; }
    // None: the platform's window background.
    void setBackgroundColor(std::optional<ColorValue> color);
    // A press on no control (and below the title bar) drags the window.
    void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    // The window's corner radius, for a kind of window that rounds its corners
    // itself; none: the platform's corners. The desktop's picture clips the window
    // to it, and the pointer at a corner outside it reaches what lies behind.
    // Read whenever the window is shown, moved, drawn or hit.
    virtual std::optional<double> cornerRadiusOverride() const { return std::nullopt; }
    // Every mouse event the application routes to this window comes through here
    // first. The default routes it on to the window; a subclass may route other
    // events in its place, each through this default.
    virtual void sendEvent(const platform::Event& e);
    // The frame the window accepts for `frame` on `screen`: asked for the target
    // of an animated change (animation_group.h) and whenever a titled window is
    // ordered front. By default a titled window's title bar stays below the menu
    // bar (its top at most the visible frame's top); others are left as given.
    virtual Rect constrainFrameRect(Rect frame, const std::optional<platform::Screen>& screen) const;
    // The screen that holds most of the window (the main screen when none does).
    std::optional<platform::Screen> screen() const;
    // `r` with each edge moved to the nearest device pixel of the window's screen.
    Rect backingAlignedRect(Rect r) const;
    // The content area a frame would have (the whole frame with full-size content).
    Rect contentRectForFrameRect(Rect frame) const;

    // Settings the platform keeps for a window that this layer records only.
    struct Attributes {
        bool opaque = true;
        std::optional<ColorValue> backgroundColor;
        bool hasShadow = true;
        bool hidesOnDeactivate = false;
        bool releasedWhenClosed = true;
        bool movableByWindowBackground = false;
        bool titlebarAppearsTransparent = false;
        bool titleVisible = true;
        enum class TabbingMode { automatic, preferred, disallowed } tabbingMode = TabbingMode::automatic;
        enum class AnimationBehavior { automatic, none, documentWindow, utilityWindow, alertPanel } animationBehavior =
            AnimationBehavior::automatic;
        bool zoomButtonEnabled = true;
    };
    Attributes attributes;

  private:
    friend class Application;
    void sync();  // tells the desktop the frame, level and alpha
    void relayout();
    void advance(double now);
    Rect topLeftBounds() const;
    bool wantsKeys() const;

    ViewHost host_;
    Rect frame_;
    std::uint32_t style_;
    bool panel_;
    std::string title_;
    std::int32_t level_ = 0;
    std::uint32_t collection_ = 0;
    double alpha_ = 1;
    std::optional<Size> minSize_;
    std::string autosave_;
    bool fit_ = false;
    bool ignoresMouse_ = false;
    bool passesWhereEmpty_ = false;
    bool keyOnlyIfNeeded_ = false;
    bool canBecomeKey_ = true;
    bool canBecomeMain_ = true;
    bool canHide_ = true;
    std::optional<Appearance> appearance_;
    platform::WindowID number_ = 0;
    Window* sheet_ = nullptr;
    Window* sheetParent_ = nullptr;
    std::shared_ptr<Window> heldSheet_;
    std::optional<Track<Rect>> frameTrack_;
    std::optional<Track<double>> alphaTrack_;
    std::function<void()> frameDone_, alphaDone_;
    std::shared_ptr<platform::DisplayLink> link_;
    View content_;
    bool titlebarTransparent_ = false;
    TitleVisibility titleVisibility_ = TitleVisibility::visible;
    std::optional<Toolbar> toolbar_;
    ToolbarStyle toolbarStyle_ = ToolbarStyle::automatic;
    TitlebarSeparatorStyle separator_ = TitlebarSeparatorStyle::automatic;
    bool opaque_ = true;
    std::optional<ColorValue> background_;
    bool movableByBackground_ = false;
    std::optional<Point> backgroundDrag_;  // window-server point of the last drag step
    bool miniaturized_ = false;
};

// An item in the menu bar's status area: a button of the menu bar's height,
// square unless given a length, drawn from its image (a template image takes
// the menu bar's text colour), highlighted while its panel is open.
class StatusItem {
  public:
    static constexpr double squareLength = -2;
    static constexpr double variableLength = -1;
    explicit StatusItem(double length = squareLength);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    void setImage(std::string symbolName, bool isTemplate = true);
    void setTitle(std::string title);
    void setAccessibilityLabel(std::string label);
    const std::string& accessibilityLabel() const { return axLabel_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // Whether it shows; the user may remove it from the menu bar (userSetVisible),
    // which the autosave name remembers.
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    void userSetVisible(bool visible);
    std::function<void(bool)> onVisibilityChange;
    void setAutosaveName(std::string name);

    // Left and right mouse-up on the button.
    std::function<void()> onLeftMouseUp;
    std::function<void()> onRightMouseUp;

    // The button's window frame (bottom-left global), none while hidden.
    std::optional<Rect> buttonWindowFrame() const;
    Window* buttonWindow() const { return window_.get(); }

    // A bitmap `size` points large in place of the symbol; a template bitmap takes
    // the menu bar's text colour.
    void setImage(BitmapRef image, Size size);
    // Whether the user may take the item out of the menu bar: a command-drag of the
    // button released off the bar hides it (userSetVisible(false)). Off by default.
    void setRemovalAllowed(bool allowed) { removalAllowed_ = allowed; }
    bool removalAllowed() const { return removalAllowed_; }
    // The button's highlight mask: while it is 0 the button never lights up.
    static constexpr std::uint32_t defaultHighlightsBy = 12;  // gray and background
    std::uint32_t highlightsBy() const { return highlightsBy_; }
    void setHighlightsBy(std::uint32_t mask);

    // Expanded-interface sessions. While onSessionBegan is set, a left press on the
    // button begins a session when none runs; the next left or right press anywhere
    // (the button included) ends it, and so does cancelSession; each end is told to
    // onSessionEnded. The mouse-up actions are not affected.
    std::function<void()> onSessionBegan;
    std::function<void()> onSessionEnded;
    bool isInSession() const { return inSession_; }
    void cancelSession();

    // The button's disabled look (its image dimmed); every write is counted.
    void setAppearsDisabled(bool disabled);
    bool appearsDisabled() const { return disabled_; }
    int appearsDisabledWrites() const { return disabledWrites_; }
    void setToolTip(std::string text);
    const std::string& toolTip() const { return toolTip_; }
    void setAccessibilityValue(std::string value);
    const std::string& accessibilityValue() const { return axValue_; }

  private:
    friend class Application;
    void rebuild();
    double length_;
    std::string symbol_, title_, axLabel_, autosave_;
    bool template_ = true;
    bool highlighted_ = false;
    bool visible_ = true;
    bool pressed_ = false;
    std::unique_ptr<Window> window_;
    BitmapRef bitmap_;
    Size bitmapSize_;
    bool removalAllowed_ = false;
    bool removing_ = false;  // a command-drag that may take the item out of the bar
    std::uint32_t highlightsBy_ = defaultHighlightsBy;
    bool inSession_ = false;
    void endSession();
    bool disabled_ = false;
    int disabledWrites_ = 0;
    std::string toolTip_, axValue_;
};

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
    };
    std::unique_ptr<OpenMenu> menu_;
    std::unique_ptr<Window> tooltip_;
    std::string tooltipText_;
    std::shared_ptr<platform::Timer> tooltipTimer_;
    bool active_ = false;
    // Hears another application come to the front, which takes the keys from our key window.
    platform::NotificationToken activationToken_;
};

// The close, minimise and zoom buttons of a title bar band `height` tall, for a
// window that draws its own content under a transparent title bar.
View windowButtons(double height, std::function<void()> close);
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
