#include "platform/x11/x11_pointer.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <iterator>

#include "platform/x11/x11_connection.h"

namespace platform::x11 {

namespace {

// The modifiers a key holds only while it is down; the lock keys' state is the server's.
constexpr std::uint16_t kTracked =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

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
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_input_xi_select_events_checked(c, conn.root(), 1, &selection.head));
    if (error) {
        std::free(error);
        return nullptr;
    }
    std::unique_ptr<X11Pointer> pointer(new X11Pointer(conn, ext->major_opcode));
    pointer->keyboardMappingChanged();
    pointer->readScrollAxes();
    if (auto now = pointer->query()) {
        pointer->buttons_ = now->buttons;
        pointer->startModifiers_ = now->modifiers & kTracked;
    }
    return pointer;
}

void X11Pointer::keyboardMappingChanged() {
    xcb_connection_t* c = connection_.raw();
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!map) return;
    std::fill(std::begin(modifierOfKey_), std::end(modifierOfKey_), 0);
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int per = map->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < per; ++i)
            if (codes[mod * per + i])
                modifierOfKey_[codes[mod * per + i]] |=
                    static_cast<std::uint16_t>((1 << mod) & kTracked);
}

void X11Pointer::setScrollAxes(int device, std::vector<ScrollAxis> axes) {
    if (axes.empty())
        scrollAxes_.erase(device);
    else
        scrollAxes_[device] = std::move(axes);
}

void X11Pointer::readScrollAxes() {
    xcb_connection_t* c = connection_.raw();
    Reply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
        c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply) return;
    scrollAxes_.clear();
    for (auto d = xcb_input_xi_query_device_infos_iterator(reply.get()); d.rem;
         xcb_input_xi_device_info_next(&d)) {
        std::vector<ScrollAxis> axes;
        for (auto k = xcb_input_xi_device_info_classes_iterator(d.data); k.rem;
             xcb_input_device_class_next(&k)) {
            if (k.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) continue;
            const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(k.data);
            const double increment =
                scroll->increment.integral + scroll->increment.frac / 4294967296.0;
            if (increment == 0) continue;
            axes.push_back({scroll->number, scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_VERTICAL,
                            increment});
        }
        setScrollAxes(d.data->deviceid, std::move(axes));
    }
}

std::uint16_t X11Pointer::modifiersHeld() const {
    if (!keyEventSeen_) return startModifiers_;
    std::uint16_t out = 0;
    for (std::uint8_t key : keysDown_) out |= modifierOfKey_[key];
    return out;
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

std::optional<PointerEvent> X11Pointer::translate(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7F) != XCB_GE_GENERIC) return std::nullopt;
    const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (ge.extension != opcode_) return std::nullopt;
    PointerEvent out;
    switch (ge.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            const auto& k = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
            const auto key = static_cast<std::uint8_t>(k.detail);
            if (!keyEventSeen_) {
                // Keys held from before are not known by code: only what is pressed from now.
                keyEventSeen_ = true;
                keysDown_.clear();
            }
            std::erase(keysDown_, key);
            if (ge.event_type == XCB_INPUT_RAW_KEY_PRESS && modifierOfKey_[key])
                keysDown_.push_back(key);
            return std::nullopt;
        }
        case XCB_INPUT_RAW_MOTION: {
            out.kind = PointerEvent::Kind::moved;
            // A raw event carries each valuator's change; a smooth scroll's is in lines
            // of its increment, positive down and right.
            const auto& m = reinterpret_cast<const xcb_input_raw_motion_event_t&>(event);
            auto axes = scrollAxes_.find(m.sourceid);
            if (axes == scrollAxes_.end()) axes = scrollAxes_.find(m.deviceid);
            if (axes == scrollAxes_.end()) break;
            const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(&m);
            const int words = xcb_input_raw_button_press_valuator_mask_length(&m);
            const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(&m);
            int at = 0;
            for (int bit = 0; bit < words * 32; ++bit) {
                if (!(mask[bit / 32] & (1u << (bit % 32)))) continue;
                const double value = values[at].integral + values[at].frac / 4294967296.0;
                ++at;
                for (const ScrollAxis& a : axes->second)
                    if (a.number == bit) (a.vertical ? out.scrollY : out.scrollX) -= value / a.increment;
            }
            if (out.scrollX != 0 || out.scrollY != 0) out.kind = PointerEvent::Kind::scrolled;
            break;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            const auto& b = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            // The wheel presses the server makes up from a smooth scroll: the scroll
            // itself came with the valuators.
            if (b.detail >= 4 && b.detail <= 7 &&
                (b.flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED))
                return std::nullopt;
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
    if ((out.kind == PointerEvent::Kind::buttonDown || out.kind == PointerEvent::Kind::buttonUp) &&
        out.button >= 1 && out.button <= 5) {
        const auto bit = static_cast<std::uint16_t>(1 << (out.button - 1));
        buttons_ =
            out.kind == PointerEvent::Kind::buttonDown ? (buttons_ | bit) : (buttons_ & ~bit);
    }
    out.state.buttons = buttons_;
    out.state.modifiers =
        static_cast<std::uint16_t>((state->modifiers & ~kTracked) | modifiersHeld());
    return out;
}

}  // namespace platform::x11
