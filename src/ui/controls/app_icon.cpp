#include "ui/controls/app_icon.h"

#include <map>
#include <optional>

#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/workspace.h"

namespace ui {

using namespace view;

namespace {

struct Caches {
    std::map<std::string, BitmapRef, std::less<>> icons;
    std::map<std::string, std::string, std::less<>> names;
    KestaAppIcon::Lookups lookups;
};
Caches& caches() {
    static Caches c;
    return c;
}

std::optional<std::filesystem::path> applicationPath(const std::string& bundleID) {
    auto url = platform::Workspace::urlForApplication(bundleID);
    if (!url) return std::nullopt;
    return platform::pathOfFileURL(*url);
}

// The workspace's icon for an application folder: the bundle's own icon file when
// one can be decoded within the caps of another program's icon, else the icon the
// desktop's entries give the identifier.
BitmapRef iconForFile(const std::filesystem::path& folder, const std::string& bundleID) {
    const auto resources = folder / "Contents" / "Resources";
    std::vector<std::filesystem::path> candidates = {resources / "AppIcon.png",
                                                     resources / "AppIcon.icns"};
    if (auto bundle = platform::Bundle::atPath(folder)) {
        if (auto file = bundle->objectForInfoDictionaryKey("CFBundleIconFile")) {
            if (auto name = file->stringValue()) {
                candidates.push_back(resources / *name);
                candidates.push_back(resources / (*name + ".png"));
            }
        }
    }
    for (const auto& c : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(c, ec)) continue;
        if (auto bitmap = loadOutsideIcon(c)) return *bitmap;
    }
    return applicationIcon(bundleID, IconRoots::fromEnvironment());
}

}  // namespace

std::string applicationFallbackName(const std::string& displayName) {
    constexpr std::string_view suffix = ".app";
    if (displayName.size() >= suffix.size() &&
        displayName.compare(displayName.size() - suffix.size(), suffix.size(), suffix) == 0)
        return displayName.substr(0, displayName.size() - suffix.size());
    return displayName;
}

BitmapRef KestaAppIcon::icon(const std::string& bundleID) {
    auto& c = caches();
    if (auto it = c.icons.find(bundleID); it != c.icons.end()) return it->second;
    ++c.lookups.icons;
    auto path = applicationPath(bundleID);
    BitmapRef image = path ? iconForFile(*path, bundleID) : genericApplicationIcon();
    return c.icons.emplace(bundleID, std::move(image)).first->second;
}

std::string KestaAppIcon::appName(const std::string& bundleID) {
    auto& c = caches();
    if (auto it = c.names.find(bundleID); it != c.names.end()) return it->second;
    ++c.lookups.names;
    std::string name = bundleID;
    if (auto path = applicationPath(bundleID)) {
        std::optional<std::string> entry;
        if (auto bundle = platform::Bundle::atPath(*path)) {
            for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
                auto v = bundle->objectForInfoDictionaryKey(key);
                if (v && v->stringValue()) {
                    entry = *v->stringValue();
                    break;
                }
            }
        }
        name = entry ? *entry : applicationFallbackName(platform::displayNameAtPath(*path));
    }
    return c.names.emplace(bundleID, std::move(name)).first->second;
}

bool KestaAppIcon::isInstalled(const std::string& bundleID) {
    return platform::Workspace::urlForApplication(bundleID).has_value();
}

KestaAppIcon::Lookups KestaAppIcon::lookups() { return caches().lookups; }

void KestaAppIcon::resetCaches() { caches() = Caches{}; }

View KestaAppIcon::body() const {
    return Image(icon(bundleID), {.resizable = true, .highQuality = true})
        .frame(1.15 * size, 1.15 * size)
        .frame(size, size)
        .accessibilityHidden(true);
}

}  // namespace ui
