#include "platform/x11/x11_own_windows.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <unistd.h>
#include <xcb/shape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/window_server.h"
#include "platform/x11/x11_connection.h"

namespace platform::x11 {

OwnWindowStyle styleFor(const OwnWindow& w) {
    const std::int32_t dock = windowLevelForKey(WindowLevelKey::dock);
    const std::int32_t popUp = windowLevelForKey(WindowLevelKey::popUpMenu);
    const std::int32_t screenSaver = windowLevelForKey(WindowLevelKey::screenSaver);
    if (w.level <= 0)
        return {false,
                w.systemDialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL"};
    if (w.level < dock) return {true, "_NET_WM_WINDOW_TYPE_NOTIFICATION"};
    if (w.level < popUp) return {true, "_NET_WM_WINDOW_TYPE_DOCK"};
    if (w.level < screenSaver)
        return {true, w.systemDialog ? "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"
                                     : "_NET_WM_WINDOW_TYPE_POPUP_MENU"};
    return {true, "_NET_WM_WINDOW_TYPE_NOTIFICATION"};
}

std::vector<xcb_rectangle_t> roundedShape(int width, int height, int radius) {
    std::vector<xcb_rectangle_t> out;
    if (width <= 0 || height <= 0) return out;
    const int r = std::clamp(radius, 0, std::min(width, height) / 2);
    auto row = [&](int y, int inset) {
        out.push_back({static_cast<std::int16_t>(inset), static_cast<std::int16_t>(y),
                       static_cast<std::uint16_t>(width - 2 * inset), 1});
    };
    for (int y = 0; y < r; ++y) {
        // The circle's edge at the middle of the row, measured from the corner's centre.
        const double dy = r - (y + 0.5);
        const int inset = static_cast<int>(std::lround(r - std::sqrt(r * r - dy * dy)));
        row(y, inset);
    }
    if (height - 2 * r > 0)
        out.push_back({0, static_cast<std::int16_t>(r), static_cast<std::uint16_t>(width),
                       static_cast<std::uint16_t>(height - 2 * r)});
    for (int y = r - 1; y >= 0; --y) row(height - 1 - y, out[static_cast<size_t>(y)].x);
    return out;
}

std::vector<PixelRect> damagedPixels(std::span<const Rect> damage, double scale, int width,
                                     int height) {
    std::vector<PixelRect> out;
    const PixelRect whole{0, 0, width, height};
    for (const Rect& d : damage) {
        if (!std::isfinite(d.minX()) || !std::isfinite(d.minY()) || !std::isfinite(d.maxX()) ||
            !std::isfinite(d.maxY()))
            continue;
        const double x0 = std::clamp(std::floor(d.minX() * scale), -1.0, width + 1.0);
        const double y0 = std::clamp(std::floor(d.minY() * scale), -1.0, height + 1.0);
        const double x1 = std::clamp(std::ceil(d.maxX() * scale), -1.0, width + 1.0);
        const double y1 = std::clamp(std::ceil(d.maxY() * scale), -1.0, height + 1.0);
        const PixelRect r = intersection({static_cast<int>(x0), static_cast<int>(y0),
                                          static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)},
                                         whole);
        if (!r.empty()) out.push_back(r);
    }
    return out;
}

namespace {

xcb_visualtype_t* visualTypeOf(const xcb_screen_t& screen, xcb_visualid_t visual) {
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == visual) return v.data;
    return nullptr;
}

std::optional<xcb_visualid_t> argbVisual(const xcb_screen_t& screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data->visual_id;
    }
    return std::nullopt;
}

int screenNumberOf(const Connection& conn) {
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn.raw())); it.rem;
         xcb_screen_next(&it), ++n)
        if (it.data->root == conn.root()) return n;
    return 0;
}

void setProperty(const Connection& conn, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                 std::uint8_t format, const void* data, std::uint32_t count) {
    xcb_change_property(conn.raw(), XCB_PROP_MODE_REPLACE, w, property, type, format, count, data);
}

void setText(const Connection& conn, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    setProperty(conn, w, property, type, 8, text.data(), static_cast<std::uint32_t>(text.size()));
}

void sendToRoot(const Connection& conn, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (size_t i = 0; i < 5; ++i) ev.data.data32[i] = data[i];
    xcb_send_event(conn.raw(), 0, conn.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

}  // namespace

struct X11OwnWindows::Own {
    xcb_window_t id = XCB_WINDOW_NONE;
    OwnWindow state;
    OwnWindowStyle style;
    PixelRect frame;
    double scale = 1;
    bool shown = true, minimized = false;
    cairo_surface_t* backing = nullptr;  // ARGB, the window's pixels
    cairo_surface_t* target = nullptr;   // the X window
    bool painted = false;

    bool wantsMap() const { return shown && !minimized && state.alpha > 0; }
    ~Own() {
        if (target) {
            cairo_surface_finish(target);
            cairo_surface_destroy(target);
        }
        if (backing) cairo_surface_destroy(backing);
    }
};

X11OwnWindows::X11OwnWindows(const Connection& connection) : connection_(connection) {
    xcb_connection_t* c = connection_.raw();
    const xcb_screen_t& screen = connection_.screen();
    const xcb_atom_t cm =
        connection_.intern("_NET_WM_CM_S" + std::to_string(screenNumberOf(connection_)));
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm), nullptr));
    const auto argb = argbVisual(screen);
    if (owner && owner->owner != XCB_WINDOW_NONE && argb) {
        argb_ = true;
        visual_ = *argb;
        depth_ = 32;
        colormap_ = xcb_generate_id(c);
        xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap_, screen.root, visual_);
    } else {
        visual_ = screen.root_visual;
        depth_ = screen.root_depth;
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    shape_ = shape && shape->present;
}

X11OwnWindows::~X11OwnWindows() {
    const bool live = !connection_.broken();
    for (auto& [id, own] : windows_) {
        own.reset();
        if (live) xcb_destroy_window(connection_.raw(), id);
    }
    if (live && colormap_ != XCB_NONE) xcb_free_colormap(connection_.raw(), colormap_);
    if (live) connection_.flush();
    // Cairo keeps state per connection: it lets go of it before the connection closes.
    if (device_) {
        cairo_device_finish(device_);
        cairo_device_destroy(device_);
    }
}

bool X11OwnWindows::owns(xcb_window_t window) const {
    std::lock_guard<std::mutex> g(mutex_);
    return ids_.count(window) != 0;
}

bool X11OwnWindows::isPopup(xcb_window_t window) const {
    std::lock_guard<std::mutex> g(mutex_);
    return std::find(popupOrder_.begin(), popupOrder_.end(), window) != popupOrder_.end();
}

std::vector<xcb_window_t> X11OwnWindows::popupsFrontFirst() const {
    std::lock_guard<std::mutex> g(mutex_);
    return popupOrder_;
}

xcb_window_t X11OwnWindows::open(const OwnWindow& window, const PixelRect& frame, double scale) {
    xcb_connection_t* c = connection_.raw();
    auto own = std::make_unique<Own>();
    own->id = xcb_generate_id(c);
    own->state = window;
    own->style = styleFor(window);
    own->frame = frame;
    own->scale = scale;
    const std::uint8_t backdrop = static_cast<std::uint8_t>(std::lround(kBackdrop * 255));
    const std::uint32_t values[] = {
        argb_ ? 0u : (backdrop << 16 | backdrop << 8 | backdrop),  // background
        0,                                                         // border
        own->style.overrideRedirect ? 1u : 0u,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
            XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE |
            XCB_EVENT_MASK_PROPERTY_CHANGE,
        // Pointer input comes from the raw events on the root window. The core ones
        // go no further than the window: not to the root window (and the window
        // manager's menus there), and with no implicit grab, which would hold back
        // the raw events of the release.
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
        argb_ ? colormap_ : connection_.screen().default_colormap,
    };
    xcb_create_window(c, depth_, own->id, connection_.root(), static_cast<std::int16_t>(frame.x),
                      static_cast<std::int16_t>(frame.y),
                      static_cast<std::uint16_t>(std::max(1, frame.width)),
                      static_cast<std::uint16_t>(std::max(1, frame.height)), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_EVENT_MASK | XCB_CW_DONT_PROPAGATE | XCB_CW_COLORMAP,
                      values);
    applyHints(*own);
    applyShape(*own);
    const xcb_window_t id = own->id;
    {
        std::lock_guard<std::mutex> g(mutex_);
        ids_.insert(id);
        if (own->style.overrideRedirect) popupOrder_.insert(popupOrder_.begin(), id);
    }
    if (own->wantsMap()) xcb_map_window(c, id);
    windows_[id] = std::move(own);
    connection_.flush();
    return id;
}

void X11OwnWindows::applyHints(Own& own) {
    const Atoms& a = connection_.atoms();
    const xcb_window_t w = own.id;
    const std::string title = own.state.title.value_or("");
    setText(connection_, w, a._NET_WM_NAME, a.UTF8_STRING, title);
    setText(connection_, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    static const char kClass[] = "orrinvel-kesta\0OrrinvelKesta";
    setProperty(connection_, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, kClass, sizeof kClass);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    setProperty(connection_, w, a._NET_WM_PID, XCB_ATOM_CARDINAL, 32, &pid, 1);
    const xcb_atom_t type = connection_.intern(std::string(own.style.type));
    setProperty(connection_, w, a._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, &type, 1);
    setProperty(connection_, w, a.WM_PROTOCOLS, XCB_ATOM_ATOM, 32, &a.WM_DELETE_WINDOW, 1);
    // WM_NORMAL_HINTS: the place is the program's own; the minimum size where it has one.
    std::uint32_t hints[18] = {};
    hints[0] = 1 /* USPosition */ | 4 /* PPosition */ | 8 /* PSize */;
    hints[1] = static_cast<std::uint32_t>(own.frame.x);
    hints[2] = static_cast<std::uint32_t>(own.frame.y);
    hints[3] = static_cast<std::uint32_t>(own.frame.width);
    hints[4] = static_cast<std::uint32_t>(own.frame.height);
    if (own.state.minimumSize) {
        hints[0] |= 16 /* PMinSize */;
        hints[5] =
            static_cast<std::uint32_t>(std::lround(own.state.minimumSize->width * own.scale));
        hints[6] =
            static_cast<std::uint32_t>(std::lround(own.state.minimumSize->height * own.scale));
    }
    setProperty(connection_, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints, 18);
    // WM_HINTS: managed windows take focus from the window manager; popups never.
    const std::uint32_t wmHints[9] = {1 /* InputHint */, own.style.overrideRedirect ? 0u : 1u};
    setProperty(connection_, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, wmHints, 9);
    // Our own title-bar chrome draws the decorations.
    const xcb_atom_t motif = connection_.intern("_MOTIF_WM_HINTS");
    const std::uint32_t motifHints[5] = {2 /* decorations */, 0, 0, 0, 0};
    setProperty(connection_, w, motif, motif, 32, motifHints, 5);
    if (own.state.alpha < 1 && own.state.alpha > 0) {
        const auto opacity =
            static_cast<std::uint32_t>(std::clamp(own.state.alpha, 0.0, 1.0) * 4294967295.0);
        setProperty(connection_, w, a._NET_WM_WINDOW_OPACITY, XCB_ATOM_CARDINAL, 32, &opacity, 1);
    } else {
        xcb_delete_property(connection_.raw(), w, a._NET_WM_WINDOW_OPACITY);
    }
}

void X11OwnWindows::applyShape(Own& own) {
    // With an ARGB visual the corners are clear pixels; without one they are cut.
    if (argb_ || !shape_) return;
    const int radius = own.state.cornerRadius
                           ? static_cast<int>(std::lround(*own.state.cornerRadius * own.scale))
                           : 0;
    const auto rects = roundedShape(own.frame.width, own.frame.height, radius);
    xcb_shape_rectangles(connection_.raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_UNSORTED, own.id, 0, 0,
                         static_cast<std::uint32_t>(rects.size()), rects.data());
}

void X11OwnWindows::update(xcb_window_t window, const OwnWindow& state, const PixelRect& frame,
                           double scale) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Own& own = *it->second;
    xcb_connection_t* c = connection_.raw();
    const bool wasMapped = own.wantsMap();
    const OwnWindow before = own.state;
    const PixelRect oldFrame = own.frame;
    own.state = state;
    own.frame = frame;
    own.scale = scale;
    const OwnWindowStyle style = styleFor(state);
    if (style != own.style) {
        // Override-redirect counts when the window is mapped: map it again.
        if (wasMapped) xcb_unmap_window(c, window);
        const std::uint32_t redirect = style.overrideRedirect ? 1 : 0;
        xcb_change_window_attributes(c, window, XCB_CW_OVERRIDE_REDIRECT, &redirect);
        std::lock_guard<std::mutex> g(mutex_);
        std::erase(popupOrder_, window);
        if (style.overrideRedirect) popupOrder_.insert(popupOrder_.begin(), window);
    }
    const bool restyled = style != own.style;
    own.style = style;
    if (frame != oldFrame) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(frame.x),
                                        static_cast<std::uint32_t>(frame.y),
                                        static_cast<std::uint32_t>(std::max(1, frame.width)),
                                        static_cast<std::uint32_t>(std::max(1, frame.height))};
        xcb_configure_window(c, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    if (restyled || state.title != before.title || state.alpha != before.alpha ||
        state.minimumSize != before.minimumSize)
        applyHints(own);
    if (frame.width != oldFrame.width || frame.height != oldFrame.height ||
        state.cornerRadius != before.cornerRadius)
        applyShape(own);
    if (own.wantsMap() && (!wasMapped || restyled)) xcb_map_window(c, window);
    if (!own.wantsMap() && wasMapped && !restyled) xcb_unmap_window(c, window);
    connection_.flush();
}

void X11OwnWindows::setMinimized(xcb_window_t window, bool minimized) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second->minimized == minimized) return;
    Own& own = *it->second;
    own.minimized = minimized;
    if (own.style.overrideRedirect) {
        if (minimized)
            xcb_unmap_window(connection_.raw(), window);
        else if (own.wantsMap())
            xcb_map_window(connection_.raw(), window);
    } else if (minimized) {
        // ICCCM: the window manager makes the window iconic (_NET_WM_STATE_HIDDEN).
        sendToRoot(connection_, window, connection_.intern("WM_CHANGE_STATE"), {3, 0, 0, 0, 0});
    } else if (own.wantsMap()) {
        xcb_map_window(connection_.raw(), window);
        sendToRoot(connection_, window, connection_.atoms()._NET_ACTIVE_WINDOW,
                   {1, XCB_CURRENT_TIME, 0, 0, 0});
    }
    connection_.flush();
}

void X11OwnWindows::setShown(xcb_window_t window, bool shown) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second->shown == shown) return;
    Own& own = *it->second;
    const bool was = own.wantsMap();
    own.shown = shown;
    if (was && !own.wantsMap()) xcb_unmap_window(connection_.raw(), window);
    if (!was && own.wantsMap()) xcb_map_window(connection_.raw(), window);
    connection_.flush();
}

void X11OwnWindows::raise(xcb_window_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_.raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (it->second->style.overrideRedirect) {
        std::lock_guard<std::mutex> g(mutex_);
        std::erase(popupOrder_, window);
        popupOrder_.insert(popupOrder_.begin(), window);
    } else {
        sendToRoot(connection_, window, connection_.atoms()._NET_ACTIVE_WINDOW,
                   {1, XCB_CURRENT_TIME, 0, 0, 0});
    }
    connection_.flush();
}

void X11OwnWindows::close(xcb_window_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    if (grabbing_ == window) {
        xcb_ungrab_keyboard(connection_.raw(), XCB_CURRENT_TIME);
        grabbing_.reset();
    }
    windows_.erase(it);
    {
        std::lock_guard<std::mutex> g(mutex_);
        ids_.erase(window);
        std::erase(popupOrder_, window);
    }
    xcb_destroy_window(connection_.raw(), window);
    connection_.flush();
}

std::optional<X11OwnWindows::Place> X11OwnWindows::place(xcb_window_t window) const {
    if (!windows_.count(window)) return std::nullopt;
    xcb_connection_t* c = connection_.raw();
    auto attrCookie = xcb_get_window_attributes(c, window);
    auto geoCookie = xcb_get_geometry(c, window);
    auto atCookie = xcb_translate_coordinates(c, window, connection_.root(), 0, 0);
    Reply<xcb_get_window_attributes_reply_t> attr(
        xcb_get_window_attributes_reply(c, attrCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, geoCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, atCookie, nullptr));
    if (!attr || !geo || !at) return std::nullopt;
    return Place{{at->dst_x, at->dst_y, geo->width, geo->height},
                 attr->map_state == XCB_MAP_STATE_VIEWABLE};
}

void X11OwnWindows::setKey(std::optional<xcb_window_t> window) {
    xcb_connection_t* c = connection_.raw();
    if (grabbing_ && grabbing_ != window) {
        // Let go before answering, so that whoever asks next finds the keyboard free.
        if (auto* e = xcb_request_check(c, xcb_ungrab_keyboard_checked(c, XCB_CURRENT_TIME)))
            std::free(e);
        grabbing_.reset();
    }
    auto it = window ? windows_.find(*window) : windows_.end();
    if (it == windows_.end()) {
        connection_.flush();
        return;
    }
    if (it->second->style.overrideRedirect) {
        // No window manager gives a popup focus: it takes the keyboard while it is key.
        if (grabbing_ != *window) {
            Reply<xcb_grab_keyboard_reply_t> r(
                xcb_grab_keyboard_reply(c,
                                        xcb_grab_keyboard(c, 1, *window, XCB_CURRENT_TIME,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                        nullptr));
            if (!r || r->status != XCB_GRAB_STATUS_SUCCESS) return;
        }
        grabbing_ = *window;
    } else if (connection_.supports(connection_.atoms()._NET_ACTIVE_WINDOW)) {
        sendToRoot(connection_, *window, connection_.atoms()._NET_ACTIVE_WINDOW,
                   {1, XCB_CURRENT_TIME, 0, 0, 0});
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, *window, XCB_CURRENT_TIME);
    }
    connection_.flush();
}

void X11OwnWindows::beginMove(xcb_window_t window, int x, int y) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second->style.overrideRedirect) return;
    const xcb_atom_t moveResize = connection_.intern("_NET_WM_MOVERESIZE");
    if (!connection_.supports(moveResize)) return;
    // The window manager takes the pointer: ours (the press's own grab) goes first.
    xcb_ungrab_pointer(connection_.raw(), XCB_CURRENT_TIME);
    sendToRoot(connection_, window, moveResize,
               {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 8 /* move */,
                1 /* button */, 1 /* an application */});
    connection_.flush();
}

void X11OwnWindows::ensureBacking(Own& own) {
    const int w = std::max(1, own.frame.width), h = std::max(1, own.frame.height);
    if (own.backing && cairo_image_surface_get_width(own.backing) == w &&
        cairo_image_surface_get_height(own.backing) == h)
        return;
    if (own.backing) cairo_surface_destroy(own.backing);
    own.backing = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    own.painted = false;
    if (own.target) cairo_xcb_surface_set_size(own.target, w, h);
}

void X11OwnWindows::present(xcb_window_t window, std::span<const Rect> damage,
                            const Desktop::WindowPainter& painter) {
    auto it = windows_.find(window);
    if (it == windows_.end() || !painter) return;
    Own& own = *it->second;
    ensureBacking(own);
    const int w = cairo_image_surface_get_width(own.backing);
    const int h = cairo_image_surface_get_height(own.backing);
    // A new backing holds nothing yet: all of it is damaged.
    const Rect whole({0, 0}, {w / own.scale, h / own.scale});
    const std::vector<PixelRect> rects = own.painted ? damagedPixels(damage, own.scale, w, h)
                                                     : damagedPixels({&whole, 1}, own.scale, w, h);
    if (rects.empty()) return;
    cairo_t* cr = cairo_create(own.backing);
    for (const PixelRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, own.scale, own.scale);
    cairo_translate(cr, -own.state.bounds.minX(), -own.state.bounds.minY());
    painter(cr, window);
    cairo_destroy(cr);
    cairo_surface_flush(own.backing);
    own.painted = true;
    blit(own, rects);
}

void X11OwnWindows::exposed(xcb_window_t window, const PixelRect& area,
                            const Desktop::WindowPainter& painter) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Own& own = *it->second;
    if (!own.painted || !own.backing) {
        present(window, {}, painter);
        return;
    }
    const PixelRect r = intersection(area, {0, 0, cairo_image_surface_get_width(own.backing),
                                            cairo_image_surface_get_height(own.backing)});
    if (!r.empty()) blit(own, {&r, 1});
}

void X11OwnWindows::blit(Own& own, std::span<const PixelRect> rects) {
    const int w = cairo_image_surface_get_width(own.backing);
    const int h = cairo_image_surface_get_height(own.backing);
    if (!own.target) {
        xcb_visualtype_t* type = visualTypeOf(connection_.screen(), visual_);
        if (!type) return;
        own.target = cairo_xcb_surface_create(connection_.raw(), own.id, type, w, h);
        if (!device_) device_ = cairo_device_reference(cairo_surface_get_device(own.target));
    }
    cairo_t* cr = cairo_create(own.target);
    for (const PixelRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (!argb_) {
        // No compositor: the window's clear parts show the opaque backdrop.
        cairo_set_source_rgb(cr, kBackdrop, kBackdrop, kBackdrop);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_set_source_surface(cr, own.backing, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(own.target);
    connection_.flush();
}

}  // namespace platform::x11
