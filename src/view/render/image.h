#pragma once
// Bitmaps for image views: PNG and JPEG files, SVG documents rendered by librsvg,
// and application icons found by bundle identifier. Failures are values: a file
// that cannot be read gives none and the caller draws its fallback.

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/path.h"

namespace view {

// A decoded image: an ARGB32 surface and its size in pixels. A template image is
// drawn as a mask in the current foreground colour.
class Bitmap {
  public:
    Bitmap(CairoSurface surface, bool isTemplate = false);
    cairo_surface_t* surface() const { return surface_.get(); }
    Size pixelSize() const { return size_; }
    bool isTemplate() const { return template_; }
    std::shared_ptr<const Bitmap> asTemplate() const;

  private:
    CairoSurface surface_;
    Size size_;
    bool template_ = false;
};

using BitmapRef = std::shared_ptr<const Bitmap>;

// PNG (Cairo), JPEG and other raster formats (gdk-pixbuf), by the file's contents.
std::optional<BitmapRef> loadBitmap(const std::filesystem::path& file);
// An SVG document rendered at `pixels` (its own size when none).
std::optional<BitmapRef> loadSVG(const std::filesystem::path& file,
                                 std::optional<Size> pixels = std::nullopt);
std::optional<BitmapRef> svgFromData(const std::string& data, std::optional<Size> pixels);

// An icon that is another program's file: read through the platform's bounded reader
// (never blocking, regular files only, at most 16 MiB) and decoded only when its header
// gives at most 4096 × 4096 pixels; none otherwise.
std::optional<BitmapRef> loadOutsideIcon(const std::filesystem::path& file);

// Where application icons are looked up: desktop entries under each data folder's
// "applications" and icons under its "icons/hicolor" and "pixmaps".
struct IconRoots {
    std::vector<std::filesystem::path> dataFolders;
    // $XDG_DATA_HOME (else ~/.local/share) and $XDG_DATA_DIRS (else /usr/local/share, /usr/share).
    static IconRoots fromEnvironment();
};

// The icon of the application with this bundle identifier: the desktop entry named
// after the identifier (or whose StartupWMClass is it), its Icon key resolved in
// the icon theme; else the generic application icon. Entries and icons are other
// programs' files, read through the platform's bounded reader: an icon file above
// 16 MiB, or whose header gives more than 4096 × 4096 pixels, is the generic icon.
// Cached per identifier for the life of the process.
BitmapRef applicationIcon(const std::string& bundleID, const IconRoots& roots);
// The generic application icon (our own drawing).
BitmapRef genericApplicationIcon();
// Forgets the icon cache (tests).
void resetApplicationIconCache();

}  // namespace view
