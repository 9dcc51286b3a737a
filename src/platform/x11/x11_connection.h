#pragma once
// One connection to an X server, with the atoms the desktop back-end reads and
// small typed readers of window properties. Owned by the back-end; used on the
// thread that owns it (the main thread), like every XCB connection of ours.

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"

namespace platform::x11 {

// The atoms of the window-manager conventions we read and write.
struct Atoms {
#define KESTA_X11_ATOMS(X)                                                                         \
    X(UTF8_STRING)                                                                                 \
    X(WM_PROTOCOLS) X(WM_DELETE_WINDOW) X(EDID) X(_NET_SUPPORTED) X(_NET_SUPPORTING_WM_CHECK)      \
        X(_NET_CLIENT_LIST) X(_NET_CLIENT_LIST_STACKING) X(_NET_ACTIVE_WINDOW) X(_NET_WORKAREA) X( \
            _NET_CURRENT_DESKTOP) X(_NET_WM_NAME) X(_NET_WM_PID) X(_NET_FRAME_EXTENTS)             \
            X(_GTK_FRAME_EXTENTS) X(_NET_WM_STRUT) X(_NET_WM_STRUT_PARTIAL) X(_NET_WM_WINDOW_TYPE) \
                X(_NET_WM_WINDOW_TYPE_NORMAL) X(_NET_WM_WINDOW_TYPE_DIALOG)                        \
                    X(_NET_WM_WINDOW_TYPE_UTILITY) X(_NET_WM_WINDOW_TYPE_DOCK)                     \
                        X(_NET_WM_WINDOW_TYPE_DESKTOP) X(_NET_WM_WINDOW_TYPE_SPLASH) X(            \
                            _NET_WM_WINDOW_TYPE_TOOLBAR) X(_NET_WM_WINDOW_TYPE_MENU)               \
                            X(_NET_WM_WINDOW_TYPE_NOTIFICATION) X(_NET_WM_WINDOW_TYPE_POPUP_MENU)  \
                                X(_NET_WM_WINDOW_TYPE_DROPDOWN_MENU) X(_NET_WM_STATE) X(           \
                                    _NET_WM_STATE_MAXIMIZED_VERT) X(_NET_WM_STATE_MAXIMIZED_HORZ)  \
                                    X(_NET_WM_STATE_FULLSCREEN) X(_NET_WM_STATE_HIDDEN)            \
                                        X(_NET_WM_STATE_ABOVE) X(_NET_WM_STATE_BELOW)              \
                                            X(_NET_WM_STATE_MODAL) X(_NET_WM_STATE_SKIP_TASKBAR)   \
                                                X(_NET_MOVERESIZE_WINDOW) X(_NET_CLOSE_WINDOW)     \
                                                    X(_NET_REQUEST_FRAME_EXTENTS)                  \
                                                        X(_NET_WM_WINDOW_OPACITY)
#define KESTA_X11_ATOM_FIELD(name) xcb_atom_t name = XCB_ATOM_NONE;
    KESTA_X11_ATOMS(KESTA_X11_ATOM_FIELD)
#undef KESTA_X11_ATOM_FIELD
};

// The raw bytes of one property, with its type and item format (8, 16 or 32).
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;

    // The items of a 32-bit property (CARDINAL, ATOM, WINDOW), in host order.
    std::vector<std::uint32_t> items32() const;
};

class Connection {
  public:
    // Connects to `display` ("" for $DISPLAY). The reason says why it failed.
    static Expected<std::unique_ptr<Connection>, std::string> open(const std::string& display = "");
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* raw() const { return c_; }
    xcb_window_t root() const { return root_; }
    const xcb_screen_t& screen() const { return *screen_; }
    const Atoms& atoms() const { return atoms_; }
    // Readable when events (or an error) are waiting.
    int fileDescriptor() const;
    // True once the server has gone or the stream broke: nothing more can be asked.
    bool broken() const;
    void flush() const;
    // A 32-bit client message about `window`, sent to the root window where the
    // window manager takes it (EWMH and ICCCM requests). Not flushed.
    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) const;

    // A property of `window`; none when it is absent or cannot be read. At most
    // `maxItems` 32-bit units are read.
    std::optional<Property> property(xcb_window_t window, xcb_atom_t atom,
                                     xcb_atom_t type = XCB_ATOM_ANY,
                                     std::uint32_t maxItems = 1 << 16) const;
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t atom) const;
    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t atom) const;
    // A UTF-8 text property (_NET_WM_NAME) or a Latin-1 one (WM_NAME), as UTF-8.
    std::optional<std::string> text(xcb_window_t window, xcb_atom_t atom) const;
    // The same reads in two halves, so that many of them cost one round trip: ask
    // for each, then take every answer (each asked one must be taken).
    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t atom,
                                          xcb_atom_t type = XCB_ATOM_ANY,
                                          std::uint32_t maxItems = 1 << 16) const;
    std::optional<Property> answer(xcb_get_property_cookie_t cookie) const;
    std::optional<std::string> textOf(const std::optional<Property>& property) const;
    xcb_atom_t intern(const std::string& name) const;
    std::string atomName(xcb_atom_t atom) const;

    // True when the window manager names `atom` in _NET_SUPPORTED (read anew each call).
    bool supports(xcb_atom_t atom) const;

  private:
    Connection(xcb_connection_t* c, const xcb_screen_t* screen);

    xcb_connection_t* c_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    Atoms atoms_;
};

// Owns one XCB reply (malloc'ed by the library).
template <class T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

}  // namespace platform::x11
