#pragma once
// The managed client windows of an X desktop, read from the window manager's
// lists and each client's properties, and the requests that move, size and
// activate them. The frame the user sees is the client's geometry plus the
// window manager's decorations (_NET_FRAME_EXTENTS) less any shadow margin the
// client draws itself (_GTK_FRAME_EXTENTS); all of it in X pixels. Main thread.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/x11_screens.h"

namespace platform::x11 {

class Connection;

struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Extents&) const = default;
};

enum class WindowKind {
    normal,
    dialog,
    utility,
    dock,
    desktop,
    splash,
    toolbar,
    menu,
    notification
};

// WM_NORMAL_HINTS, the parts a tiler needs; sizes are of the client window.
struct SizeHints {
    int minWidth = 0, minHeight = 0;
    int maxWidth = 0, maxHeight = 0;  // 0: no maximum
    int widthIncrement = 0, heightIncrement = 0;
    int baseWidth = 0, baseHeight = 0;
    int gravity = 1;  // NorthWest unless the client names another
    bool operator==(const SizeHints&) const = default;
};

struct WindowState {
    bool maximizedVertically = false, maximizedHorizontally = false;
    bool fullScreen = false, hidden = false, above = false, below = false, modal = false;
    bool operator==(const WindowState&) const = default;
};

struct X11Client {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::optional<pid_t> pid;
    std::string instance, className;  // WM_CLASS
    std::string title;
    WindowKind kind = WindowKind::normal;
    WindowState state;
    Extents decorations;   // _NET_FRAME_EXTENTS
    Extents shadowMargin;  // _GTK_FRAME_EXTENTS
    SizeHints hints;
    PixelRect client;  // the client window, in root coordinates
    bool viewable = false;
    bool overrideRedirect = false;

    // The frame the user sees.
    PixelRect frame() const;
    // The client geometry that makes the frame the user sees equal `frame`.
    PixelRect clientGeometryFor(const PixelRect& frame) const;
    bool resizable() const;
};

// The managed clients, bottom of the stack first (_NET_CLIENT_LIST_STACKING,
// else _NET_CLIENT_LIST).
std::vector<xcb_window_t> clientsInStackingOrder(const Connection& connection);
std::optional<X11Client> readClient(const Connection& connection, xcb_window_t window);
// The same for many windows at once, in one round trip; a window gone meanwhile is left out.
std::vector<X11Client> readClients(const Connection& connection,
                                   const std::vector<xcb_window_t>& windows);
std::optional<xcb_window_t> activeClient(const Connection& connection);

// The position to ask for so that `client`'s frame lands on `frame`, read
// through the client's own gravity (WM_NORMAL_HINTS): the reference point of
// the gravity on the window manager's frame, as ICCCM places it. The window
// manager reads the client's own later requests (a size it insists on) through
// that gravity too, so a position asked in another gravity shifts such a client
// by its decorations.
std::pair<int, int> requestedOrigin(const X11Client& client, const PixelRect& frame);

// Asks the window manager to give `client` the frame `frame` (as the user sees
// it): takes off maximised and full-screen states first, then
// _NET_MOVERESIZE_WINDOW naming the client's own gravity, or a configure
// request where the window manager does not support it. What the window manager really gives is
// read back afterwards; nothing is assumed. A window manager may apply the move
// before it restores a maximised window's old size: the caller asks again once
// the window's state shows it restored.
void requestFrame(const Connection& connection, const X11Client& client, const PixelRect& frame);
// Raises and focuses `window` as a pager would.
void requestActivation(const Connection& connection, xcb_window_t window, xcb_timestamp_t time);

}  // namespace platform::x11
