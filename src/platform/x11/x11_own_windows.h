#pragma once
// This program's own windows on an X display, one X window each. A window is
// drawn into a backing image by the desktop's window painter, only where a frame
// changed, and the changed parts are put on the window through Cairo's XCB
// surface (which uses shared memory where the server offers it). Where a
// compositor runs (the _NET_WM_CM_S<n> selection has an owner) the windows have
// an ARGB visual; without one they get an opaque backdrop and their rounded
// corners are cut with the Shape extension. Owned by the X11 desktop; windows are
// made, changed and painted on the main thread. The event thread only asks
// whether a window is ours (owns, isPopup).

#include <xcb/xcb.h>

typedef struct _cairo_device cairo_device_t;

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/x11/x11_screens.h"

namespace platform::x11 {

class Connection;

// How one of our windows stands on the X desktop, from its level and kind.
struct OwnWindowStyle {
    // Out of the window manager's hands, above every managed window: the panels,
    // menus, previews and the lock screen, which must stay on top and take no
    // decorations or focus of the window manager's.
    bool overrideRedirect = false;
    std::string_view type = "_NET_WM_WINDOW_TYPE_NORMAL";
    bool operator==(const OwnWindowStyle&) const = default;
};
OwnWindowStyle styleFor(const OwnWindow& window);

// Where a row of ARGB32 pixels has anything to show: from its first to its last
// pixel that is at least half opaque (`solid`), and from its first to its last
// pixel with any alpha at all (`any`); [begin, end), none for a row without.
using Span = std::optional<std::pair<int, int>>;
struct RowSpans {
    Span solid, any;
    bool operator==(const RowSpans&) const = default;
};
RowSpans rowSpans(const std::uint32_t* row, int width);
// The window's shape without a compositor, from its rows: their solid spans, which
// leave out soft shadows and the clear parts beyond rounded corners, with a row
// between solid ones that has none (a gap in an icon) spanning them all; a window
// with no solid pixel at all (a translucent overlay) keeps where it has any alpha.
// Neighbouring rows that span the same become one rectangle.
std::vector<xcb_rectangle_t> shapeOf(const std::vector<RowSpans>& rows);

// The pixels of `damage` (points, window-relative) at `scale`, rounded outwards
// and kept within the window; empty rectangles dropped.
std::vector<PixelRect> damagedPixels(std::span<const Rect> damage, double scale, int width,
                                     int height);

class X11OwnWindows {
  public:
    // The colour of the opaque backdrop without a compositor.
    static constexpr double kBackdrop = 0.93;

    explicit X11OwnWindows(const Connection& connection);
    ~X11OwnWindows();
    X11OwnWindows(const X11OwnWindows&) = delete;
    X11OwnWindows& operator=(const X11OwnWindows&) = delete;

    // Whether windows get an ARGB visual (a compositor ran when this was made).
    bool composited() const { return argb_; }

    // Makes and shows the window at `frame` (root pixels).
    xcb_window_t open(const OwnWindow& window, const PixelRect& frame, double scale);
    // True when the window's pixels must be painted again (its size or its alpha,
    // which the painter draws into them, changed).
    bool update(xcb_window_t window, const OwnWindow& state, const PixelRect& frame, double scale);
    void setMinimized(xcb_window_t window, bool minimized);
    void setIgnoresMouseEvents(xcb_window_t window, bool ignores);
    void setShown(xcb_window_t window, bool shown);
    void raise(xcb_window_t window);
    void close(xcb_window_t window);

    struct Place {
        PixelRect frame;  // root pixels
        bool shown = true;
    };
    // Where the window is now (a window manager may have moved it), from the server.
    std::optional<Place> place(xcb_window_t window) const;

    // Key input goes to `window`: a managed window is activated; a popup takes the
    // keyboard with a grab for as long as it is the key window. Without a key popup,
    // the front-most shown dropdown panel holds the grab.
    void setKey(std::optional<xcb_window_t> window);
    // Asks the window manager to make our managed `window` the active one; the asks
    // for one window within a turn of the main loop go as one.
    void activate(xcb_window_t window);

    // Hands a pointer drag from `window` (pressed at root pixel x, y) to the window
    // manager, which moves the window until the button's release.
    void beginMove(xcb_window_t window, int x, int y);

    // Paints the damaged parts with `painter` and puts them on the window.
    void present(xcb_window_t window, std::span<const Rect> damage,
                 const Desktop::WindowPainter& painter);
    // The scale of the window's backing (none for a window not ours).
    std::optional<double> pixelScale(xcb_window_t window) const;
    // Pixels put on our windows so far: a small change puts only its rectangles.
    std::uint64_t pixelsPut() const { return pixelsPut_; }
    // Puts what the backing holds on the window again (after an Expose), painting
    // it first when it holds nothing yet.
    void exposed(xcb_window_t window, const PixelRect& area, const Desktop::WindowPainter& painter);

    // Any thread.
    bool owns(xcb_window_t window) const;
    bool isPopup(xcb_window_t window) const;
    // Our popups, front-most first (they are above every managed window).
    std::vector<xcb_window_t> popupsFrontFirst() const;
    // The front-most shown popup whose frame holds the root pixel x, y. Its frame,
    // not its shape: the shape cuts the clear parts of an icon that still take a click.
    std::optional<xcb_window_t> popupAt(int x, int y) const;

  private:
    struct Own;
    void applyHints(Own& own);
    void applyShape(Own& own, std::span<const PixelRect> painted);
    void blit(Own& own, std::span<const PixelRect> rects);
    void putImages(Own& own, std::span<const PixelRect> rects);
    void ensureBacking(Own& own);
    void noteShown(const Own& own);
    void updateKeyboardGrab();
    void applyInputShape(const Own& own);

    const Connection& connection_;
    bool argb_ = false;
    xcb_visualid_t visual_ = 0;
    std::uint8_t depth_ = 0;
    xcb_colormap_t colormap_ = XCB_NONE;
    bool shape_ = false;
    // The server takes the backing's pixels as they are (32 bits a pixel, ours in
    // byte order and channel masks): they are put with PutImage, only the damage.
    bool putsPixels_ = false;
    std::vector<std::uint32_t> scratch_;  // main thread: the rows of one put
    cairo_device_t* device_ = nullptr;
    std::map<xcb_window_t, std::unique_ptr<Own>> windows_;  // main thread
    std::optional<xcb_window_t> key_;                       // main thread
    std::optional<xcb_window_t> grabbing_;                  // main thread
    std::uint64_t pixelsPut_ = 0;                           // main thread
    // The window asked for in this turn of the main loop; the turn's end clears it.
    std::shared_ptr<std::optional<xcb_window_t>> asked_ =
        std::make_shared<std::optional<xcb_window_t>>();  // main thread

    mutable std::mutex mutex_;  // guards what follows
    std::set<xcb_window_t> ids_;
    std::vector<xcb_window_t> popupOrder_;  // front-most first
    std::map<xcb_window_t, PixelRect> shownPopups_;
};

}  // namespace platform::x11
