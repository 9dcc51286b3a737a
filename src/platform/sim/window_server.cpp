// The window server, the screens and the workspace on the simulated desktop.
#include "platform/window_server.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/screens.h"
#include "platform/sim/backend.h"
#include "platform/sim/system_settings.h"
#include "platform/workspace.h"

namespace platform::sim {

namespace {

std::string uuidOf(const SimScreen& s) {
    if (!s.uuid.empty()) return s.uuid;
    return fmt::format("{:08X}-0000-4000-8000-{:012X}", 0x5EED0000u + s.displayID, s.displayID);
}

std::vector<Screen> buildScreens(const std::vector<SimScreen>& simScreens) {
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

std::optional<std::vector<InfoDictionary>> SimDesktop::windowList(std::uint32_t options, WindowID relativeTo) {
    return Backend::windowList(*this, options, relativeTo);
}

std::optional<std::vector<InfoDictionary>> SimDesktop::describeWindows(std::span<const WindowID> windows) {
    return Backend::describe(*this, windows);
}

std::optional<std::int64_t> SimDesktop::windowLevel(WindowID window) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        const WindowState* ws = findWindow(window);
        if (!ws) return std::nullopt;
        // A window whose description a test changed answers from that description.
        if (ws->window.descriptionPatch.empty() && ws->window.descriptionOmits.empty())
            return ws->window.layer;
    }
    return Desktop::windowLevel(window);
}

DisplayID SimDesktop::mainDisplayID() const { return Backend::mainDisplay(*this); }

std::vector<DisplayID> SimDesktop::activeDisplayList() const {
    std::vector<DisplayID> out;
    for (const auto& s : simScreens()) out.push_back(s.displayID);
    return out;
}

bool SimDesktop::displayIsBuiltin(DisplayID display) const {
    for (const auto& s : simScreens())
        if (s.displayID == display) return s.builtIn;
    return false;
}

std::optional<std::string> SimDesktop::displayUUIDString(DisplayID display) const {
    for (const auto& s : simScreens())
        if (s.displayID == display) return s.hasUUID ? std::optional(uuidOf(s)) : std::nullopt;
    return std::nullopt;
}

std::optional<InfoDictionary> SimDesktop::sessionDictionary() const { return Backend::session(*this); }

std::vector<Screen> SimDesktop::screens() const { return buildScreens(simScreens()); }

ScreensStamp SimDesktop::screensStamp() const {
    const auto [desktop, version] = Backend::screensStamp(*this);
    return {desktop, version};
}

std::optional<std::string> SimDesktop::desktopImageURL(const Screen& screen) const {
    const InfoValue* n = infoLookup(screen.deviceDescription, kScreenNumberKey);
    if (!n) return std::nullopt;
    for (const auto& s : simScreens())
        if (static_cast<std::int64_t>(s.displayID) == n->integerValue()) return s.desktopPictureURL;
    return std::nullopt;
}

std::vector<RunningApplication> SimDesktop::runningApplications() const { return Backend::running(*this); }

std::optional<RunningApplication> SimDesktop::frontmostApplication() const { return Backend::front(*this); }

std::optional<RunningApplication> SimDesktop::runningApplication(pid_t pid) const {
    return Backend::runningApp(*this, pid);
}

std::vector<RunningApplication> SimDesktop::runningApplications(const std::string& bundleIdentifier) const {
    return Backend::runningWithBundle(*this, bundleIdentifier);
}

bool SimDesktop::isRunning(const std::string& bundleIdentifier) const { return Backend::runs(*this, bundleIdentifier); }

RunningApplication SimDesktop::currentApplication() const { return Backend::own(*this); }

pid_t SimDesktop::currentProcessIdentifier() const { return ownPid(); }

std::optional<std::string> SimDesktop::urlForApplication(const std::string& bundleIdentifier) const {
    return Backend::installedURL(*this, bundleIdentifier);
}

bool SimDesktop::openURL(const std::string& url) {
    Backend::recordOpenedURL(*this, url);
    if (url.starts_with(kSystemSettingsScheme)) bringSystemSettingsForward();
    return true;
}

bool SimDesktop::activateApplication(pid_t pid) {
    if (!app(pid)) return false;
    activate(pid);
    return true;
}

bool SimDesktop::terminateApplication(pid_t pid) {
    if (!app(pid) || pid == ownPid()) return false;
    terminate(pid);
    return true;
}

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
