#include "kit/media/image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/outside_file.h"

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

struct DecodePlan {
    int maxLongSide = 0;            // 0: as is
    bool headerOnly = false;        // stop once the size is known
    std::optional<PixelSize> size;  // from the header
    bool refused = false;
};

// Called once the loader has read the header, before it allocates the pixels.
void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* plan = static_cast<DecodePlan*>(data);
    if (width > 0 && height > 0) plan->size = PixelSize{double(width), double(height)};
    if (plan->headerOnly || width <= 0 || height <= 0 ||
        double(width) * double(height) > ImageDecoder::maxSourcePixels) {
        // A size of zero makes the loader stop without decoding.
        plan->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const int longSide = std::max(width, height);
    if (plan->maxLongSide <= 0 || longSide <= plan->maxLongSide) return;
    const double scale = static_cast<double>(plan->maxLongSide) / longSide;
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                               std::max(1, static_cast<int>(std::lround(height * scale))));
}

// Feeds the bytes in pieces until the loader has them all or the plan refuses; the
// decoded pixbuf, owned by the loader, when all went well.
GdkPixbuf* feed(GdkPixbufLoader* loader, std::string_view bytes, DecodePlan& plan) {
    g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &plan);
    constexpr std::size_t piece = 64 * 1024;
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size() && !plan.refused; at += piece) {
        GError* error = nullptr;
        ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at),
                                     std::min(piece, bytes.size() - at), &error);
        if (error) g_clear_error(&error);
    }
    GError* error = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (error) g_clear_error(&error);
    if (!ok || !closed || plan.refused) return nullptr;
    return gdk_pixbuf_loader_get_pixbuf(loader);
}

}  // namespace

namespace ImageDecoder {

static std::optional<PixelSize> headerSize(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    DecodePlan plan;
    plan.headerOnly = true;
    feed(loader, bytes, plan);
    g_object_unref(loader);
    return plan.size;
}

std::optional<PixelSize> pixelSize(const std::filesystem::path& file) {
    // The header lies at the start; the rest of the file is never read.
    auto opened = platform::openOutsideFile(file, maxFileBytes);
    if (!opened) return std::nullopt;
    auto head = platform::readOutsideRange(opened->fd.get(), 0, maxHeaderBytes);
    if (!head) return std::nullopt;
    return headerSize(*head);
}

std::optional<Image> decodeBytes(std::string_view bytes, int maxLongSide) {
    if (bytes.empty()) return std::nullopt;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    DecodePlan plan;
    plan.maxLongSide = maxLongSide;
    std::optional<Image> result;
    if (GdkPixbuf* pixbuf = feed(loader, bytes, plan)) {
        PixbufRef upright(gdk_pixbuf_apply_embedded_orientation(pixbuf));
        if (upright.p) result = surfaceFromPixbuf(upright.p);
    }
    g_object_unref(loader);
    return result;
}

std::optional<Image> decodeFile(const std::filesystem::path& file, int maxLongSide) {
    auto bytes = platform::readOutsideFile(file, maxFileBytes);
    if (!bytes) return std::nullopt;
    return decodeBytes(*bytes, maxLongSide);
}

}  // namespace ImageDecoder
}  // namespace orrinvel
