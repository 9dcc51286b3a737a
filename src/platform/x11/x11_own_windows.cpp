#include "platform/x11/x11_own_windows.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <unistd.h>
#include <xcb/shape.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/dispatch.h"
#include "platform/window_server.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_windows.h"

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

RowSpans rowSpans(const std::uint32_t* row, int width) {
    RowSpans out;
    auto widen = [](Span& s, int x) {
        if (!s)
            s = std::pair{x, x + 1};
        else
            s->second = x + 1;
    };
    for (int x = 0; x < width; ++x) {
        const std::uint32_t alpha = row[x] >> 24;
        if (alpha >= 128) widen(out.solid, x);
        if (alpha > 0) widen(out.any, x);
    }
    return out;
}

std::vector<xcb_rectangle_t> shapeOf(const std::vector<RowSpans>& rows) {
    const int height = static_cast<int>(rows.size());
    int first = -1, last = -1, left = INT32_MAX, right = 0;
    for (int y = 0; y < height; ++y)
        if (const Span& s = rows[static_cast<size_t>(y)].solid) {
            if (first < 0) first = y;
            last = y;
            left = std::min(left, s->first);
            right = std::max(right, s->second);
        }
    std::vector<Span> spans(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const RowSpans& r = rows[static_cast<size_t>(y)];
        if (first < 0)
            spans[static_cast<size_t>(y)] = r.any;
        else if (r.solid)
            spans[static_cast<size_t>(y)] = r.solid;
        else if (y > first && y < last)
            spans[static_cast<size_t>(y)] = std::pair{left, right};
    }
    std::vector<xcb_rectangle_t> out;
    for (int y = 0; y < height;) {
        int next = y + 1;
        while (next < height && spans[static_cast<size_t>(next)] == spans[static_cast<size_t>(y)])
            ++next;
        if (const Span& s = spans[static_cast<size_t>(y)])
            out.push_back({static_cast<std::int16_t>(s->first), static_cast<std::int16_t>(y),
                           static_cast<std::uint16_t>(s->second - s->first),
                           static_cast<std::uint16_t>(next - y)});
        y = next;
    }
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
    xcb_gcontext_t gc = XCB_NONE;        // for PutImage
    bool painted = false;
    std::vector<RowSpans> rows;  // what each row shows, for the shape

    // A window at alpha 0 stays mapped (it can take the keyboard as it fades in);
    // its pixels are clear.
    bool wantsMap() const { return shown && !minimized; }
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
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint32_t one = 1;
    const bool littleEndian = *reinterpret_cast<const unsigned char*>(&one) == 1;
    bool format = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth_) format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    const xcb_visualtype_t* type = visualTypeOf(screen, visual_);
    putsPixels_ = format && littleEndian && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                  type && type->red_mask == 0xFF0000 && type->green_mask == 0xFF00 &&
                  type->blue_mask == 0xFF;
}

X11OwnWindows::~X11OwnWindows() {
    const bool live = !connection_.broken();
    for (auto& [id, own] : windows_) {
        if (live && own->gc != XCB_NONE) xcb_free_gc(connection_.raw(), own->gc);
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

std::optional<xcb_window_t> X11OwnWindows::popupAt(int x, int y) const {
    std::lock_guard<std::mutex> g(mutex_);
    for (xcb_window_t w : popupOrder_) {
        auto it = shownPopups_.find(w);
        if (it != shownPopups_.end() && x >= it->second.x && x < it->second.right() &&
            y >= it->second.y && y < it->second.bottom())
            return w;
    }
    return std::nullopt;
}

void X11OwnWindows::noteShown(const Own& own) {
    std::lock_guard<std::mutex> g(mutex_);
    if (own.style.overrideRedirect && own.wantsMap() && !own.state.ignoresMouseEvents)
        shownPopups_[own.id] = own.frame;
    else
        shownPopups_.erase(own.id);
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
    if (window.ignoresMouseEvents) applyInputShape(*own);
    // Nothing shows until the first frame is painted.
    if (!argb_ && shape_)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                             own->id, 0, 0, 0, nullptr);
    const xcb_window_t id = own->id;
    {
        std::lock_guard<std::mutex> g(mutex_);
        ids_.insert(id);
        if (own->style.overrideRedirect) popupOrder_.insert(popupOrder_.begin(), id);
    }
    if (own->wantsMap()) xcb_map_window(c, id);
    noteShown(*own);
    windows_[id] = std::move(own);
    updateKeyboardGrab();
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
    // The painter draws the window's alpha into its pixels: no opacity on top.
}

void X11OwnWindows::applyShape(Own& own, std::span<const PixelRect> painted) {
    // With an ARGB visual the clear parts are clear pixels; without one they are cut.
    if (argb_ || !shape_ || !own.backing) return;
    const int width = cairo_image_surface_get_width(own.backing);
    const int height = cairo_image_surface_get_height(own.backing);
    const int stride = cairo_image_surface_get_stride(own.backing);
    const unsigned char* data = cairo_image_surface_get_data(own.backing);
    own.rows.resize(static_cast<size_t>(height));
    bool changed = false;
    for (const PixelRect& r : painted)
        for (int y = std::max(0, r.y); y < std::min(height, r.bottom()); ++y) {
            const RowSpans spans =
                rowSpans(reinterpret_cast<const std::uint32_t*>(data + y * stride), width);
            if (spans != own.rows[static_cast<size_t>(y)]) {
                own.rows[static_cast<size_t>(y)] = spans;
                changed = true;
            }
        }
    if (!changed) return;
    const auto rects = shapeOf(own.rows);
    xcb_shape_rectangles(connection_.raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_YX_SORTED, own.id, 0, 0,
                         static_cast<std::uint32_t>(rects.size()), rects.data());
}

bool X11OwnWindows::update(xcb_window_t window, const OwnWindow& state, const PixelRect& frame,
                           double scale) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return false;
    Own& own = *it->second;
    xcb_connection_t* c = connection_.raw();
    const bool wasMapped = own.wantsMap();
    const OwnWindow before = own.state;
    const PixelRect oldFrame = own.frame;
    const double oldScale = own.scale;
    own.state = state;
    own.frame = frame;
    own.scale = scale;
    const OwnWindowStyle style = styleFor(state);
    if (style != own.style) {
        // Override-redirect counts when the window is mapped: map it again.
        if (wasMapped) xcb_unmap_window(c, window);
        // An unmapped window loses the keyboard grab it held: taken again below.
        if (grabbing_ == window) grabbing_.reset();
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
    if (restyled || state.title != before.title || state.minimumSize != before.minimumSize)
        applyHints(own);
    if (state.ignoresMouseEvents != before.ignoresMouseEvents) applyInputShape(own);
    if (own.wantsMap() && (!wasMapped || restyled)) xcb_map_window(c, window);
    if (!own.wantsMap() && wasMapped && !restyled) xcb_unmap_window(c, window);
    noteShown(own);
    updateKeyboardGrab();
    return own.painted && (state.alpha != before.alpha || frame.width != oldFrame.width ||
                           frame.height != oldFrame.height || scale != oldScale);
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
        connection_.sendToRoot(window, connection_.intern("WM_CHANGE_STATE"), {3, 0, 0, 0, 0});
    } else if (own.wantsMap()) {
        xcb_map_window(connection_.raw(), window);
        activate(window);
    }
    updateKeyboardGrab();
}

void X11OwnWindows::setShown(xcb_window_t window, bool shown) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second->shown == shown) return;
    Own& own = *it->second;
    const bool was = own.wantsMap();
    own.shown = shown;
    noteShown(own);
    if (was && !own.wantsMap()) xcb_unmap_window(connection_.raw(), window);
    if (!was && own.wantsMap()) xcb_map_window(connection_.raw(), window);
    updateKeyboardGrab();
}

void X11OwnWindows::raise(xcb_window_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // Raised, not activated: ordering a window front gives it no keys by itself
    // (making it key does). A managed window's request goes to the window manager.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_.raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (it->second->style.overrideRedirect) {
        std::lock_guard<std::mutex> g(mutex_);
        std::erase(popupOrder_, window);
        popupOrder_.insert(popupOrder_.begin(), window);
    }
    connection_.flush();
}

void X11OwnWindows::close(xcb_window_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    if (key_ == window) key_.reset();
    if (it->second->gc != XCB_NONE) xcb_free_gc(connection_.raw(), it->second->gc);
    windows_.erase(it);
    {
        std::lock_guard<std::mutex> g(mutex_);
        ids_.erase(window);
        std::erase(popupOrder_, window);
        shownPopups_.erase(window);
    }
    if (grabbing_ == window) {
        // Let go before answering, as when the grab moves on.
        xcb_connection_t* c = connection_.raw();
        if (auto* e = xcb_request_check(c, xcb_ungrab_keyboard_checked(c, XCB_CURRENT_TIME)))
            std::free(e);
        grabbing_.reset();
    }
    xcb_destroy_window(connection_.raw(), window);
    updateKeyboardGrab();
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
    const bool again = key_ == window;
    key_ = window;
    auto it = window ? windows_.find(*window) : windows_.end();
    // The program says again and again which window is key (each time it activates
    // itself): the window manager is asked only when that window is not already the
    // active one, so a repeat never pulls the focus about.
    if (it != windows_.end() && !it->second->style.overrideRedirect &&
        !(again && activeClient(connection_) == window)) {
        activate(*window);
    }
    updateKeyboardGrab();
}

// Showing a window asks for it more than once in a row (made key, then the
// application activated, which names the key window again), each ask before the
// window manager has answered the first. An ask that reaches it after the user
// has clicked another window pulls the focus back from there, and the shortcuts
// then find us in front: one ask per window and turn.
void X11OwnWindows::activate(xcb_window_t window) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second->style.overrideRedirect) return;
    if (*asked_ == window) return;
    if (!*asked_)
        mainQueue().async([weak = std::weak_ptr(asked_)] {
            if (auto asked = weak.lock()) asked->reset();
        });
    *asked_ = window;
    if (connection_.supports(connection_.atoms()._NET_ACTIVE_WINDOW)) {
        requestActivation(connection_, window, XCB_CURRENT_TIME);
    } else {
        xcb_set_input_focus(connection_.raw(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        connection_.flush();
    }
}

// Panels and menus that drop down take the keyboard; tooltips (which let the
// pointer through) and the notices do not.
static bool takesKeyboard(const OwnWindowStyle& style, const OwnWindow& state) {
    return (style.type == "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" ||
            style.type == "_NET_WM_WINDOW_TYPE_POPUP_MENU") &&
           !state.ignoresMouseEvents;
}

void X11OwnWindows::updateKeyboardGrab() {
    // No window manager gives a popup focus: the key popup, or else the front-most
    // shown panel that drops down (the menu-bar panel, the size picker, whose keys
    // the program watches), takes the keyboard while it shows.
    std::optional<xcb_window_t> want;
    auto shownPopup = [&](xcb_window_t w) {
        auto it = windows_.find(w);
        return it != windows_.end() && it->second->style.overrideRedirect && it->second->wantsMap();
    };
    if (key_ && shownPopup(*key_)) want = key_;
    if (!want)
        for (xcb_window_t w : popupsFrontFirst())
            if (shownPopup(w) && takesKeyboard(windows_.at(w)->style, windows_.at(w)->state)) {
                want = w;
                break;
            }
    xcb_connection_t* c = connection_.raw();
    if (grabbing_ == want) {
        connection_.flush();
        return;
    }
    if (grabbing_) {
        // Let go before answering, so that whoever asks next finds the keyboard free.
        if (auto* e = xcb_request_check(c, xcb_ungrab_keyboard_checked(c, XCB_CURRENT_TIME)))
            std::free(e);
        grabbing_.reset();
    }
    if (want) {
        Reply<xcb_grab_keyboard_reply_t> r(
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 1, *want, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        if (r && r->status == XCB_GRAB_STATUS_SUCCESS) grabbing_ = want;
    }
    connection_.flush();
}

void X11OwnWindows::setIgnoresMouseEvents(xcb_window_t window, bool ignores) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second->state.ignoresMouseEvents == ignores) return;
    it->second->state.ignoresMouseEvents = ignores;
    applyInputShape(*it->second);
    noteShown(*it->second);
    updateKeyboardGrab();
}

void X11OwnWindows::applyInputShape(const Own& own) {
    // A window that ignores the pointer lets it through to what lies behind.
    if (!shape_) return;
    if (own.state.ignoresMouseEvents)
        xcb_shape_rectangles(connection_.raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_UNSORTED, own.id, 0, 0, 0, nullptr);
    else
        xcb_shape_mask(connection_.raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, own.id, 0, 0,
                       XCB_NONE);
}

void X11OwnWindows::beginMove(xcb_window_t window, int x, int y) {
    auto it = windows_.find(window);
    if (it == windows_.end() || it->second->style.overrideRedirect) return;
    const xcb_atom_t moveResize = connection_.intern("_NET_WM_MOVERESIZE");
    if (!connection_.supports(moveResize)) return;
    // The window manager takes the pointer: ours (the press's own grab) goes first.
    xcb_ungrab_pointer(connection_.raw(), XCB_CURRENT_TIME);
    connection_.sendToRoot(window, moveResize,
                           {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                            8 /* move */, 1 /* button */, 1 /* an application */});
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
    own.rows.clear();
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
    // Drawn through a view of the backing rather than the image itself: nothing of
    // the desktop lies under these pixels (what shows through their clear parts is
    // the server's), so there is nothing for a material to blur, and the painter's
    // blur of what lies behind leaves a surface that is no plain image alone.
    cairo_surface_t* view = cairo_surface_create_for_rectangle(own.backing, 0, 0, w, h);
    cairo_t* cr = cairo_create(view);
    for (const PixelRect& r : rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, own.scale, own.scale);
    cairo_translate(cr, -own.state.bounds.minX(), -own.state.bounds.minY());
    painter(cr, window);
    cairo_destroy(cr);
    cairo_surface_destroy(view);
    cairo_surface_flush(own.backing);
    own.painted = true;
    applyShape(own, rects);
    blit(own, rects);
}

std::optional<double> X11OwnWindows::pixelScale(xcb_window_t window) const {
    auto it = windows_.find(window);
    if (it == windows_.end()) return std::nullopt;
    return it->second->scale;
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

void X11OwnWindows::putImages(Own& own, std::span<const PixelRect> rects) {
    xcb_connection_t* c = connection_.raw();
    if (own.gc == XCB_NONE) {
        own.gc = xcb_generate_id(c);
        xcb_create_gc(c, own.gc, own.id, 0, nullptr);
    }
    const auto* data = cairo_image_surface_get_data(own.backing);
    const int stride = cairo_image_surface_get_stride(own.backing);
    // A request has a most length: a tall rectangle goes in bands of rows.
    const std::size_t most = std::max<std::size_t>(
        4096, static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4 - 64);
    const std::uint32_t backdrop = static_cast<std::uint32_t>(std::lround(kBackdrop * 255));
    for (const PixelRect& r : rects) {
        const int bandRows =
            std::max(1, static_cast<int>(most / (static_cast<std::size_t>(r.width) * 4)));
        for (int y0 = r.y; y0 < r.y + r.height; y0 += bandRows) {
            const int rows = std::min(bandRows, r.y + r.height - y0);
            scratch_.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(rows));
            for (int y = 0; y < rows; ++y) {
                const auto* from = reinterpret_cast<const std::uint32_t*>(data + (y0 + y) * stride) + r.x;
                std::uint32_t* to = scratch_.data() + static_cast<std::size_t>(y) * r.width;
                if (argb_) {
                    std::memcpy(to, from, static_cast<std::size_t>(r.width) * 4);
                    continue;
                }
                // No compositor: the window's clear parts show the opaque backdrop
                // (premultiplied pixels over it, rounded as Cairo rounds).
                for (int x = 0; x < r.width; ++x) {
                    const std::uint32_t p = from[x], under = 255 - (p >> 24);
                    std::uint32_t t = backdrop * under + 0x80;
                    const std::uint32_t add = ((t >> 8) + t) >> 8;
                    std::uint32_t out = 0xFF000000u;
                    for (int shift : {0, 8, 16})
                        out |= std::min<std::uint32_t>(255, ((p >> shift) & 0xFF) + add) << shift;
                    to[x] = out;
                }
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, own.id, own.gc,
                          static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(rows),
                          static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(y0), 0, depth_,
                          static_cast<std::uint32_t>(scratch_.size() * 4),
                          reinterpret_cast<const std::uint8_t*>(scratch_.data()));
        }
        pixelsPut_ += static_cast<std::uint64_t>(r.width) * static_cast<std::uint64_t>(r.height);
    }
    connection_.flush();
}

void X11OwnWindows::blit(Own& own, std::span<const PixelRect> rects) {
    const int w = cairo_image_surface_get_width(own.backing);
    const int h = cairo_image_surface_get_height(own.backing);
    // A small damage goes in PutImage requests of its own pixels; a large one
    // through Cairo, which puts it in shared memory where the server offers it.
    std::uint64_t area = 0;
    for (const PixelRect& r : rects)
        area += static_cast<std::uint64_t>(r.width) * static_cast<std::uint64_t>(r.height);
    if (putsPixels_ && area * 8 <= static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h)) {
        putImages(own, rects);
        return;
    }
    if (!own.target) {
        xcb_visualtype_t* type = visualTypeOf(connection_.screen(), visual_);
        if (!type) return;
        own.target = cairo_xcb_surface_create(connection_.raw(), own.id, type, w, h);
        if (!device_) device_ = cairo_device_reference(cairo_surface_get_device(own.target));
    }
    cairo_t* cr = cairo_create(own.target);
    for (const PixelRect& r : rects) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        pixelsPut_ += static_cast<std::uint64_t>(r.width) * static_cast<std::uint64_t>(r.height);
    }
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
