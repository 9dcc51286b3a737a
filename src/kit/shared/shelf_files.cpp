#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "kit/shared/shared_documents.h"
#include "kit/shared/shared_shelf.h"
#include "platform/digest.h"

namespace orrinvel {

using Item = SharedShelf::Item;
using Location = SharedShelf::Location;

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return ::fstatat(AT_FDCWD, path.c_str(), &st, AT_NO_AUTOMOUNT) == 0;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string userName() {
    passwd entry{}, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(::getuid());
}

}  // namespace

std::optional<Item> Item::fromFile(std::string_view location, bool made, double added) {
    if (location.empty() || location.front() != '/') return std::nullopt;
    auto bookmark = platform::makeBookmark(location);
    if (!bookmark) return std::nullopt;
    return Item{platform::randomUUID(), std::move(*bookmark),
                std::filesystem::path(location).filename().string(), added, made,
                SharedShelf::filePath(location)};
}

SharedShelf::Places SharedShelf::Places::current() {
    const std::string user = userName();
    std::vector<std::string> roots;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        const std::string h = home;
        roots = {h, h + "/Desktop", h + "/Documents", h + "/Downloads"};
    }
    return Places{{".Trash", ".Trashes", ".Trash-" + std::to_string(::getuid())},
                  {(SharedDocuments::userDataFolder() / "Trash").string()},
                  {"/Volumes/", "/media/" + user + "/", "/run/media/" + user + "/"},
                  std::move(roots)};
}

std::string SharedShelf::normalizedPath(std::string_view path) {
    for (std::string_view system : {"/var", "/tmp", "/etc"}) {
        const std::string prefixed = "/private" + std::string(system);
        if (path == prefixed || startsWith(path, prefixed + "/")) return std::string(path.substr(8));
    }
    return std::string(path);
}

std::string SharedShelf::filePath(std::string_view location) {
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(std::filesystem::path(location), ec);
    if (ec) resolved = std::filesystem::path(location).lexically_normal();
    std::string text = resolved.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return normalizedPath(text);
}

std::optional<std::string> SharedShelf::bookmarkPath(std::string_view bookmark) {
    if (bookmark.empty()) return std::nullopt;
    auto path = platform::bookmarkPath(bookmark);
    if (!path) return std::nullopt;
    std::string text = std::filesystem::path(*path).lexically_normal().string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return normalizedPath(text);
}

std::set<std::string> SharedShelf::knownPaths() const {
    std::set<std::string> paths;
    for (const auto& item : items) {
        if (item.path) paths.insert(*item.path);
        if (auto path = bookmarkPath(item.bookmark)) paths.insert(*path);
    }
    return paths;
}

std::vector<Item> SharedShelf::madeItemsLeft(const SharedShelf& before, const SharedShelf& after) {
    std::set<std::string> ids;
    for (const auto& item : after.items) ids.insert(item.id);
    const auto known = after.knownPaths();
    std::vector<Item> left;
    for (const auto& item : before.items) {
        if (!item.made || ids.count(item.id)) continue;
        if (item.path && known.count(*item.path)) continue;
        if (auto path = bookmarkPath(item.bookmark); path && known.count(*path)) continue;
        left.push_back(item);
    }
    return left;
}

bool SharedShelf::isInTrash(std::string_view path, const Places& places) {
    for (const auto& folder : places.trashFolders)
        if (path == folder || startsWith(path, folder + "/")) return true;
    for (const auto& part : std::filesystem::path(path)) {
        const std::string name = part.string();
        if (std::find(places.trashNames.begin(), places.trashNames.end(), name) != places.trashNames.end())
            return true;
    }
    return false;
}

bool SharedShelf::isOnMissingVolume(const Item& item, const Places& places) {
    const auto path = item.path ? item.path : bookmarkPath(item.bookmark);
    if (!path) return false;
    for (const auto& parent : places.volumeParents) {
        if (!startsWith(*path, parent)) continue;
        const std::string_view rest = std::string_view(*path).substr(parent.size());
        const std::string_view volume = rest.substr(0, rest.find('/'));
        if (volume.empty()) return false;
        return !exists(parent + std::string(volume));
    }
    return false;
}

bool SharedShelf::isPermissionDenied(const platform::FileError& error) {
    if (error.domain == platform::cocoaErrorDomain && (error.code == 257 || error.code == 513))
        return true;
    if (error.domain == platform::posixErrorDomain && (error.code == EPERM || error.code == EACCES))
        return true;
    return error.underlying && isPermissionDenied(*error.underlying);
}

Location SharedShelf::locate(const Item& item, const Places& places) {
    using Kind = Location::Kind;
    std::optional<std::string> location;
    bool stale = false;
    std::optional<platform::FileError> failure;
    if (!item.bookmark.empty()) {
        // A file renamed or moved within its folder or into a root is found again by
        // its device and inode.
        auto resolved = platform::resolveBookmark(item.bookmark, places.roots);
        if (resolved) {
            location = resolved->path;
            stale = resolved->stale;
        } else {
            failure = resolved.error();
        }
    }
    if (!location && item.path && exists(*item.path)) {
        location = *item.path;
        stale = true;
    }
    auto missing = [&](const std::optional<platform::FileError>& error) {
        if (isOnMissingVolume(item, places)) return Location{Kind::waiting, "", std::nullopt};
        if (error && isPermissionDenied(*error)) return Location{Kind::unseen, "", std::nullopt};
        return Location{Kind::gone, "", std::nullopt};
    };
    if (!location) return missing(failure);
    if (isInTrash(*location, places)) return Location{Kind::gone, "", std::nullopt};
    struct stat st {};
    if (::fstatat(AT_FDCWD, location->c_str(), &st, AT_NO_AUTOMOUNT) != 0)
        return missing(platform::FileError::fileRead(errno));
    std::optional<std::string> refreshed;
    if (stale)
        if (auto bookmark = platform::makeBookmark(*location)) refreshed = std::move(*bookmark);
    return Location{Kind::found, *location, std::move(refreshed)};
}

void SharedShelf::apply(const Patch& patch) {
    if (patch.isEmpty()) return;
    std::erase_if(items, [&](const Item& item) {
        auto gone = patch.gone.find(item.id);
        return gone != patch.gone.end() && gone->second == item.bookmark;
    });
    for (auto& item : items) {
        auto found = patch.found.find(item.id);
        if (found == patch.found.end() || found->second.lookedAt != item.bookmark) continue;
        if (found->second.bookmark) item.bookmark = *found->second.bookmark;
        item.name = found->second.name;
        item.path = found->second.path;
    }
}

}  // namespace orrinvel
