#include "platform/x11/x11_connection.h"

#include <cstdlib>
#include <cstring>

namespace platform::x11 {

std::vector<std::uint32_t> Property::items32() const {
    std::vector<std::uint32_t> out;
    if (format != 32) return out;
    out.resize(bytes.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

Connection::Connection(xcb_connection_t* c, const xcb_screen_t* screen)
    : c_(c), screen_(screen), root_(screen->root) {
    // Ask for every atom at once, then collect the answers.
    std::vector<std::pair<xcb_atom_t*, xcb_intern_atom_cookie_t>> pending;
#define KESTA_X11_ATOM_ASK(name) \
    pending.emplace_back(&atoms_.name, xcb_intern_atom(c_, 0, std::strlen(#name), #name));
    KESTA_X11_ATOMS(KESTA_X11_ATOM_ASK)
#undef KESTA_X11_ATOM_ASK
    for (auto& [field, cookie] : pending) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookie, nullptr));
        if (reply) *field = reply->atom;
    }
}

Connection::~Connection() {
    if (c_) xcb_disconnect(c_);
}

Expected<std::unique_ptr<Connection>, std::string> Connection::open(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        const char* named = display.empty() ? std::getenv("DISPLAY") : display.c_str();
        return unexpected(std::string("cannot open the X display ") +
                          (named && *named ? named : "(DISPLAY is not set)"));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return unexpected(std::string("the X display has no screen"));
    }
    return std::unique_ptr<Connection>(new Connection(c, it.data));
}

int Connection::fileDescriptor() const {
    return xcb_get_file_descriptor(c_);
}
bool Connection::broken() const {
    return xcb_connection_has_error(c_) != 0;
}
void Connection::flush() const {
    xcb_flush(c_);
}

void Connection::sendToRoot(xcb_window_t window, xcb_atom_t type,
                            std::array<std::uint32_t, 5> data) const {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (size_t i = 0; i < data.size(); ++i) ev.data.data32[i] = data[i];
    xcb_send_event(c_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

std::optional<Property> Connection::property(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                             std::uint32_t maxItems) const {
    return answer(askProperty(window, atom, type, maxItems));
}

xcb_get_property_cookie_t Connection::askProperty(xcb_window_t window, xcb_atom_t atom,
                                                  xcb_atom_t type, std::uint32_t maxItems) const {
    // An atom this server never made names nothing: no request (sequence 0).
    if (atom == XCB_ATOM_NONE) return xcb_get_property_cookie_t{0};
    return xcb_get_property(c_, 0, window, atom, type, 0, maxItems);
}

std::optional<Property> Connection::answer(xcb_get_property_cookie_t cookie) const {
    if (cookie.sequence == 0) return std::nullopt;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    Property p;
    p.type = reply->type;
    p.format = reply->format;
    const int length = xcb_get_property_value_length(reply.get());
    if (length > 0)
        p.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(length));
    return p;
}

std::vector<std::uint32_t> Connection::cardinals(xcb_window_t window, xcb_atom_t atom) const {
    auto p = property(window, atom);
    return p ? p->items32() : std::vector<std::uint32_t>{};
}

std::optional<std::uint32_t> Connection::cardinal(xcb_window_t window, xcb_atom_t atom) const {
    auto items = cardinals(window, atom);
    if (items.empty()) return std::nullopt;
    return items.front();
}

std::optional<std::string> Connection::text(xcb_window_t window, xcb_atom_t atom) const {
    return textOf(property(window, atom, XCB_ATOM_ANY, 4096));
}

std::optional<std::string> Connection::textOf(const std::optional<Property>& p) const {
    if (!p || p->format != 8) return std::nullopt;
    if (p->type == atoms_.UTF8_STRING) return p->bytes;
    // STRING is Latin-1.
    std::string out;
    for (unsigned char ch : p->bytes) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

xcb_atom_t Connection::intern(const std::string& name) const {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string Connection::atomName(xcb_atom_t atom) const {
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr));
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
}

bool Connection::supports(xcb_atom_t atom) const {
    for (std::uint32_t a : cardinals(root_, atoms_._NET_SUPPORTED))
        if (a == atom) return true;
    return false;
}

}  // namespace platform::x11
