#include "engine/window_snapshot.h"

namespace kesta {

namespace {

void text(std::ostream& os, const char* name, const std::optional<std::string>& value) {
    os << ", " << name << " ";
    if (value) {
        os << '"' << *value << '"';
    } else {
        os << "none";
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const WindowSnapshot& s) {
    os << "WindowSnapshot(" << s.windowID;
    text(os, "role", s.role);
    text(os, "subrole", s.subrole);
    text(os, "title", s.title);
    os << ", frame ";
    if (s.frame) {
        os << *s.frame;
    } else {
        os << "none";
    }
    return os << (s.isMinimized ? ", minimised" : "") << (s.isFullScreen ? ", full screen" : "")
              << ", position " << (s.positionSettable ? "settable" : "fixed") << ", size "
              << (s.sizeSettable ? "settable" : "fixed") << ")";
}

std::ostream& operator<<(std::ostream& os, const AppScan& s) {
    os << "AppScan(pid " << s.pid << (s.answered ? ", answered" : ", not answered") << ", focused ";
    if (s.focusedWindowID) {
        os << *s.focusedWindowID;
    } else {
        os << "none";
    }
    os << ", " << s.duration << " s, windows [";
    for (std::size_t i = 0; i < s.windows.size(); ++i) os << (i ? ", " : "") << s.windows[i];
    return os << "])";
}

}  // namespace kesta
