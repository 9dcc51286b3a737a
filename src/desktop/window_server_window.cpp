#include "desktop/window_server_window.h"

#include "platform/window_server.h"
#include "platform/workspace.h"

namespace kesta {

namespace {

std::optional<std::int64_t> integerEntry(const platform::InfoDictionary& d, const char* key) {
    const platform::InfoValue* v = platform::infoLookup(d, key);
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<std::int64_t>(&v->value)) return *i;
    return std::nullopt;
}

std::vector<WindowServerWindow> parseAll(const std::optional<std::vector<platform::InfoDictionary>>& list) {
    std::vector<WindowServerWindow> out;
    if (!list) return out;
    for (const auto& d : *list)
        if (auto w = WindowServerWindow::parse(d)) out.push_back(std::move(*w));
    return out;
}

}  // namespace

std::optional<WindowServerWindow> WindowServerWindow::parse(const platform::InfoDictionary& d) {
    auto number = integerEntry(d, platform::kWindowNumberKey);
    auto pid = integerEntry(d, platform::kWindowOwnerPIDKey);
    if (!number || !pid) return std::nullopt;
    WindowServerWindow w;
    w.windowID = static_cast<std::uint32_t>(*number);
    w.pid = static_cast<std::int32_t>(*pid);
    w.level = integerEntry(d, platform::kWindowLayerKey).value_or(0);
    if (const auto* b = platform::infoLookup(d, platform::kWindowBoundsKey); b && b->dictionaryValue())
        w.bounds = platform::rectFromDictionary(*b->dictionaryValue()).value_or(platform::Rect());
    if (const auto* o = platform::infoLookup(d, platform::kWindowIsOnscreenKey)) w.onScreen = o->boolValue().value_or(false);
    if (const auto* n = platform::infoLookup(d, platform::kWindowOwnerNameKey); n && n->stringValue())
        w.ownerName = *n->stringValue();
    if (const auto* a = platform::infoLookup(d, platform::kWindowAlphaKey)) w.alpha = a->doubleValue().value_or(1.0);
    return w;
}

std::vector<WindowServerWindow> allWindowServerWindows() {
    return parseAll(platform::windowListCopyWindowInfo(platform::WindowListOption::excludeDesktopElements));
}

std::vector<WindowServerWindow> onScreenWindowServerWindows() {
    return parseAll(platform::windowListCopyWindowInfo(platform::WindowListOption::onScreenOnly |
                                                       platform::WindowListOption::excludeDesktopElements));
}

std::map<std::uint32_t, WindowServerWindow> windowServerWindows(std::span<const std::uint32_t> windowIDs) {
    std::map<std::uint32_t, WindowServerWindow> out;
    if (windowIDs.empty()) return out;
    for (auto& w : parseAll(platform::windowListCreateDescriptionFromArray(windowIDs))) out[w.windowID] = w;
    return out;
}

std::optional<WindowServerWindow> topWindowAt(platform::Point point) {
    const pid_t own = platform::Workspace::currentProcessIdentifier();
    for (const auto& w : onScreenWindowServerWindows())
        if (w.level == 0 && w.pid != own && w.bounds.contains(point)) return w;
    return std::nullopt;
}

bool isOtherAppProcess(pid_t pid) {
    if (pid <= 0 || pid == platform::Workspace::currentProcessIdentifier()) return false;
    auto app = platform::Workspace::runningApplication(pid);
    if (!app) return true;
    auto own = platform::Workspace::currentApplication().bundleIdentifier;
    if (!app->bundleIdentifier || !own) return true;
    return *app->bundleIdentifier != *own;
}

std::ostream& operator<<(std::ostream& os, const WindowServerWindow& w) {
    return os << "WindowServerWindow(" << w.windowID << ", pid " << w.pid << ", level " << w.level << ", "
              << w.bounds << (w.onScreen ? ", on screen" : ", off screen") << ", "
              << w.ownerName.value_or("no owner") << ", alpha " << w.alpha << ")";
}

}  // namespace kesta
