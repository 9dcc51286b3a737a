#include "platform/x11/x11_windows.h"

#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>

#include "platform/x11/x11_connection.h"

namespace platform::x11 {

PixelRect X11Client::frame() const {
    return {client.x - decorations.left + shadowMargin.left,
            client.y - decorations.top + shadowMargin.top,
            client.width + decorations.left + decorations.right - shadowMargin.left -
                shadowMargin.right,
            client.height + decorations.top + decorations.bottom - shadowMargin.top -
                shadowMargin.bottom};
}

PixelRect X11Client::clientGeometryFor(const PixelRect& f) const {
    return {f.x + decorations.left - shadowMargin.left, f.y + decorations.top - shadowMargin.top,
            std::max(1, f.width - decorations.left - decorations.right + shadowMargin.left +
                            shadowMargin.right),
            std::max(1, f.height - decorations.top - decorations.bottom + shadowMargin.top +
                            shadowMargin.bottom)};
}

bool X11Client::resizable() const {
    return !(hints.maxWidth > 0 && hints.maxHeight > 0 && hints.minWidth == hints.maxWidth &&
             hints.minHeight == hints.maxHeight);
}

std::vector<xcb_window_t> clientsInStackingOrder(const Connection& conn) {
    auto list = conn.cardinals(conn.root(), conn.atoms()._NET_CLIENT_LIST_STACKING);
    if (list.empty()) list = conn.cardinals(conn.root(), conn.atoms()._NET_CLIENT_LIST);
    return {list.begin(), list.end()};
}

std::optional<xcb_window_t> activeClient(const Connection& conn) {
    auto w = conn.cardinal(conn.root(), conn.atoms()._NET_ACTIVE_WINDOW);
    if (!w || *w == XCB_WINDOW_NONE) return std::nullopt;
    return *w;
}

namespace {

std::vector<std::uint32_t> itemsOf(const std::optional<Property>& p) {
    return p ? p->items32() : std::vector<std::uint32_t>{};
}

Extents extentsOf(const std::optional<Property>& p) {
    auto v = itemsOf(p);
    if (v.size() < 4) return {};
    // Hostile values stay within a sane band.
    auto clamp = [](std::uint32_t x) { return static_cast<int>(std::min<std::uint32_t>(x, 512)); };
    return {clamp(v[0]), clamp(v[1]), clamp(v[2]), clamp(v[3])};
}

WindowKind kindOf(const Connection& conn, const std::optional<Property>& types) {
    const Atoms& a = conn.atoms();
    for (std::uint32_t t : itemsOf(types)) {
        if (t == a._NET_WM_WINDOW_TYPE_NORMAL) return WindowKind::normal;
        if (t == a._NET_WM_WINDOW_TYPE_DIALOG) return WindowKind::dialog;
        if (t == a._NET_WM_WINDOW_TYPE_UTILITY) return WindowKind::utility;
        if (t == a._NET_WM_WINDOW_TYPE_DOCK) return WindowKind::dock;
        if (t == a._NET_WM_WINDOW_TYPE_DESKTOP) return WindowKind::desktop;
        if (t == a._NET_WM_WINDOW_TYPE_SPLASH) return WindowKind::splash;
        if (t == a._NET_WM_WINDOW_TYPE_TOOLBAR) return WindowKind::toolbar;
        if (t == a._NET_WM_WINDOW_TYPE_MENU || t == a._NET_WM_WINDOW_TYPE_POPUP_MENU ||
            t == a._NET_WM_WINDOW_TYPE_DROPDOWN_MENU)
            return WindowKind::menu;
        if (t == a._NET_WM_WINDOW_TYPE_NOTIFICATION) return WindowKind::notification;
    }
    return WindowKind::normal;
}

WindowState stateOf(const Connection& conn, const std::optional<Property>& states) {
    const Atoms& a = conn.atoms();
    WindowState s;
    for (std::uint32_t t : itemsOf(states)) {
        s.maximizedVertically |= t == a._NET_WM_STATE_MAXIMIZED_VERT;
        s.maximizedHorizontally |= t == a._NET_WM_STATE_MAXIMIZED_HORZ;
        s.fullScreen |= t == a._NET_WM_STATE_FULLSCREEN;
        s.hidden |= t == a._NET_WM_STATE_HIDDEN;
        s.above |= t == a._NET_WM_STATE_ABOVE;
        s.below |= t == a._NET_WM_STATE_BELOW;
        s.modal |= t == a._NET_WM_STATE_MODAL;
    }
    return s;
}

SizeHints hintsOf(xcb_connection_t* c, xcb_get_property_cookie_t asked) {
    SizeHints out;
    xcb_size_hints_t h{};
    if (!xcb_icccm_get_wm_normal_hints_reply(c, asked, &h, nullptr)) return out;
    if (h.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE) {
        out.minWidth = std::max(0, h.min_width);
        out.minHeight = std::max(0, h.min_height);
    }
    if (h.flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE) {
        out.maxWidth = std::max(0, h.max_width);
        out.maxHeight = std::max(0, h.max_height);
    }
    if (h.flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC) {
        out.widthIncrement = std::max(0, h.width_inc);
        out.heightIncrement = std::max(0, h.height_inc);
    }
    if (h.flags & XCB_ICCCM_SIZE_HINT_BASE_SIZE) {
        out.baseWidth = std::max(0, h.base_width);
        out.baseHeight = std::max(0, h.base_height);
    }
    if (h.flags & XCB_ICCCM_SIZE_HINT_P_WIN_GRAVITY) out.gravity = static_cast<int>(h.win_gravity);
    return out;
}

// The local pid of the client that made `w`, for windows without _NET_WM_PID.
std::optional<pid_t> resourcePid(xcb_connection_t* c, xcb_window_t w) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_res_id);
    if (!ext || !ext->present) return std::nullopt;
    xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!reply) return std::nullopt;
    xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply.get());
    for (; it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
        if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
        return static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
    }
    return std::nullopt;
}

constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kStaticGravity = 10;
constexpr std::uint32_t kStateRemove = 0;

}  // namespace

namespace {

// The requests of one window's read, asked and not yet answered.
struct AskedClient {
    xcb_window_t window;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t pid, cls, netName, name, types, states, extents, shadow, hints;
};

AskedClient askClient(const Connection& conn, xcb_window_t w) {
    xcb_connection_t* c = conn.raw();
    const Atoms& a = conn.atoms();
    return {w,
            xcb_get_geometry(c, w),
            xcb_get_window_attributes(c, w),
            xcb_translate_coordinates(c, w, conn.root(), 0, 0),
            conn.askProperty(w, a._NET_WM_PID),
            conn.askProperty(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256),
            conn.askProperty(w, a._NET_WM_NAME, XCB_ATOM_ANY, 4096),
            conn.askProperty(w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 4096),
            conn.askProperty(w, a._NET_WM_WINDOW_TYPE),
            conn.askProperty(w, a._NET_WM_STATE),
            conn.askProperty(w, a._NET_FRAME_EXTENTS),
            conn.askProperty(w, a._GTK_FRAME_EXTENTS),
            xcb_icccm_get_wm_normal_hints(c, w)};
}

std::optional<X11Client> answerClient(const Connection& conn, const AskedClient& asked) {
    xcb_connection_t* c = conn.raw();
    const xcb_window_t w = asked.window;
    // Every answer is taken, even for a window gone meanwhile.
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, asked.geometry, nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, asked.attributes, nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, asked.origin, nullptr));
    const auto pid = conn.answer(asked.pid);
    const auto cls = conn.answer(asked.cls);
    const auto netName = conn.answer(asked.netName);
    const auto name = conn.answer(asked.name);
    const auto types = conn.answer(asked.types);
    const auto states = conn.answer(asked.states);
    const auto extents = conn.answer(asked.extents);
    const auto shadow = conn.answer(asked.shadow);
    const SizeHints hints = hintsOf(c, asked.hints);
    if (!geometry || !attributes || !origin) return std::nullopt;  // gone meanwhile

    X11Client out;
    out.window = w;
    out.client = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    out.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    out.overrideRedirect = attributes->override_redirect != 0;
    if (auto items = itemsOf(pid); !items.empty() && items.front() > 0)
        out.pid = static_cast<pid_t>(items.front());
    else
        out.pid = resourcePid(c, w);
    if (cls && cls->format == 8) {
        const std::string& b = cls->bytes;
        const size_t nul = b.find('\0');
        out.instance = b.substr(0, nul);
        if (nul != std::string::npos) {
            const size_t end = b.find('\0', nul + 1);
            out.className =
                b.substr(nul + 1, end == std::string::npos ? std::string::npos : end - nul - 1);
        }
    }
    out.title = conn.textOf(netName).value_or(conn.textOf(name).value_or(""));
    out.kind = kindOf(conn, types);
    out.state = stateOf(conn, states);
    out.decorations = extentsOf(extents);
    out.shadowMargin = extentsOf(shadow);
    out.hints = hints;
    return out;
}

}  // namespace

std::optional<X11Client> readClient(const Connection& conn, xcb_window_t w) {
    return answerClient(conn, askClient(conn, w));
}

std::vector<X11Client> readClients(const Connection& conn,
                                   const std::vector<xcb_window_t>& windows) {
    std::vector<AskedClient> asked;
    asked.reserve(windows.size());
    for (xcb_window_t w : windows) asked.push_back(askClient(conn, w));
    std::vector<X11Client> out;
    out.reserve(windows.size());
    for (const AskedClient& a : asked)
        if (auto c = answerClient(conn, a)) out.push_back(std::move(*c));
    return out;
}

std::pair<int, int> requestedOrigin(const X11Client& client, const PixelRect& frame) {
    const PixelRect g = client.clientGeometryFor(frame);
    if (client.hints.gravity == int(kStaticGravity)) return {g.x, g.y};
    // The window manager's frame around the client, with the client's own shadow
    // margin (it lies inside the client window).
    const Extents& d = client.decorations;
    const int x = g.x - d.left, y = g.y - d.top;
    const int spareX = d.left + d.right, spareY = d.top + d.bottom;
    // The gravities 1 to 9 run north-west to south-east in rows of three: 0 is the west
    // or north side, 1 the middle, 2 the east or south side. Anything else counts as
    // north-west.
    const int named = client.hints.gravity;
    const int gravity = named >= 1 && named <= 9 ? named : 1;
    const int column = (gravity - 1) % 3, row = (gravity - 1) / 3;
    return {x + spareX * column / 2, y + spareY * row / 2};
}

void requestFrame(const Connection& conn, const X11Client& client, const PixelRect& frame) {
    const Atoms& a = conn.atoms();
    // A maximised or full-screen window ignores moves until the state is off.
    if (client.state.maximizedVertically || client.state.maximizedHorizontally)
        conn.sendToRoot(client.window, a._NET_WM_STATE,
                        {kStateRemove, a._NET_WM_STATE_MAXIMIZED_VERT,
                         a._NET_WM_STATE_MAXIMIZED_HORZ, kSourcePager, 0});
    if (client.state.fullScreen)
        conn.sendToRoot(client.window, a._NET_WM_STATE,
                        {kStateRemove, a._NET_WM_STATE_FULLSCREEN, 0, kSourcePager, 0});

    const PixelRect g = client.clientGeometryFor(frame);
    const auto [x, y] = requestedOrigin(client, frame);
    if (conn.supports(a._NET_MOVERESIZE_WINDOW)) {
        // The gravity named, never 0 (which leaves it to the window manager's idea
        // of the client's), and the same the client's own requests are read with.
        const int named = client.hints.gravity;
        const std::uint32_t gravity =
            named >= 1 && named <= int(kStaticGravity) ? std::uint32_t(named) : 1u;
        const std::uint32_t flags = gravity | (0xFu << 8) | (kSourcePager << 12);
        conn.sendToRoot(client.window, a._NET_MOVERESIZE_WINDOW,
                        {flags, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                         static_cast<std::uint32_t>(g.width), static_cast<std::uint32_t>(g.height)});
    } else {
        // A configure request is read through the client's own gravity.
        const std::uint32_t values[] = {
            static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
            static_cast<std::uint32_t>(g.width), static_cast<std::uint32_t>(g.height)};
        xcb_configure_window(conn.raw(), client.window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    conn.flush();
}

void requestActivation(const Connection& conn, xcb_window_t window, xcb_timestamp_t time) {
    conn.sendToRoot(window, conn.atoms()._NET_ACTIVE_WINDOW, {kSourcePager, time, XCB_WINDOW_NONE, 0, 0});
    conn.flush();
}

}  // namespace platform::x11
