#pragma once
// A backdrop made from the main screen's desktop picture, or from the kit's dawn
// illustration, or from plain dark blue; the app's miniatures of the user's
// screen are drawn on it.
//
// The picture is read once per process, on the first request, and kept (image or
// none). It is never opened when it lies in one of the user's private folders
// (Pictures, Desktop, Documents, Downloads, cloud documents, and where the
// user's folder settings put pictures, desktop, documents or downloads), by its
// given path or the one its links resolve to; only a regular file of at most
// 64 MiB is read, without following a link or waiting on a device, and an image
// of more than 64 million pixels is not decoded. Every failure gives no image,
// silently. Views are main-thread; the one-time read is safe from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "view/view.h"

namespace house {

// Opens and decodes a picture at a path that has passed the folder guard.
using PictureOpener = std::function<std::optional<view::BitmapRef>(const std::filesystem::path&)>;

// Where the shared image comes from.
struct DesktopImageSource {
    std::function<std::optional<std::string>()> url;             // the main screen's picture URL
    std::function<std::optional<std::filesystem::path>()> home;  // the user's home folder
    PictureOpener open;
};
// The system's: the main screen's picture from the workspace, the user's home
// folder and openDesktopPictureFile.
DesktopImageSource systemDesktopImageSource();

// The folders under `home` whose files are never read (absolute, as given and as
// their links resolve).
std::vector<std::filesystem::path> guardedFolders(const std::filesystem::path& home);
// Whether `picture` lies inside a guarded folder of `home`, by its given path or
// by the path its links resolve to.
bool isInGuardedFolder(const std::filesystem::path& picture, const std::filesystem::path& home);

// One read of the desktop picture: the URL (a file URL), the home folder and the
// opener; the opener is handed the resolved path. None for every failure.
std::optional<view::BitmapRef> readDesktopImage(const std::optional<std::string>& url,
                                                const std::optional<std::filesystem::path>& home,
                                                const PictureOpener& open);

// The largest file read, and the most pixels decoded.
inline constexpr std::uintmax_t kMaxPictureFileBytes = 64u << 20;
inline constexpr double kMaxPicturePixels = 64e6;
// The longest side of the kept copy, in pixels.
inline constexpr int kDesktopImageMaxPixels = 1600;

// Opens `path` without following a link and without blocking; a regular file of
// at most 64 MiB is decoded downscaled to at most 1600 pixels on its longer side
// (never up), upright.
std::optional<view::BitmapRef> openDesktopPictureFile(const std::filesystem::path& path);

struct DesktopPicture {
    // True: the dawn illustration is shown even when the desktop picture can be read.
    bool prefersDawn = false;

    view::View body() const;
    operator view::View() const { return body(); }  // NOLINT: a view value

    // The shared desktop image, read on first use and kept for the process.
    static const std::optional<view::BitmapRef>& desktopImage();
    // Replaces where the shared image comes from; false once it has been read.
    static bool setDesktopImageSource(DesktopImageSource source);
};

// What a DesktopPicture draws, from the desktop image and the dawn illustration:
// the picture filling the space from its top edge, else the illustration from
// 30 % of its height down, else plain dark blue; never clipped.
view::View desktopPictureDrawing(const std::optional<view::BitmapRef>& desktop,
                                 const std::optional<view::BitmapRef>& dawn);

}  // namespace house
