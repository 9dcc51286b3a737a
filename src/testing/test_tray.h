#pragma once
// Tests only: a small XEmbed system tray on a test X display.

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_test_desktop.h"

namespace platform::testing_support {

// A system tray: a white strip at the top of the screen that owns the tray selection
// and docks what asks, where it is told, as a tray of a desktop panel does.
class TestTray {
  public:
    TestTray(const std::string& display, x11::PixelRect frame) : frame_(frame) {
        auto c = x11::Connection::open(display);
        if (!c) return;
        conn_ = std::move(*c);
        xcb_connection_t* x = conn_->raw();
        window_ = xcb_generate_id(x);
        const std::uint32_t values[] = {conn_->screen().white_pixel, 1};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window_, conn_->root(), frame.x, frame.y,
                          frame.width, frame.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(x, window_);
        x11::testing::claimManagerSelection(*conn_, window_, "_NET_SYSTEM_TRAY_S0");
        // A round trip: the selection is owned once this returns, whatever another
        // connection asks next.
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    }
    bool ready() const { return conn_ != nullptr; }

    // Waits for a dock request and docks its window at `at` in the strip, 24 pixels square.
    std::optional<xcb_window_t> dockNext(int at, double seconds = 5) {
        xcb_connection_t* x = conn_->raw();
        const xcb_atom_t opcode = conn_->intern("_NET_SYSTEM_TRAY_OPCODE");
        const double deadline = mediaTime() + seconds;
        while (mediaTime() < deadline) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(x)) {
                std::optional<xcb_window_t> icon;
                if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev);
                    if (m->type == opcode && m->data.data32[1] == 0) icon = m->data.data32[2];
                }
                std::free(ev);
                if (icon) {
                    // Kept through the tray's end, as trays keep their icons.
                    xcb_change_save_set(x, XCB_SET_MODE_INSERT, *icon);
                    xcb_reparent_window(x, *icon, window_, static_cast<std::int16_t>(at), 3);
                    const std::uint32_t size[] = {24, 24};
                    xcb_configure_window(x, *icon,
                                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                    xcb_map_window(x, *icon);
                    // A round trip: the server has docked it before this returns, as a
                    // connection that closes drops the requests the server has not read.
                    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
                    return icon;
                }
            }
            pollfd p{conn_->fileDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return std::nullopt;
    }
    x11::Connection& connection() { return *conn_; }
    const x11::PixelRect& frame() const { return frame_; }

  private:
    std::unique_ptr<x11::Connection> conn_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    x11::PixelRect frame_;
};

}  // namespace platform::testing_support
