#include "view/render/image_source.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

namespace view {

std::optional<BitmapRef> bitmapFromPixbuf(GdkPixbuf* pixbuf);

namespace {

using PixbufLoader = Handle<GdkPixbufLoader, detail::unrefGObject<GdkPixbufLoader>>;
using Pixbuf = Handle<GdkPixbuf, detail::unrefGObject<GdkPixbuf>>;

struct Plan {
    const ThumbnailOptions* options = nullptr;  // none: the header alone is wanted
    std::optional<ImageHeader> header;
    bool refused = false;
};

// Called once the loader has read the header, before it allocates anything.
void sizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* plan = static_cast<Plan*>(data);
    plan->header = ImageHeader{width, height};
    const bool tooLarge =
        plan->options &&
        static_cast<double>(width) * static_cast<double>(height) > plan->options->maxSourcePixels;
    if (!plan->options || width <= 0 || height <= 0 || tooLarge) {
        // A size of zero makes the loader stop without decoding.
        plan->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const double longest = std::max(width, height);
    const double limit = std::max(1, plan->options->maxPixelSize);
    if (longest <= limit) return;  // never upscaled
    const double f = limit / longest;
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * f))),
                               std::max(1, static_cast<int>(std::lround(height * f))));
}

// Feeds the bytes until the plan is settled or the loader gives up; the loaded
// pixbuf, if any (owned by the loader).
GdkPixbuf* feed(GdkPixbufLoader* loader, std::string_view bytes, Plan& plan) {
    g_signal_connect(loader, "size-prepared", G_CALLBACK(sizePrepared), &plan);
    constexpr std::size_t chunk = 64 * 1024;
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size() && !plan.refused; at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        GError* error = nullptr;
        ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), n,
                                     &error);
        if (error) g_error_free(error);
    }
    GError* error = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    if (error) g_error_free(error);
    if (!ok || !closed || plan.refused) return nullptr;
    return gdk_pixbuf_loader_get_pixbuf(loader);
}

}  // namespace

std::optional<ImageHeader> readImageHeader(std::string_view bytes) {
    PixbufLoader loader(gdk_pixbuf_loader_new());
    if (!loader) return std::nullopt;
    Plan plan;
    feed(loader.get(), bytes, plan);
    if (!plan.header || plan.header->width <= 0 || plan.header->height <= 0) return std::nullopt;
    return plan.header;
}

std::optional<BitmapRef> thumbnailFromData(std::string_view bytes,
                                           const ThumbnailOptions& options) {
    if (bytes.empty()) return std::nullopt;
    PixbufLoader loader(gdk_pixbuf_loader_new());
    if (!loader) return std::nullopt;
    Plan plan;
    plan.options = &options;
    GdkPixbuf* pixbuf = feed(loader.get(), bytes, plan);
    if (!pixbuf) return std::nullopt;
    if (!options.applyOrientation) return bitmapFromPixbuf(pixbuf);
    Pixbuf upright(gdk_pixbuf_apply_embedded_orientation(pixbuf));
    return bitmapFromPixbuf(upright ? upright.get() : pixbuf);
}

}  // namespace view
