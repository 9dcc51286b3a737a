#pragma once
// The toolbox under the photo slideshow: which files of a folder are pictures and in
// which order, a thumbnail of a wanted size straight from the file, and folder bookmarks.
// Stateless: every function may run on any thread (thumbnails decode on the caller's).
//
// A bookmark names a folder by its path and says whether it carries a security scope.
// Resolving one with its scope starts access on the folder, which the caller owns and
// ends with FolderAccess::stop. On this platform access needs no grant: starts and
// stops are only counted, so that a leak shows.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/media/image.h"

namespace orrinvel {

namespace FolderAccess {
// Starts access on the folder; true when the caller now owes a stop.
bool start(const std::filesystem::path& folder);
void stop(const std::filesystem::path& folder);
// Accesses started and not yet stopped, in this process.
long active();
}  // namespace FolderAccess

struct ResolvedBookmark {
    std::filesystem::path resolvedURL;
    bool accessing = false;
    bool operator==(const ResolvedBookmark&) const = default;
};

namespace PhotoFolder {

inline constexpr std::size_t limit = 500;

bool isPicture(const std::string& name);
// Sorted by name as the file manager shows it (img2 before img10), pictures only, asking
// `keep` of each, at most 500.
std::vector<std::filesystem::path> pictures(
    std::vector<std::filesystem::path> files,
    const std::function<bool(const std::filesystem::path&)>& keep);
// The regular, not hidden picture files directly in the folder; empty when unreadable.
std::vector<std::filesystem::path> pictures(const std::filesystem::path& folder);
// The picture upright, its shorter side about `pixels` (never enlarged, at most 4096).
std::optional<Image> thumbnail(const std::filesystem::path& file, double pixels);
// The longest side to ask of the decoder for a shorter side of `pixels`.
int thumbnailPixelSize(std::optional<PixelSize> size, double pixels);

enum class Scope { security, none };
std::optional<std::string> bookmark(const std::filesystem::path& folder,
                                    Scope scope = Scope::security);
std::optional<ResolvedBookmark> resolve(std::string_view bookmark);

// The folder's name as the file manager shows it.
std::string displayName(const std::filesystem::path& folder);

}  // namespace PhotoFolder
}  // namespace orrinvel
