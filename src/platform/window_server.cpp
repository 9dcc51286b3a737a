// The window server, the screens and the workspace; the installed desktop answers.
#include "platform/window_server.h"

#include <cctype>

#include "platform/desktop.h"
#include "platform/screens.h"
#include "platform/workspace.h"

namespace platform {

std::ostream& operator<<(std::ostream& os, const InfoValue& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                os << (x ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::string>) {
                os << '"' << x << '"';
            } else if constexpr (std::is_same_v<T, InfoDictionary>) {
                os << "{";
                bool first = true;
                for (const auto& [k, e] : x) {
                    os << (first ? "" : ", ") << k << ": " << e;
                    first = false;
                }
                os << "}";
            } else {
                os << x;
            }
        },
        v.value);
    return os;
}

InfoDictionary rectDictionary(const Rect& r) {
    return InfoDictionary{{"X", r.origin.x}, {"Y", r.origin.y}, {"Width", r.size.width}, {"Height", r.size.height}};
}

std::optional<Rect> rectFromDictionary(const InfoDictionary& d) {
    auto number = [&](const char* key) -> std::optional<double> {
        const InfoValue* v = infoLookup(d, key);
        return v ? v->doubleValue() : std::nullopt;
    };
    auto x = number("X"), y = number("Y"), w = number("Width"), h = number("Height");
    if (!x || !y || !w || !h) return std::nullopt;
    return Rect(*x, *y, *w, *h);
}

std::optional<std::vector<InfoDictionary>> windowListCopyWindowInfo(std::uint32_t options, WindowID relativeTo) {
    return currentDesktop()->windowList(options, relativeTo);
}

std::optional<std::vector<InfoDictionary>> windowListCreateDescriptionFromArray(std::span<const WindowID> windows) {
    return currentDesktop()->describeWindows(windows);
}

std::optional<std::int64_t> windowLevel(WindowID window) {
    return currentDesktop()->windowLevel(window);
}

std::int32_t windowLevelForKey(WindowLevelKey key) {
    constexpr std::int32_t base = INT32_MIN;
    constexpr std::int32_t minimum = base + 1;
    constexpr std::int32_t maximum = INT32_MAX - 16;
    switch (key) {
        case WindowLevelKey::base: return base;
        case WindowLevelKey::minimum: return minimum;
        case WindowLevelKey::desktop: return minimum + 20;
        case WindowLevelKey::desktopIcon: return minimum + 40;
        case WindowLevelKey::backstopMenu: return -20;
        case WindowLevelKey::normal: return 0;
        case WindowLevelKey::floating: return 3;
        case WindowLevelKey::tornOffMenu: return 3;
        case WindowLevelKey::modalPanel: return 8;
        case WindowLevelKey::utility: return 19;
        case WindowLevelKey::dock: return 20;
        case WindowLevelKey::mainMenu: return 24;
        case WindowLevelKey::status: return 25;
        case WindowLevelKey::popUpMenu: return 101;
        case WindowLevelKey::overlay: return 102;
        case WindowLevelKey::help: return 200;
        case WindowLevelKey::dragging: return 500;
        case WindowLevelKey::screenSaver: return 1000;
        case WindowLevelKey::assistiveTechHigh: return 1500;
        case WindowLevelKey::cursor: return maximum - 1;
        case WindowLevelKey::maximum: return maximum;
    }
    return 0;
}

DisplayID mainDisplayID() { return currentDesktop()->mainDisplayID(); }

std::vector<DisplayID> activeDisplayList() { return currentDesktop()->activeDisplayList(); }

bool displayIsBuiltin(DisplayID display) { return currentDesktop()->displayIsBuiltin(display); }

std::optional<std::string> displayUUIDString(DisplayID display) { return currentDesktop()->displayUUIDString(display); }

std::optional<InfoDictionary> sessionCopyCurrentDictionary() { return currentDesktop()->sessionDictionary(); }

// Screens

// Every shortcut press reads the screens; they are built again only after a change.
std::vector<Screen> screens() {
    struct Built {
        ScreensStamp stamp{};
        bool valid = false;
        std::vector<Screen> screens;
    };
    thread_local Built built;
    const auto desktop = currentDesktop();
    const ScreensStamp stamp = desktop->screensStamp();
    if (!built.valid || built.stamp != stamp) {
        // The stamp is read before the screens: a change in between only builds once more.
        built.screens = desktop->screens();
        built.stamp = stamp;
        built.valid = true;
    }
    return built.screens;
}

ScreensStamp screensStamp() { return currentDesktop()->screensStamp(); }

std::optional<Screen> mainScreen() {
    auto all = screens();
    if (all.empty()) return std::nullopt;
    const DisplayID main = mainDisplayID();
    for (const auto& s : all) {
        const InfoValue* n = infoLookup(s.deviceDescription, kScreenNumberKey);
        if (n && n->integerValue() == static_cast<std::int64_t>(main)) return s;
    }
    return all.front();
}

std::ostream& operator<<(std::ostream& os, const Screen& s) {
    return os << "Screen(" << s.localizedName << " " << s.frame << " visible " << s.visibleFrame << " "
              << s.maximumFramesPerSecond << " fps)";
}

// Workspace

std::vector<RunningApplication> Workspace::runningApplications() { return currentDesktop()->runningApplications(); }

std::optional<RunningApplication> Workspace::frontmostApplication() {
    return currentDesktop()->frontmostApplication();
}

std::optional<RunningApplication> Workspace::runningApplication(pid_t pid) {
    return currentDesktop()->runningApplication(pid);
}

std::vector<RunningApplication> Workspace::runningApplications(const std::string& bundleIdentifier) {
    return currentDesktop()->runningApplications(bundleIdentifier);
}

bool Workspace::isRunning(const std::string& bundleIdentifier) {
    return currentDesktop()->isRunning(bundleIdentifier);
}

RunningApplication Workspace::currentApplication() { return currentDesktop()->currentApplication(); }

pid_t Workspace::currentProcessIdentifier() { return currentDesktop()->currentProcessIdentifier(); }

std::optional<std::string> Workspace::urlForApplication(const std::string& bundleIdentifier) {
    return currentDesktop()->urlForApplication(bundleIdentifier);
}

bool Workspace::openURL(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return currentDesktop()->openURL(url);
}

std::optional<std::string> Workspace::desktopImageURL(const Screen& screen) {
    return currentDesktop()->desktopImageURL(screen);
}

bool Workspace::activate(pid_t pid) { return currentDesktop()->activateApplication(pid); }

bool Workspace::terminate(pid_t pid) { return currentDesktop()->terminateApplication(pid); }

bool Workspace::accessibilityDisplayShouldReduceMotion() { return currentDesktop()->reducesMotion(); }

std::ostream& operator<<(std::ostream& os, const RunningApplication& a) {
    return os << "RunningApplication(pid " << a.processIdentifier << ", "
              << a.bundleIdentifier.value_or("no bundle id") << ", " << a.localizedName.value_or("no name")
              << (a.isActive ? ", active" : "") << ")";
}

}  // namespace platform
