#include "platform/sim/desktop_picture_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/outside_file.h"

namespace platform::sim {
namespace {

struct Plan {
    double coverLongest = 0;
    bool tooLarge = false;
    bool empty = false;
};

// Called once the loader has read the header, before it allocates the pixels.
void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* plan = static_cast<Plan*>(data);
    if (width <= 0 || height <= 0) {
        plan->empty = true;
    } else if (double(width) * double(height) > kMaxDesktopPicturePixels) {
        plan->tooLarge = true;
    } else {
        // The shorter side still covers the longer side drawn, so the cover holds
        // whether or not the picture's orientation turns it.
        const double f = plan->coverLongest / std::min(width, height);
        if (f < 1)
            gdk_pixbuf_loader_set_size(loader, std::max(1, int(std::lround(width * f))),
                                       std::max(1, int(std::lround(height * f))));
        return;
    }
    // A size of zero makes the loader stop without decoding.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

PictureFailure failure(PictureFailure::Reason reason, std::string detail) { return {reason, std::move(detail)}; }

// Straight RGB(A) bytes to Cairo's premultiplied native-endian ARGB.
PictureSurface surfaceOf(GdkPixbuf* pixbuf) {
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    PictureSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || channels < 3) return surface;
    unsigned char* out = cairo_image_surface_get_data(surface.get());
    const int outStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < h; ++y) {
        const guchar* p = pixels + std::size_t(y) * stride;
        auto* q = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * outStride);
        for (int x = 0; x < w; ++x, p += channels) {
            const std::uint32_t a = alpha ? p[3] : 255;
            auto pre = [a](guchar c) { return std::uint32_t((c * a + 127) / 255); };
            q[x] = a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace

Expected<PictureSurface, PictureFailure> loadDesktopPicture(const std::filesystem::path& path, double coverWidth,
                                                            double coverHeight) {
    auto bytes = readOutsideFile(path, kMaxDesktopPictureBytes);
    if (!bytes) return unexpected(failure(PictureFailure::Reason::unreadable, bytes.error().describe()));
    std::unique_ptr<GdkPixbufLoader, decltype(&g_object_unref)> loader(gdk_pixbuf_loader_new(), g_object_unref);
    Plan plan{.coverLongest = std::max({1.0, coverWidth, coverHeight})};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(sizePrepared), &plan);
    const std::string_view data = *bytes;
    constexpr std::size_t chunk = 64 * 1024;
    bool written = true;
    for (std::size_t at = 0; written && at < data.size() && !plan.tooLarge && !plan.empty; at += chunk) {
        GError* error = nullptr;
        written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(data.data() + at),
                                          std::min(chunk, data.size() - at), &error);
        if (error) g_error_free(error);
    }
    GError* error = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &error);
    if (error) g_error_free(error);
    if (plan.tooLarge) return unexpected(failure(PictureFailure::Reason::tooManyPixels, "more than 64 million pixels"));
    GdkPixbuf* pixbuf = written && closed && !plan.empty ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) return unexpected(failure(PictureFailure::Reason::notAnImage, "not a picture"));
    std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> upright(gdk_pixbuf_apply_embedded_orientation(pixbuf),
                                                                  g_object_unref);
    PictureSurface surface = surfaceOf(upright ? upright.get() : pixbuf);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return unexpected(failure(PictureFailure::Reason::unreadable, "no memory for the picture"));
    return surface;
}

}  // namespace platform::sim
