#pragma once
// Whether the program can serve the graphical session it was started in. An
// X11 session can; a Wayland session cannot, as it lets no client place the
// windows of another (XWayland windows show in an X connection but cannot be
// moved on the Wayland desktop), so it is told apart up front.

#include <functional>
#include <optional>
#include <string>

namespace platform::x11 {

enum class SessionKind { x11, wayland, none };

// Reads WAYLAND_DISPLAY, XDG_SESSION_TYPE and DISPLAY through `getenv`.
SessionKind detectSession(const std::function<std::optional<std::string>(const char*)>& getenv);
SessionKind detectSession();

// What to tell the user when the session cannot be served; empty for x11.
std::string sessionRefusal(SessionKind kind);

}  // namespace platform::x11
