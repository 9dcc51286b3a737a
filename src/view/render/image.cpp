#include "view/render/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/log.h"
#include "platform/outside_file.h"
#include "view/render/image_source.h"

namespace view {

namespace {

const platform::Logger& logger() {
    static const platform::Logger log("app.quennorbask.kesta", "view");
    return log;
}

using PixbufHandle = Handle<GdkPixbuf, detail::unrefGObject<GdkPixbuf>>;
using RsvgHandleOwner = Handle<RsvgHandle, detail::unrefGObject<RsvgHandle>>;

std::optional<BitmapRef> fromPixbuf(GdkPixbuf* pb) {
    int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    int n = gdk_pixbuf_get_n_channels(pb), rs = gdk_pixbuf_get_rowstride(pb);
    bool alpha = gdk_pixbuf_get_has_alpha(pb);
    if (w <= 0 || h <= 0 || gdk_pixbuf_get_bits_per_sample(pb) != 8 || n < 3) return std::nullopt;
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    const guchar* src = gdk_pixbuf_read_pixels(pb);
    unsigned char* dst = cairo_image_surface_get_data(s.get());
    int ds = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y) {
        const guchar* in = src + static_cast<ptrdiff_t>(y) * rs;
        auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * ds);
        for (int x = 0; x < w; ++x, in += n) {
            uint32_t a = alpha ? in[3] : 255;
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            out[x] = (a << 24) | (pm(in[0]) << 16) | (pm(in[1]) << 8) | pm(in[2]);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return std::make_shared<const Bitmap>(std::move(s));
}

bool hasPNGSignature(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    return in.gcount() == 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
}

std::optional<BitmapRef> renderSVG(RsvgHandle* handle, std::optional<Size> pixels) {
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) w = h = 64;
    if (pixels) w = pixels->width, h = pixels->height;
    int iw = std::max(1, static_cast<int>(std::ceil(w))),
        ih = std::max(1, static_cast<int>(std::ceil(h)));
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih));
    CairoContext cr(cairo_create(s.get()));
    RsvgRectangle viewport{0, 0, static_cast<double>(iw), static_cast<double>(ih)};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle, cr.get(), &viewport, &error)) {
        logger().error(std::string("svg render failed: ") + (error ? error->message : "unknown"));
        if (error) g_error_free(error);
        return std::nullopt;
    }
    cairo_surface_flush(s.get());
    return std::make_shared<const Bitmap>(std::move(s));
}

// A desktop entry is a few kilobytes; the largest read.
constexpr std::uint64_t kMaxDesktopEntryBytes = 1u << 20;

// One key of a desktop entry's [Desktop Entry] group. Entries are other programs'
// files: a FIFO or a huge file among them reads as no entry.
std::optional<std::string> desktopKey(const std::filesystem::path& file, std::string_view key) {
    auto text = platform::readOutsideFile(file, kMaxDesktopEntryBytes);
    if (!text) return std::nullopt;
    std::istringstream in(std::move(*text));
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=')
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> findIconFile(const std::string& icon, const IconRoots& roots) {
    std::error_code ec;
    if (icon.empty()) return std::nullopt;
    std::filesystem::path asPath(icon);
    if (asPath.is_absolute()) {
        if (std::filesystem::is_regular_file(asPath, ec)) return asPath;
        return std::nullopt;
    }
    // Names only: no folder parts may come from the entry.
    if (icon.find('/') != std::string::npos) return std::nullopt;
    static const char* sizes[] = {"512x512", "256x256", "128x128", "scalable",
                                  "96x96",   "64x64",   "48x48",   "32x32"};
    for (const auto& data : roots.dataFolders) {
        for (const char* size : sizes) {
            for (const char* ext : {".png", ".svg"}) {
                auto p = data / "icons" / "hicolor" / size / "apps" / (icon + ext);
                if (std::filesystem::is_regular_file(p, ec)) return p;
            }
        }
        for (const char* ext : {".png", ".svg"}) {
            auto p = data / "pixmaps" / (icon + ext);
            if (std::filesystem::is_regular_file(p, ec)) return p;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> findDesktopEntry(const std::string& bundleID,
                                                      const IconRoots& roots) {
    std::error_code ec;
    if (bundleID.empty() || bundleID.find('/') != std::string::npos) return std::nullopt;
    for (const auto& data : roots.dataFolders) {
        auto p = data / "applications" / (bundleID + ".desktop");
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    for (const auto& data : roots.dataFolders) {
        auto dir = data / "applications";
        if (!std::filesystem::is_directory(dir, ec)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            if (entry.path().extension() != ".desktop") continue;
            if (desktopKey(entry.path(), "StartupWMClass") == bundleID) return entry.path();
        }
    }
    return std::nullopt;
}

}  // namespace

Bitmap::Bitmap(CairoSurface surface, bool isTemplate)
    : surface_(std::move(surface)), template_(isTemplate) {
    if (surface_)
        size_ = {static_cast<double>(cairo_image_surface_get_width(surface_.get())),
                 static_cast<double>(cairo_image_surface_get_height(surface_.get()))};
}

std::shared_ptr<const Bitmap> Bitmap::asTemplate() const {
    return std::make_shared<const Bitmap>(retainSurface(surface_.get()), true);
}

std::optional<BitmapRef> loadBitmap(const std::filesystem::path& file) {
    if (file.extension() == ".svg") return loadSVG(file);
    if (hasPNGSignature(file)) {
        CairoSurface s(cairo_image_surface_create_from_png(file.c_str()));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
            logger().error("unreadable image " + file.string());
            return std::nullopt;
        }
        return std::make_shared<const Bitmap>(std::move(s));
    }
    GError* error = nullptr;
    PixbufHandle pb(gdk_pixbuf_new_from_file(file.c_str(), &error));
    if (!pb) {
        logger().error("unreadable image " + file.string() + ": " +
                       (error ? error->message : "unknown"));
        if (error) g_error_free(error);
        return std::nullopt;
    }
    PixbufHandle oriented(gdk_pixbuf_apply_embedded_orientation(pb.get()));
    return fromPixbuf(oriented ? oriented.get() : pb.get());
}

std::optional<BitmapRef> loadSVG(const std::filesystem::path& file, std::optional<Size> pixels) {
    GError* error = nullptr;
    RsvgHandleOwner h(rsvg_handle_new_from_file(file.c_str(), &error));
    if (!h) {
        logger().error("unreadable svg " + file.string() + ": " +
                       (error ? error->message : "unknown"));
        if (error) g_error_free(error);
        return std::nullopt;
    }
    return renderSVG(h.get(), pixels);
}

std::optional<BitmapRef> svgFromData(const std::string& data, std::optional<Size> pixels) {
    GError* error = nullptr;
    RsvgHandleOwner h(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()),
                                                data.size(), &error));
    if (!h) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    return renderSVG(h.get(), pixels);
}

IconRoots IconRoots::fromEnvironment() {
    IconRoots r;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        r.dataFolders.emplace_back(dataHome);
    else if (home && *home)
        r.dataFolders.push_back(std::filesystem::path(home) / ".local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ':'))
        if (!item.empty()) r.dataFolders.emplace_back(item);
    return r;
}

namespace {
std::mutex gIconMutex;
std::map<std::string, BitmapRef>& iconCache() {
    static std::map<std::string, BitmapRef> cache;
    return cache;
}
}  // namespace

BitmapRef genericApplicationIcon() {
    static const BitmapRef icon = [] {
        // A rounded tile with a window inside it, 128 pixels.
        const std::string svg =
            R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8e9bb0"/><stop offset="1" stop-color="#5d6b82"/></linearGradient></defs>
<rect x="8" y="8" width="112" height="112" rx="26" fill="url(#g)"/>
<rect x="30" y="36" width="68" height="54" rx="7" fill="#ffffff" fill-opacity="0.92"/>
<rect x="30" y="36" width="68" height="12" rx="6" fill="#dfe4ec"/>
<circle cx="39" cy="42" r="2.6" fill="#ff5f57"/><circle cx="47" cy="42" r="2.6" fill="#febc2e"/><circle cx="55" cy="42" r="2.6" fill="#28c840"/>
</svg>)svg";
        auto b = svgFromData(svg, Size{128, 128});
        if (b) return *b;
        return std::make_shared<const Bitmap>(
            CairoSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)));
    }();
    return icon;
}

namespace {

// Icons are other programs' files: the largest read, and the most pixels decoded.
constexpr std::uint64_t kMaxIconFileBytes = 16u << 20;
constexpr double kMaxIconPixels = 4096.0 * 4096.0;

// The width and height a PNG's header gives (its first chunk is always IHDR).
std::optional<Size> pngHeaderSize(std::string_view bytes) {
    if (bytes.size() < 24 || bytes.substr(0, 8) != "\x89PNG\r\n\x1a\n" ||
        bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    auto number = [&](std::size_t at) {
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < 4; ++i)
            n = (n << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<double>(n);
    };
    return Size{number(16), number(20)};
}

}  // namespace

std::optional<BitmapRef> loadOutsideIcon(const std::filesystem::path& file) {
    auto bytes = platform::readOutsideFile(file, kMaxIconFileBytes);
    if (!bytes) {
        logger().error("unreadable icon " + file.string() + ": " + bytes.error().describe());
        return std::nullopt;
    }
    if (file.extension() == ".svg") return svgFromData(*bytes, Size{256, 256});
    if (auto size = pngHeaderSize(*bytes)) {
        if (size->width * size->height > kMaxIconPixels) return std::nullopt;
        std::string_view rest = *bytes;
        CairoSurface s(cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* left = static_cast<std::string_view*>(closure);
                if (left->size() < length) return CAIRO_STATUS_READ_ERROR;
                std::memcpy(data, left->data(), length);
                left->remove_prefix(length);
                return CAIRO_STATUS_SUCCESS;
            },
            &rest));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        return std::make_shared<const Bitmap>(std::move(s));
    }
    return thumbnailFromData(*bytes, {.maxPixelSize = std::numeric_limits<int>::max(),
                                      .maxSourcePixels = kMaxIconPixels,
                                      .applyOrientation = true});
}

BitmapRef applicationIcon(const std::string& bundleID, const IconRoots& roots) {
    {
        std::lock_guard lock(gIconMutex);
        auto it = iconCache().find(bundleID);
        if (it != iconCache().end()) return it->second;
    }
    BitmapRef icon;
    if (auto entry = findDesktopEntry(bundleID, roots)) {
        if (auto name = desktopKey(*entry, "Icon")) {
            if (auto file = findIconFile(*name, roots)) {
                if (auto b = loadOutsideIcon(*file)) icon = *b;
            }
        }
    }
    if (!icon) icon = genericApplicationIcon();
    std::lock_guard lock(gIconMutex);
    return iconCache().emplace(bundleID, icon).first->second;
}

void resetApplicationIconCache() {
    std::lock_guard lock(gIconMutex);
    iconCache().clear();
}

}  // namespace view

namespace view {
// For the thumbnail maker (image_source.cpp), which decodes with its own loader.
std::optional<BitmapRef> bitmapFromPixbuf(GdkPixbuf* pixbuf) {
    return pixbuf ? fromPixbuf(pixbuf) : std::nullopt;
}
}  // namespace view
