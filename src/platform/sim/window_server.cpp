// The window server, the screens and the workspace on the simulated desktop.
#include "platform/window_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "platform/screens.h"
#include "platform/sim/backend.h"
#include "platform/sim/system_settings.h"
#include "platform/workspace.h"

namespace platform {

using sim::SimDesktop;
using Backend = sim::SimDesktop::Backend;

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
    return Backend::windowList(*SimDesktop::current(), options, relativeTo);
}

std::optional<std::vector<InfoDictionary>> windowListCreateDescriptionFromArray(std::span<const WindowID> windows) {
    return Backend::describe(*SimDesktop::current(), windows);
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

namespace {

std::string uuidOf(const sim::SimScreen& s) {
    if (!s.uuid.empty()) return s.uuid;
    return fmt::format("{:08X}-0000-4000-8000-{:012X}", 0x5EED0000u + s.displayID, s.displayID);
}

}  // namespace

DisplayID mainDisplayID() { return Backend::mainDisplay(*SimDesktop::current()); }

std::vector<DisplayID> activeDisplayList() {
    std::vector<DisplayID> out;
    for (const auto& s : SimDesktop::current()->simScreens()) out.push_back(s.displayID);
    return out;
}

bool displayIsBuiltin(DisplayID display) {
    for (const auto& s : SimDesktop::current()->simScreens())
        if (s.displayID == display) return s.builtIn;
    return false;
}

std::optional<std::string> displayUUIDString(DisplayID display) {
    for (const auto& s : SimDesktop::current()->simScreens())
        if (s.displayID == display) return s.hasUUID ? std::optional(uuidOf(s)) : std::nullopt;
    return std::nullopt;
}

std::optional<InfoDictionary> sessionCopyCurrentDictionary() { return Backend::session(*SimDesktop::current()); }

// Screens

namespace {

std::vector<Screen> buildScreens(const std::vector<sim::SimScreen>& simScreens) {
    std::vector<Screen> out;
    for (const auto& s : simScreens) {
        Screen screen;
        screen.frame = s.frame;
        screen.visibleFrame = s.visibleFrame;
        screen.localizedName = s.name;
        screen.maximumFramesPerSecond = s.maximumFramesPerSecond;
        screen.backingScaleFactor = s.backingScaleFactor;
        screen.deviceDescription = {{"NSDeviceIsScreen", "YES"},
                                    {"NSDeviceSize", rectDictionary(Rect({0, 0}, s.frame.size))},
                                    {"NSDeviceResolution", 72.0}};
        if (s.hasScreenNumber) screen.deviceDescription[kScreenNumberKey] = s.displayID;
        out.push_back(std::move(screen));
    }
    return out;
}

}  // namespace

// Every shortcut press reads the screens; they are built again only after a change.
std::vector<Screen> screens() {
    struct Built {
        std::pair<std::uint64_t, std::uint64_t> stamp{0, 0};
        bool valid = false;
        std::vector<Screen> screens;
    };
    thread_local Built built;
    const auto desktop = SimDesktop::current();
    const auto stamp = SimDesktop::Backend::screensStamp(*desktop);
    if (!built.valid || built.stamp != stamp) {
        // The stamp is read before the screens: a change in between only builds once more.
        built.screens = buildScreens(desktop->simScreens());
        built.stamp = stamp;
        built.valid = true;
    }
    return built.screens;
}

ScreensStamp screensStamp() {
    const auto [desktop, version] = SimDesktop::Backend::screensStamp(*SimDesktop::current());
    return {desktop, version};
}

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

std::vector<RunningApplication> Workspace::runningApplications() { return Backend::running(*SimDesktop::current()); }

std::optional<RunningApplication> Workspace::frontmostApplication() {
    return Backend::front(*SimDesktop::current());
}

std::optional<RunningApplication> Workspace::runningApplication(pid_t pid) {
    return Backend::runningApp(*SimDesktop::current(), pid);
}

std::vector<RunningApplication> Workspace::runningApplications(const std::string& bundleIdentifier) {
    return Backend::runningWithBundle(*SimDesktop::current(), bundleIdentifier);
}

bool Workspace::isRunning(const std::string& bundleIdentifier) {
    return Backend::runs(*SimDesktop::current(), bundleIdentifier);
}

RunningApplication Workspace::currentApplication() { return Backend::own(*SimDesktop::current()); }

pid_t Workspace::currentProcessIdentifier() { return SimDesktop::current()->ownPid(); }

std::optional<std::string> Workspace::urlForApplication(const std::string& bundleIdentifier) {
    return Backend::installedURL(*SimDesktop::current(), bundleIdentifier);
}

bool Workspace::openURL(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    Backend::recordOpenedURL(*SimDesktop::current(), url);
    if (url.starts_with(sim::kSystemSettingsScheme)) sim::bringSystemSettingsForward();
    return true;
}

std::optional<std::string> Workspace::desktopImageURL(const Screen& screen) {
    const InfoValue* n = infoLookup(screen.deviceDescription, kScreenNumberKey);
    if (!n) return std::nullopt;
    for (const auto& s : SimDesktop::current()->simScreens())
        if (static_cast<std::int64_t>(s.displayID) == n->integerValue()) return s.desktopPictureURL;
    return std::nullopt;
}

bool Workspace::activate(pid_t pid) {
    auto d = SimDesktop::current();
    if (!d->app(pid)) return false;
    d->activate(pid);
    return true;
}

bool Workspace::terminate(pid_t pid) {
    auto d = SimDesktop::current();
    if (!d->app(pid) || pid == d->ownPid()) return false;
    d->terminate(pid);
    return true;
}

std::ostream& operator<<(std::ostream& os, const RunningApplication& a) {
    return os << "RunningApplication(pid " << a.processIdentifier << ", "
              << a.bundleIdentifier.value_or("no bundle id") << ", " << a.localizedName.value_or("no name")
              << (a.isActive ? ", active" : "") << ")";
}

}  // namespace platform

namespace platform::sim {

InfoDictionary SimDesktop::describeLocked(const WindowState& ws) const {
    const SimWindow& w = ws.window;
    InfoDictionary d{
        {kWindowNumberKey, w.number},
        {kWindowOwnerPIDKey, static_cast<std::int64_t>(w.pid)},
        {kWindowLayerKey, static_cast<std::int64_t>(w.layer)},
        {kWindowBoundsKey, rectDictionary(w.bounds)},
        {kWindowAlphaKey, w.alpha},
        {"kCGWindowSharingState", 1},
        {"kCGWindowStoreType", 1},
    };
    std::optional<std::string> owner = w.ownerName;
    if (!owner)
        if (const auto* a = findApp(w.pid)) owner = a->app.localizedName;
    if (owner) d[kWindowOwnerNameKey] = *owner;
    const auto* app = findApp(w.pid);
    if (w.onScreen && !w.minimized && !(app && app->app.hidden)) d[kWindowIsOnscreenKey] = true;
    for (const auto& [key, value] : w.descriptionPatch) d[key] = value;
    for (const auto& key : w.descriptionOmits) d.erase(key);
    return d;
}

std::vector<InfoDictionary> SimDesktop::Backend::windowList(const SimDesktop& d, std::uint32_t options,
                                                            WindowID relativeTo) {
    std::lock_guard<std::mutex> g(d.mutex_);
    std::vector<WindowID> order = d.serverOrderLocked();
    auto at = std::find(order.begin(), order.end(), relativeTo);
    const bool relative = options & (WindowListOption::onScreenAboveWindow | WindowListOption::onScreenBelowWindow);
    if (relative && relativeTo != kNullWindowID && at != order.end()) {
        const bool including = options & WindowListOption::includingWindow;
        if (options & WindowListOption::onScreenAboveWindow)
            order = std::vector<WindowID>(order.begin(), at + (including ? 1 : 0));
        else
            order = std::vector<WindowID>(at + (including ? 0 : 1), order.end());
    } else if (!relative && (options & WindowListOption::includingWindow) && relativeTo != kNullWindowID) {
        order = at == order.end() ? std::vector<WindowID>{} : std::vector<WindowID>{relativeTo};
    }
    const bool onScreenOnly = options & (WindowListOption::onScreenOnly | WindowListOption::onScreenAboveWindow |
                                         WindowListOption::onScreenBelowWindow);
    const std::int32_t desktopIcon = windowLevelForKey(WindowLevelKey::desktopIcon);
    std::vector<InfoDictionary> out;
    for (WindowID n : order) {
        const WindowState& ws = d.windows_.at(n);
        InfoDictionary desc = d.describeLocked(ws);
        if (onScreenOnly && !infoLookup(desc, kWindowIsOnscreenKey)) continue;
        if ((options & WindowListOption::excludeDesktopElements) &&
            (ws.window.desktopElement || ws.window.layer <= desktopIcon))
            continue;
        out.push_back(std::move(desc));
    }
    return out;
}

std::vector<InfoDictionary> SimDesktop::Backend::describe(const SimDesktop& d, std::span<const WindowID> windows) {
    std::lock_guard<std::mutex> g(d.mutex_);
    std::vector<InfoDictionary> out;
    for (WindowID n : windows)
        if (const auto* ws = d.findWindow(n)) out.push_back(d.describeLocked(*ws));
    return out;
}

std::pair<std::uint64_t, std::uint64_t> SimDesktop::Backend::screensStamp(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return {d.serial_, d.screensVersion_};
}

DisplayID SimDesktop::Backend::mainDisplay(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    for (const auto& s : d.screens_)
        if (d.mainDisplay_ == s.displayID) return s.displayID;
    return d.screens_.empty() ? 0 : d.screens_.front().displayID;
}

std::optional<InfoDictionary> SimDesktop::Backend::session(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    InfoDictionary s{{kSessionOnConsoleKey, true}, {kSessionUserNameKey, "user"}};
    if (d.screenLocked_) s[kSessionScreenIsLockedKey] = true;
    return s;
}

bool SimDesktop::Backend::runs(const SimDesktop& d, std::string_view bundleID) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return d.runningByBundle_.find(bundleID) != d.runningByBundle_.end();
}

std::vector<RunningApplication> SimDesktop::Backend::running(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    std::vector<RunningApplication> out;
    for (const auto& a : d.apps_) out.push_back(d.runningLocked(a));
    return out;
}

std::optional<RunningApplication> SimDesktop::Backend::front(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    if (!d.front_) return std::nullopt;
    const AppState* a = d.findApp(*d.front_);
    if (!a) return std::nullopt;
    return d.runningLocked(*a);
}

std::optional<RunningApplication> SimDesktop::Backend::runningApp(const SimDesktop& d, pid_t pid) {
    std::lock_guard<std::mutex> g(d.mutex_);
    const AppState* a = d.findApp(pid);
    if (!a) return std::nullopt;
    return d.runningLocked(*a);
}

std::vector<RunningApplication> SimDesktop::Backend::runningWithBundle(
    const SimDesktop& d, const std::string& bundleIdentifier) {
    std::lock_guard<std::mutex> g(d.mutex_);
    std::vector<RunningApplication> out;
    for (const auto& a : d.apps_)
        if (a.app.bundleIdentifier == bundleIdentifier) out.push_back(d.runningLocked(a));
    return out;
}

RunningApplication SimDesktop::Backend::own(const SimDesktop& d) {
    std::lock_guard<std::mutex> g(d.mutex_);
    return d.runningLocked(*d.findApp(d.ownPid_));
}

void SimDesktop::Backend::recordOpenedURL(SimDesktop& d, std::string url) {
    std::lock_guard<std::mutex> g(d.mutex_);
    d.openedURLs_.push_back(std::move(url));
}

std::vector<std::string> SimDesktop::openedURLs() const {
    std::lock_guard<std::mutex> g(mutex_);
    return openedURLs_;
}

std::optional<std::string> SimDesktop::Backend::installedURL(const SimDesktop& d, const std::string& bundleID) {
    std::lock_guard<std::mutex> g(d.mutex_);
    auto it = d.installed_.find(bundleID);
    if (it == d.installed_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::sim
