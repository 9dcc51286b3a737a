#include "platform/x11/x11_session.h"

#include <cstdlib>

namespace platform::x11 {

SessionKind detectSession(const std::function<std::optional<std::string>(const char*)>& getenv) {
    auto set = [&](const char* name) {
        auto v = getenv(name);
        return v && !v->empty();
    };
    // A Wayland compositor also offers DISPLAY (XWayland), so Wayland is asked first.
    if (set("WAYLAND_DISPLAY") ||
        getenv("XDG_SESSION_TYPE") == std::optional<std::string>("wayland"))
        return SessionKind::wayland;
    if (set("DISPLAY")) return SessionKind::x11;
    return SessionKind::none;
}

SessionKind detectSession() {
    return detectSession([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v) return std::nullopt;
        return std::string(v);
    });
}

std::string sessionRefusal(SessionKind kind) {
    switch (kind) {
        case SessionKind::x11:
            return {};
        case SessionKind::wayland:
            return "This is a Wayland session: Wayland lets no program move the windows of "
                   "another, "
                   "so Orrinvel Kesta cannot tile here. Log in to an X11 session (often offered as "
                   "\"on Xorg\" on the login screen) to use it.";
        case SessionKind::none:
            return "No X display: DISPLAY is not set. Start Orrinvel Kesta from an X11 desktop "
                   "session.";
    }
    return {};
}

}  // namespace platform::x11
