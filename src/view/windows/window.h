#pragma once
// Windows and panels of this program, living on the installed desktop
// (platform/desktop.h): their style masks, collection behaviours, frames and
// title-bar chrome. The Application (application.h) owns the list of windows
// and routes input to them.
//
// A Window hosts a view tree and is one window of the desktop: it has a frame (in
// the application layer's bottom-left global coordinates), a style mask, a level,
// an alpha, key and main status. A panel with the non-activating style becomes key
// without activating the application.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/display_link.h"
#include "platform/events.h"
#include "platform/window_server.h"
#include "view/animation.h"
#include "view/host.h"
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
    // What the minimise button does: minimises a window whose style mask allows it.
    void performMiniaturize();
    // What the zoom button does: a resizable window with its zoom button enabled
    // fills its screen's visible frame, and the next zoom gives back the frame it
    // had before.
    void performZoom();
    // Which of the standard title-bar buttons the window shows, and which of them act.
    struct TitlebarButtons {
        bool shown = false;
        bool close = false, minimise = false, zoom = false;
    };
    TitlebarButtons titlebarButtons() const;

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
    // Tells the desktop that a new frame is ready, with what changed in it.
    void presentFrame();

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
    std::optional<Rect> unzoomedFrame_;  // the frame before a zoom
    // The frame drawn for the present under way, at the desktop's scale: its
    // painter, asked from within the present, puts this very frame.
    struct Presenting {
        CairoSurface surface;
        double scale = 1;
    };
    std::optional<Presenting> presenting_;
};

// The close, minimise and zoom buttons of `window`'s title bar band `height` tall,
// for a window that draws its own content under a transparent title bar. Each
// acts on the window as its style mask allows; the others are drawn dimmed.
View windowButtons(Window& window, double height);

}  // namespace view
