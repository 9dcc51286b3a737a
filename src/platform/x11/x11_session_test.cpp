#include "platform/x11/x11_session.h"

#include <gtest/gtest.h>

#include <map>

namespace platform::x11 {
namespace {

TEST(X11SessionTest, WaylandIsToldApartEvenWhereItOffersAnXDisplay) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        SessionKind expect;
    };
    const std::vector<Case> cases = {
        {"plain X11", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, SessionKind::x11},
        {"X11 without a session type", {{"DISPLAY", ":1"}}, SessionKind::x11},
        {"Wayland with XWayland",
         {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         SessionKind::wayland},
        {"Wayland by its session type",
         {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}},
         SessionKind::wayland},
        {"an empty WAYLAND_DISPLAY is none",
         {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}},
         SessionKind::x11},
        {"nothing", {}, SessionKind::none},
        {"a console", {{"XDG_SESSION_TYPE", "tty"}}, SessionKind::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionKind kind = detectSession([&](const char* n) -> std::optional<std::string> {
            auto it = c.env.find(n);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        });
        EXPECT_EQ(kind, c.expect);
        EXPECT_EQ(sessionRefusal(kind).empty(), kind == SessionKind::x11);
    }
}

}  // namespace
}  // namespace platform::x11
