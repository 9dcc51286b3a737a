#include "platform/x11/x11_pointer.h"

#include <xcb/xinput.h>

#include "platform/x11/x11_connection.h"

namespace platform::x11 {

std::unique_ptr<X11Pointer> X11Pointer::create(const Connection& conn) {
    xcb_connection_t* c = conn.raw();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) return nullptr;
    // Announcing 2.2 (2.1 at least) is what makes the server send raw events while
    // another client holds the pointer, as every client does between its press and release.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2) return nullptr;

    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_input_xi_select_events_checked(c, conn.root(), 1, &selection.head));
    if (error) {
        std::free(error);
        return nullptr;
    }
    return std::unique_ptr<X11Pointer>(new X11Pointer(conn, ext->major_opcode));
}

std::optional<PointerState> X11Pointer::query() const {
    xcb_connection_t* c = connection_.raw();
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), nullptr));
    if (!reply) return std::nullopt;
    PointerState s;
    s.x = reply->root_x;
    s.y = reply->root_y;
    s.modifiers = reply->mask & 0xFF;
    s.buttons = static_cast<std::uint16_t>((reply->mask >> 8) & 0x1F);
    return s;
}

std::optional<PointerEvent> X11Pointer::translate(const xcb_generic_event_t& event) const {
    if ((event.response_type & 0x7F) != XCB_GE_GENERIC) return std::nullopt;
    const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (ge.extension != opcode_) return std::nullopt;
    PointerEvent out;
    switch (ge.event_type) {
        case XCB_INPUT_RAW_MOTION:
            out.kind = PointerEvent::Kind::moved;
            break;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            const auto& b = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            out.kind = ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS ? PointerEvent::Kind::buttonDown
                                                                   : PointerEvent::Kind::buttonUp;
            out.button = static_cast<int>(b.detail);
            break;
        }
        default:
            return std::nullopt;
    }
    // Raw events carry device deltas only: the place comes from the server.
    auto state = query();
    if (!state) return std::nullopt;
    out.state = *state;
    return out;
}

}  // namespace platform::x11
