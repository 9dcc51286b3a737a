#include "platform/x11/x11_button_grabs.h"

#include <cstdlib>

#include "platform/x11/x11_connection.h"

namespace platform::x11 {

namespace {

constexpr int kButtons[] = {1, 3};
// While a kept press holds the pointer the server sends no raw events to the
// holder, so the drag up to the release comes as the grab's own events.
constexpr std::uint16_t kGrabEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
constexpr std::uint16_t kModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

}  // namespace

std::vector<std::uint16_t> X11ButtonGrabs::modifierMixes() {
    std::vector<std::uint16_t> out;
    for (std::uint16_t m = 1; m <= kModifiers; ++m)
        if ((m & kModifiers) == m) out.push_back(m);
    return out;
}

X11ButtonGrabs::X11ButtonGrabs(const Connection& connection, std::vector<std::uint16_t> locks)
    : connection_(connection), locks_(std::move(locks)) {}

X11ButtonGrabs::~X11ButtonGrabs() {
    if (!connection_.broken()) setOn(false);
}

void X11ButtonGrabs::setOn(bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    if (on == on_ || connection_.broken()) return;
    on_ = on;
    xcb_connection_t* c = connection_.raw();
    const xcb_window_t root = connection_.root();
    if (!on) {
        for (const auto& [button, mix] : granted_)
            for (std::uint16_t lock : locks_)
                xcb_ungrab_button(c, static_cast<std::uint8_t>(button), root, mix | lock);
        granted_.clear();
        connection_.flush();
        return;
    }
    // All requests first, then their answers: one round trip for the lot.
    struct Asked {
        int button;
        std::uint16_t mix;
        std::vector<xcb_void_cookie_t> cookies;
    };
    std::vector<Asked> asked;
    for (int button : kButtons)
        for (std::uint16_t mix : modifierMixes()) {
            Asked a{button, mix, {}};
            for (std::uint16_t lock : locks_)
                a.cookies.push_back(
                    xcb_grab_button_checked(c, 0, root, kGrabEvents, XCB_GRAB_MODE_SYNC,
                                            XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                                            static_cast<std::uint8_t>(button), mix | lock));
            asked.push_back(std::move(a));
        }
    for (Asked& a : asked) {
        bool all = true;
        for (xcb_void_cookie_t cookie : a.cookies) {
            xcb_generic_error_t* error = xcb_request_check(c, cookie);
            all = all && !error;
            std::free(error);
        }
        if (all) {
            granted_.emplace(a.button, a.mix);
        } else {
            // Half a combination would swallow the press under some lock states only.
            for (std::uint16_t lock : locks_)
                xcb_ungrab_button(c, static_cast<std::uint8_t>(a.button), root, a.mix | lock);
        }
    }
    connection_.flush();
}

bool X11ButtonGrabs::isOn() const {
    std::lock_guard<std::mutex> g(mutex_);
    return on_;
}

bool X11ButtonGrabs::grabs(int button, std::uint16_t state) const {
    std::lock_guard<std::mutex> g(mutex_);
    return on_ && granted_.count({button, static_cast<std::uint16_t>(state & kModifiers)});
}

void X11ButtonGrabs::answer(xcb_timestamp_t time, bool keep) {
    if (connection_.broken()) return;
    xcb_allow_events(connection_.raw(), keep ? XCB_ALLOW_ASYNC_POINTER : XCB_ALLOW_REPLAY_POINTER,
                     time);
    connection_.flush();
}

}  // namespace platform::x11
