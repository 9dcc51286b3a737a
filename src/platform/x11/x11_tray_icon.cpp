#include "platform/x11/x11_tray_icon.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::x11 {

namespace {

constexpr std::uint32_t kRequestDock = 0;
constexpr std::uint32_t kXEmbedMapped = 1;

xcb_visualtype_t* findVisual(const xcb_screen_t& screen, xcb_visualid_t id, std::uint8_t* depth) {
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == id) {
                if (depth) *depth = d.data->depth;
                return v.data;
            }
    return nullptr;
}

int screenNumber(const Connection& conn) {
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(conn.raw())); it.rem;
         xcb_screen_next(&it), ++n)
        if (it.data->root == conn.root()) return n;
    return 0;
}

// A Cairo image of the pixmap (premultiplied, as Cairo draws), or none for an empty one.
cairo_surface_t* imageOf(const TrayPixmap& p) {
    if (p.width <= 0 || p.height <= 0 ||
        p.argb.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* b = &p.argb[(static_cast<std::size_t>(y) * p.width + x) * 4];
            const std::uint32_t a = b[0];
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | pre(b[1]) << 16 | pre(b[2]) << 8 | pre(b[3]);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace

Expected<std::unique_ptr<X11TrayIcon>, std::string> X11TrayIcon::dock(TrayIconOptions options) {
    auto conn = Connection::open(options.display);
    if (!conn) return unexpected(conn.error());
    std::unique_ptr<X11TrayIcon> icon(new X11TrayIcon());
    icon->conn_ = std::move(*conn);
    Connection& c = *icon->conn_;
    xcb_connection_t* x = c.raw();
    icon->selectionName_ = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber(c));
    icon->selection_ = c.intern(icon->selectionName_);
    icon->opcode_ = c.intern("_NET_SYSTEM_TRAY_OPCODE");
    icon->manager_ = c.intern("MANAGER");
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, icon->selection_), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return unexpected("no system tray (" + icon->selectionName_ + " has no owner)");

    // The tray's visual where it names one with alpha: the icon is drawn clear around
    // the mark. Otherwise the window shows the tray's own background behind it.
    const xcb_screen_t& screen = c.screen();
    std::uint8_t depth = screen.root_depth;
    xcb_visualid_t visual = screen.root_visual;
    if (auto v = c.property(owner->owner, c.intern("_NET_SYSTEM_TRAY_VISUAL"), XCB_ATOM_VISUALID);
        v && !v->items32().empty()) {
        std::uint8_t d = 0;
        if (findVisual(screen, v->items32()[0], &d) && d == 32) {
            visual = v->items32()[0];
            depth = 32;
            icon->argb_ = true;
        }
    }
    icon->visual_ = findVisual(screen, visual, nullptr);
    if (!icon->visual_) return unexpected(std::string("no visual for the tray icon"));

    icon->window_ = xcb_generate_id(x);
    const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    if (icon->argb_) {
        const xcb_colormap_t colormap = xcb_generate_id(x);
        xcb_create_colormap(x, XCB_COLORMAP_ALLOC_NONE, colormap, c.root(), visual);
        const std::uint32_t values[] = {0, 0, events, colormap};
        xcb_create_window(
            x, depth, icon->window_, c.root(), 0, 0, icon->width_, icon->height_, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
        xcb_free_colormap(x, colormap);
    } else {
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, events};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, icon->window_, c.root(), 0, 0, icon->width_,
                          icon->height_, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    }
    const std::uint32_t info[] = {0, kXEmbedMapped};  // XEmbed version 0, mapped once docked
    const xcb_atom_t xembedInfo = c.intern("_XEMBED_INFO");
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, icon->window_, xembedInfo, xembedInfo, 32, 2,
                        info);
    static constexpr char kClass[] = "orrinvel-kesta\0Orrinvel-kesta";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, icon->window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, sizeof kClass, kClass);
    static constexpr char kName[] = "Orrinvel Kesta";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, icon->window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, sizeof kName - 1, kName);
    // A tray that starts later says so to the root window.
    const std::uint32_t rootEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(x, c.root(), XCB_CW_EVENT_MASK, rootEvents);
    if (!icon->requestDock()) return unexpected(std::string("the system tray went away"));

    icon->icon_ = std::move(options.icon);
    icon->options_ = std::move(options);
    icon->loop_ = icon->options_.loop ? icon->options_.loop : RunLoop::mainShared();
    icon->onClick_ =
        std::make_shared<std::function<void(const PixelRect&)>>(std::move(icon->options_.onClick));
    icon->onDocked_ =
        std::make_shared<std::function<void(bool)>>(std::move(icon->options_.onDocked));
    icon->wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!icon->wake_) return unexpected(std::string("eventfd: ") + std::strerror(errno));
    X11TrayIcon* self = icon.get();
    icon->thread_ = std::thread([self] { self->serve(); });
    return icon;
}

X11TrayIcon::~X11TrayIcon() {
    if (onClick_) *onClick_ = nullptr;
    if (onDocked_) *onDocked_ = nullptr;
    stopping_ = true;
    if (wake_) {
        const std::uint64_t one = 1;
        (void)!::write(wake_.get(), &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (conn_ && window_ != XCB_WINDOW_NONE) {
        xcb_destroy_window(conn_->raw(), window_);
        conn_->flush();
    }
}

bool X11TrayIcon::requestDock() {
    xcb_connection_t* x = conn_->raw();
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection_), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return false;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = owner->owner;
    m.type = opcode_;
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = kRequestDock;
    m.data.data32[2] = window_;
    xcb_send_event(x, 0, owner->owner, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    conn_->flush();
    return true;
}

void X11TrayIcon::unmapUnlessDocked() {
    // A tray that takes over may already have docked and mapped the icon by now: it is
    // unmapped only while it still sits on the root, with the server held so that no
    // docking comes in between.
    xcb_connection_t* x = conn_->raw();
    xcb_grab_server(x);
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, window_), nullptr));
    if (tree && tree->parent == conn_->root()) xcb_unmap_window(x, window_);
    xcb_ungrab_server(x);
    conn_->flush();
}

void X11TrayIcon::draw() {
    xcb_connection_t* x = conn_->raw();
    if (!argb_) xcb_clear_area(x, 0, window_, 0, 0, 0, 0);  // the tray's background
    cairo_surface_t* target = cairo_xcb_surface_create(x, window_, visual_, width_, height_);
    cairo_t* cr = cairo_create(target);
    if (argb_) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    TrayPixmap icon;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        icon = icon_;
    }
    if (cairo_surface_t* image = imageOf(icon)) {
        // As large as the tray's cell allows, centred, its proportions kept.
        const double iw = cairo_image_surface_get_width(image),
                     ih = cairo_image_surface_get_height(image);
        const double s = std::min(width_ / iw, height_ / ih);
        cairo_translate(cr, (width_ - iw * s) / 2, (height_ - ih * s) / 2);
        cairo_scale(cr, s, s);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_surface_destroy(image);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
    conn_->flush();
}

void X11TrayIcon::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
        case XCB_EXPOSE: {
            const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
            if (e.window == window_ && e.count == 0) draw();
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (e.window != window_ || (e.width == width_ && e.height == height_)) break;
            width_ = std::max<int>(1, e.width);
            height_ = std::max<int>(1, e.height);
            draw();
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto& e = reinterpret_cast<const xcb_button_release_event_t&>(event);
            if (e.event != window_ || (e.detail != 1 && e.detail != 3)) break;
            xcb_connection_t* x = conn_->raw();
            Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
                x, xcb_translate_coordinates(x, window_, conn_->root(), 0, 0), nullptr));
            if (!at) break;
            const PixelRect place{at->dst_x, at->dst_y, width_, height_};
            auto handler = onClick_;
            loop_->perform([handler, place] {
                if (*handler) (*handler)(place);
            });
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            if (e.window != window_) break;
            // Handed back to the root window, the tray gone: off the screen, rather than
            // a stray window of its own, until a tray docks it again.
            const bool docked = e.parent != conn_->root();
            if (!docked) unmapUnlessDocked();
            auto handler = onDocked_;
            loop_->perform([handler, docked] {
                if (*handler) (*handler)(docked);
            });
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
            // A new tray took the selection: the icon asks it to dock again.
            if (e.type == manager_ && e.format == 32 && e.data.data32[1] == selection_)
                requestDock();
            break;
        }
        default:
            break;
    }
}

void X11TrayIcon::serve() {
    xcb_connection_t* x = conn_->raw();
    while (!stopping_) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(x)) {
            handle(*ev);
            std::free(ev);
        }
        if (conn_->broken()) return;
        // A flush may read what the server sent meanwhile (a new tray's MANAGER, say)
        // into the queue, where poll() would never see it.
        conn_->flush();
        if (xcb_generic_event_t* ev = xcb_poll_for_queued_event(x)) {
            handle(*ev);
            std::free(ev);
            continue;
        }
        pollfd fds[2] = {{conn_->fileDescriptor(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents) {
            std::uint64_t n = 0;
            (void)!::read(wake_.get(), &n, sizeof n);
        }
        bool redraw = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            redraw = std::exchange(iconChanged_, false);
        }
        if (redraw) draw();
    }
}

void X11TrayIcon::setIcon(TrayPixmap icon) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (icon == icon_) return;
        icon_ = std::move(icon);
        iconChanged_ = true;
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
}

}  // namespace platform::x11
