#include "kit/media/image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace orrinvel {

std::optional<Image> Image::adopt(cairo_surface_t* surface) {
    if (!surface) return std::nullopt;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    return Image(std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy));
}

std::optional<Image> Image::filled(int width, int height, std::uint8_t r, std::uint8_t g,
                                   std::uint8_t b, std::uint8_t a) {
    auto image = adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!image) return std::nullopt;
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}

int Image::width() const {
    return cairo_image_surface_get_width(surface_.get());
}
int Image::height() const {
    return cairo_image_surface_get_height(surface_.get());
}

namespace {

struct PixbufRef {
    GdkPixbuf* p = nullptr;
    explicit PixbufRef(GdkPixbuf* pixbuf) : p(pixbuf) {}
    ~PixbufRef() {
        if (p) g_object_unref(p);
    }
    PixbufRef(const PixbufRef&) = delete;
    PixbufRef& operator=(const PixbufRef&) = delete;
};

// Copies a pixbuf into a premultiplied ARGB32 surface.
std::optional<Image> surfaceFromPixbuf(GdkPixbuf* pixbuf) {
    const int w = gdk_pixbuf_get_width(pixbuf);
    const int h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) return std::nullopt;
    auto image = Image::adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (!image) return std::nullopt;
    cairo_surface_flush(image->surface());
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(image->surface());
    const int dstStride = cairo_image_surface_get_stride(image->surface());
    for (int y = 0; y < h; ++y) {
        const guchar* s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        auto* d =
            reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
        for (int x = 0; x < w; ++x, s += channels) {
            const std::uint32_t a = alpha ? s[3] : 255;
            const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            d[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
        }
    }
    cairo_surface_mark_dirty(image->surface());
    return image;
}

void limitSize(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    const int maxLongSide = *static_cast<int*>(data);
    const int longSide = std::max(width, height);
    if (maxLongSide <= 0 || longSide <= maxLongSide || width <= 0 || height <= 0) return;
    const double scale = static_cast<double>(maxLongSide) / longSide;
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                               std::max(1, static_cast<int>(std::lround(height * scale))));
}

}  // namespace

namespace ImageDecoder {

std::optional<PixelSize> pixelSize(const std::filesystem::path& file) {
    int w = 0, h = 0;
    if (!gdk_pixbuf_get_file_info(file.c_str(), &w, &h)) return std::nullopt;
    return PixelSize{static_cast<double>(w), static_cast<double>(h)};
}

std::optional<Image> decodeBytes(std::string_view bytes, int maxLongSide) {
    if (bytes.empty()) return std::nullopt;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    int limit = maxLongSide;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(limitSize), &limit);
    GError* error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                      bytes.size(), &error);
    if (error) g_clear_error(&error);
    ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
    if (error) g_clear_error(&error);
    std::optional<Image> result;
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
        PixbufRef upright(gdk_pixbuf_apply_embedded_orientation(pixbuf));
        if (upright.p) result = surfaceFromPixbuf(upright.p);
    }
    g_object_unref(loader);
    return result;
}

std::optional<Image> decodeFile(const std::filesystem::path& file, int maxLongSide) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeBytes(bytes, maxLongSide);
}

}  // namespace ImageDecoder
}  // namespace orrinvel
