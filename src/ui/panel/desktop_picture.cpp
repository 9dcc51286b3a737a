#include "ui/panel/desktop_picture.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/desktop_picture.h"
#include "platform/file_manager.h"

namespace ui {

using namespace view;

namespace {

constexpr double maxPixels = 1600;

BitmapRef downscaled(const BitmapRef& b) {
    const Size px = b->pixelSize();
    const double side = std::max(px.width, px.height);
    if (side <= maxPixels) return b;
    const double f = maxPixels / side;
    const int w = std::max(1, static_cast<int>(std::lround(px.width * f)));
    const int h = std::max(1, static_cast<int>(std::lround(px.height * f)));
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(out.get());
    cairo_scale(cr, w / px.width, h / px.height);
    cairo_set_source_surface(cr, b->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::make_shared<const Bitmap>(std::move(out));
}

}  // namespace

std::optional<BitmapRef> readDesktopImage(const std::optional<std::string>& url,
                                          const std::optional<std::filesystem::path>& home) {
    if (!url) return std::nullopt;
    auto path = platform::pathOfFileURL(*url);
    if (!path) return std::nullopt;
    if (home) {
        static constexpr std::array<std::string_view, 5> guarded = {
            "Pictures", "Desktop", "Documents", "Downloads", "Library/Mobile Documents"};
        const std::string text = path->string();
        for (auto folder : guarded) {
            const std::string prefix = home->string() + "/" + std::string(folder) + "/";
            if (text.rfind(prefix, 0) == 0) return std::nullopt;
        }
    }
    auto bitmap = loadBitmap(*path);
    if (!bitmap) return std::nullopt;
    return downscaled(*bitmap);
}

std::optional<BitmapRef> desktopImage() {
    static const std::optional<BitmapRef> image = readDesktopImage(
        platform::DesktopPictures::mainScreenImageURL(), platform::homeDirectoryForCurrentUser());
    return image;
}

namespace {
View picture(bool prefersDawn, bool highQuality) {
    // The dawn illustration is not part of this program; a preferred dawn shows the plain colour.
    auto image = prefersDawn ? std::nullopt : desktopImage();
    View content = image ? Image(*image, {.resizable = true,
                                          .highQuality = highQuality,
                                          .contentMode = ContentMode::fill,
                                          .anchor = Alignment::top()})
                         : ColorFill(Color{0.16, 0.23, 0.55, 1});
    return content.frame(View::FrameOptions{.maxWidth = infinity,
                                            .maxHeight = infinity,
                                            .alignment = Alignment::top()});
}
}  // namespace

View DesktopPicture(bool prefersDawn) { return picture(prefersDawn, true); }

namespace {

struct Scaled {
    int w = 0, h = 0;
    double blur = 0, saturation = 1;
    BitmapRef bitmap;
};

// The picture scaled to fill `space` at `scale`, then blurred and saturated; the
// last answer is kept in `last`.
std::optional<BitmapRef> scaledPicture(Scaled& last, Size space, double scale, double blur,
                                       double saturation) {
    auto image = desktopImage();
    if (!image || !(space.width > 0) || !(space.height > 0) || !(scale > 0)) return std::nullopt;
    const Size px = (*image)->pixelSize();
    const double f = std::max(space.width / px.width, space.height / px.height) * scale;
    const int w = std::max(1, static_cast<int>(std::lround(std::min(px.width * f, 8192.0))));
    const int h = std::max(1, static_cast<int>(std::lround(std::min(px.height * f, 8192.0))));
    if (last.bitmap && last.w == w && last.h == h && last.blur == blur &&
        last.saturation == saturation)
        return last.bitmap;
    CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(out.get());
    cairo_scale(cr, w / px.width, h / px.height);
    cairo_set_source_surface(cr, (*image)->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.get());
    if (saturation != 1) adjustSaturation(out.get(), saturation);
    // Out-of-range samples repeat the edge, so an opaque picture stays opaque.
    if (blur > 0) gaussianBlur(out.get(), blur * scale / 2, false);
    cairo_surface_mark_dirty(out.get());
    last = {w, h, blur, saturation, std::make_shared<const Bitmap>(std::move(out))};
    return last.bitmap;
}

View filling(const BitmapRef& bitmap) {
    return Image(bitmap, {.resizable = true,
                          .highQuality = true,
                          .contentMode = ContentMode::fill,
                          .anchor = Alignment::top()})
        .frame(View::FrameOptions{.maxWidth = infinity,
                                  .maxHeight = infinity,
                                  .alignment = Alignment::top()});
}

}  // namespace

View DesktopPicture(Size space, double scale) {
    static Scaled last;
    auto bitmap = scaledPicture(last, space, scale, 0, 1);
    return bitmap ? filling(*bitmap) : picture(false, true);
}

View FrostedDesktopPicture(Size space, double blurRadius, double saturation, double scale) {
    static Scaled last;
    auto bitmap = scaledPicture(last, space, scale, blurRadius, saturation);
    return bitmap ? filling(*bitmap) : picture(false, true);
}

}  // namespace ui
