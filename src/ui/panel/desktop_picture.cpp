#include "ui/panel/desktop_picture.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/house/desktop_picture.h"
#include "view/render/pixel_filters.h"

namespace ui {

using namespace view;

std::optional<BitmapRef> readDesktopImage(const std::optional<std::string>& url,
                                          const std::optional<std::filesystem::path>& home) {
    return house::readDesktopImage(url, home, house::openDesktopPictureFile);
}

// One shared read for the whole process, the House kit's.
std::optional<BitmapRef> desktopImage() { return house::DesktopPicture::desktopImage(); }

View DesktopPicture(bool prefersDawn) { return house::DesktopPicture{prefersDawn}; }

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
    return bitmap ? filling(*bitmap) : View(house::DesktopPicture{false});
}

View FrostedDesktopPicture(Size space, double blurRadius, double saturation, double scale) {
    static Scaled last;
    auto bitmap = scaledPicture(last, space, scale, blurRadius, saturation);
    return bitmap ? filling(*bitmap) : View(house::DesktopPicture{false});
}

}  // namespace ui
