// A tiny X client for the desktop back-end's tests: one window with the hints
// asked for on the command line. It prints "ready WINDOW" once mapped and exits
// when its standard input closes or the server goes.
//
//   kesta_x11_test_client --title T --class C --geometry W H X Y
//       [--min W H] [--max W H] [--dialog] [--snap-back] [--dock-top N X0 X1]
//       [--no-pid] [--border N] [--stay-put]
//
// It prints "button N" for each button press it is given; "free" on its input
// ends --stay-put.

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Where the window's top-left is on the root window.
std::optional<std::pair<int, int>> rootPlace(xcb_connection_t* c, xcb_window_t w,
                                             xcb_window_t root) {
    xcb_translate_coordinates_reply_t* r =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (!r) return std::nullopt;
    std::pair<int, int> at{r->dst_x, r->dst_y};
    std::free(r);
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "test", cls = "kesta-test";
    int w = 400, h = 300, x = 100, y = 100;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    bool dialog = false, snapBack = false, noPid = false, stayPut = false;
    int border = 0;
    std::vector<std::uint32_t> dockTop;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--title" && i + 1 < argc)
            title = argv[++i];
        else if (a == "--class" && i + 1 < argc)
            cls = argv[++i];
        else if (a == "--geometry") {
            w = next();
            h = next();
            x = next();
            y = next();
        } else if (a == "--min") {
            minW = next();
            minH = next();
        } else if (a == "--max") {
            maxW = next();
            maxH = next();
        } else if (a == "--dialog")
            dialog = true;
        else if (a == "--snap-back")
            snapBack = true;
        else if (a == "--stay-put")
            stayPut = true;
        else if (a == "--no-pid")
            noPid = true;
        else if (a == "--border")
            border = next();
        else if (a == "--dock-top") {
            const int n = next(), x0 = next(), x1 = next();
            dockTop = {0, 0, std::uint32_t(n), 0, 0, 0, 0, 0, std::uint32_t(x0), std::uint32_t(x1),
                       0, 0};
        }
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t win = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel,
                                    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, x, y, w, h, std::uint16_t(border),
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom(c, "_NET_WM_NAME"), utf8, 8,
                        title.size(), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        title.size(), title.data());
    std::string wmClass = cls + '\0' + cls + '\0';
    wmClass[0] = static_cast<char>(std::tolower(wmClass[0]));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        wmClass.size(), wmClass.data());
    if (!noPid) {
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom(c, "_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, x, y);
    xcb_icccm_size_hints_set_size(&hints, 1, w, h);
    if (minW > 0) xcb_icccm_size_hints_set_min_size(&hints, minW, minH);
    if (maxW > 0) xcb_icccm_size_hints_set_max_size(&hints, maxW, maxH);
    xcb_icccm_set_wm_normal_hints(c, win, &hints);
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    if (dialog) {
        const xcb_atom_t t = atom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, type, XCB_ATOM_ATOM, 32, 1, &t);
    }
    if (!dockTop.empty()) {
        const xcb_atom_t t = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, type, XCB_ATOM_ATOM, 32, 1, &t);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom(c, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, dockTop.data());
    }
    xcb_map_window(c, win);
    xcb_flush(c);

    bool announced = false;
    std::pair<int, int> home{x, y};
    int stays = 0;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const int kind = ev->response_type & 0x7F;
            if (kind == XCB_MAP_NOTIFY && !announced) {
                if (auto where = rootPlace(c, win, screen->root)) home = *where;
                std::printf("ready %u\n", win);
                std::fflush(stdout);
                announced = true;
            }
            if (kind == XCB_BUTTON_PRESS) {
                std::printf("button %u\n",
                            unsigned(reinterpret_cast<xcb_button_press_event_t*>(ev)->detail));
                std::fflush(stdout);
            }
            if (kind == XCB_CONFIGURE_NOTIFY && stayPut && announced) {
                // This one goes back to where it was first shown whatever it is told.
                auto where = rootPlace(c, win, screen->root);
                if (where && *where != home && stays < 100) {
                    ++stays;
                    const std::uint32_t at[] = {std::uint32_t(x), std::uint32_t(y)};
                    xcb_configure_window(c, win, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
                    xcb_flush(c);
                }
            }
            if (kind == XCB_CONFIGURE_NOTIFY && snapBack && announced) {
                auto* cfg = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
                if (cfg->width != w || cfg->height != h) {
                    // This one wants its own size whatever it is told.
                    const std::uint32_t size[] = {std::uint32_t(w), std::uint32_t(h)};
                    xcb_configure_window(c, win, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                         size);
                    xcb_flush(c);
                }
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(c)) break;
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char b[64];
            const ssize_t n = ::read(0, b, sizeof b);
            if (n <= 0) break;
            // "free": it goes where it is told from now on.
            if (std::string(b, static_cast<size_t>(n)).find("free") != std::string::npos)
                stayPut = false;
        }
    }
    xcb_disconnect(c);
    return 0;
}
