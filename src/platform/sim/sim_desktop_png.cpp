#include "platform/sim/sim_desktop_png.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/file_manager.h"
#include "platform/sim/desktop_picture_file.h"

namespace platform::sim {
namespace {

struct Colour {
    double r, g, b;
};

// A soft colour per application, stable from run to run.
Colour colourFor(const std::string& name) {
    static constexpr Colour palette[] = {{0.55, 0.75, 0.95}, {0.95, 0.7, 0.45}, {0.6, 0.85, 0.6},
                                         {0.85, 0.6, 0.85}, {0.95, 0.85, 0.45}, {0.5, 0.8, 0.8},
                                         {0.95, 0.6, 0.6},  {0.75, 0.7, 0.95}};
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return palette[h % std::size(palette)];
}

void fill(cairo_t* cr, double x, double y, double w, double h, Colour c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void text(cairo_t* cr, double x, double y, double size, const std::string& s, Colour c) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// A screen's desktop picture (a file URL), filling the screen, centred; a picture that
// cannot be read leaves the plain colour.
void drawPicture(cairo_t* cr, const std::string& url, const Rect& screen, double scale) {
    const auto path = pathOfFileURL(url);
    if (!path) return;
    auto loaded = loadDesktopPicture(*path, screen.width() * scale, screen.height() * scale);
    if (!loaded) return;
    const PictureSurface& picture = *loaded;
    const double w = cairo_image_surface_get_width(picture.get());
    const double h = cairo_image_surface_get_height(picture.get());
    if (w <= 0 || h <= 0) return;
    const double f = std::max(screen.width() / w, screen.height() / h);
    cairo_save(cr);
    cairo_rectangle(cr, screen.minX(), screen.minY(), screen.width(), screen.height());
    cairo_clip(cr);
    cairo_translate(cr, screen.midX() - w * f / 2, screen.midY() - h * f / 2);
    cairo_scale(cr, f, f);
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// A file handle closed in one place.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void DesktopPicture::Release::operator()(cairo_surface_t* s) const {
    cairo_surface_destroy(s);
}

int DesktopPicture::width() const {
    return cairo_image_surface_get_width(surface_.get());
}

int DesktopPicture::height() const {
    return cairo_image_surface_get_height(surface_.get());
}

bool DesktopPicture::samePixels(const DesktopPicture& other) const {
    if (width() != other.width() || height() != other.height()) return false;
    const int stride = cairo_image_surface_get_stride(surface_.get());
    const int otherStride = cairo_image_surface_get_stride(other.surface_.get());
    const unsigned char* a = cairo_image_surface_get_data(surface_.get());
    const unsigned char* b = cairo_image_surface_get_data(other.surface_.get());
    const std::size_t row = std::size_t(width()) * 4;
    for (int y = 0; y < height(); ++y)
        if (std::memcmp(a + std::ptrdiff_t(y) * stride, b + std::ptrdiff_t(y) * otherStride, row) !=
            0)
            return false;
    return true;
}

// Through libpng rather than Cairo's own writer, for its compression level: the fastest
// level with the "up" filter alone (rows of flat panels and windows repeat) writes a 2×
// desktop in about a fifth of the time Cairo's default takes, at twice the size.
Status<std::string> DesktopPicture::writePNG(const std::filesystem::path& file) const {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) return Unexpected<std::string>{"cannot write " + file.string()};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Unexpected<std::string>{"cannot write " + file.string()};
    }
    const int h = height();
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    for (int y = 0; y < h; ++y) rows[std::size_t(y)] = data + std::ptrdiff_t(y) * stride;
    // libpng reports its failures by a long jump back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Unexpected<std::string>{"cannot write " + file.string()};
    }
    png_init_io(png, out.get());
    png_set_IHDR(png, info, png_uint_32(width()), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    // Cairo's RGB24 is a native-endian 32-bit word, 0x00RRGGBB.
    if constexpr (std::endian::native == std::endian::little) png_set_bgr(png);
    png_set_filler(
        png, 0, std::endian::native == std::endian::little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(out.get()) != 0)
        return Unexpected<std::string>{"cannot write " + file.string()};
    return {};
}

// The screens and the shown windows, back to front and lower levels first, each with the
// name its picture shows.
DesktopScene captureDesktopScene(const SimDesktop& desktop) {
    DesktopScene scene;
    scene.screens = desktop.simScreens();
    std::vector<WindowID> order = desktop.windowOrder();  // front first
    std::reverse(order.begin(), order.end());
    for (WindowID n : order) {
        std::optional<SimWindow> w = desktop.window(n);
        if (!w || !w->onScreen || w->minimized) continue;
        const std::optional<SimApp> app = desktop.app(w->pid);
        std::string name = w->ownerName.value_or(app && app->localizedName ? *app->localizedName
                                                                           : std::string("?"));
        scene.windows.push_back({n, std::move(*w), std::move(name)});
    }
    std::stable_sort(scene.windows.begin(), scene.windows.end(),
                     [](const auto& a, const auto& b) { return a.window.layer < b.window.layer; });
    return scene;
}

// `painter`: the desktop whose own painter draws the windows it paints (this program's).
Expected<DesktopPicture, std::string> DesktopPicture::draw(const DesktopScene& scene,
                                                           const SimDesktop* painter, double scale) {
    const std::vector<SimScreen>& screens = scene.screens;
    if (screens.empty()) return Unexpected<std::string>{"the desktop has no screen"};
    // Screens use bottom-left coordinates from the first screen; windows top-left ones.
    const double mainHeight = screens.front().frame.maxY();
    const auto top = [&](const Rect& r) { return mainHeight - r.maxY(); };
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    for (const SimScreen& s : screens) {
        minX = std::min(minX, s.frame.minX());
        maxX = std::max(maxX, s.frame.maxX());
        minY = std::min(minY, top(s.frame));
        maxY = std::max(maxY, top(s.frame) + s.frame.height());
    }
    const double margin = 20;
    const int width = int((maxX - minX) * scale + 2 * margin);
    const int height = int((maxY - minY) * scale + 2 * margin);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return Unexpected<std::string>{"the desktop is too large to draw"};
    DesktopPicture picture;
    picture.surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_surface_t* surface = picture.surface_.get();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return Unexpected<std::string>{"cannot draw the desktop"};
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface),
                                                               cairo_destroy);
    cairo_t* cr = context.get();
    fill(cr, 0, 0, width, height, {0.16, 0.17, 0.2});
    cairo_translate(cr, margin, margin);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -minX, -minY);

    for (const SimScreen& s : screens) {
        const Rect& f = s.frame;
        const Rect v = s.visibleFrame.isEmpty() ? f : s.visibleFrame;
        fill(cr, f.minX(), top(f), f.width(), f.height(), {0.27, 0.36, 0.5});
        if (s.desktopPictureURL)
            drawPicture(cr, *s.desktopPictureURL, {f.minX(), top(f), f.width(), f.height()}, scale);
        const double menu = f.maxY() - v.maxY();
        if (menu > 0) {
            fill(cr, f.minX(), top(f), f.width(), menu, {0.93, 0.93, 0.95});
            text(cr, f.minX() + 12, top(f) + menu * 0.75, menu * 0.6, s.name, {0.15, 0.15, 0.18});
        }
        const double dock = v.minY() - f.minY();
        if (dock > 0) fill(cr, f.minX() + f.width() * 0.25, top(f) + f.height() - dock, f.width() * 0.5, dock,
                           {0.55, 0.6, 0.68});
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        cairo_set_line_width(cr, 3 / scale);
        cairo_rectangle(cr, f.minX(), top(f), f.width(), f.height());
        cairo_stroke(cr);
    }

    // Back to front, lower levels first; this program's windows draw themselves
    // through the desktop's window painter, other applications' normal windows
    // are drawn here as a title bar and a body with the app's name.
    const double bar = 28;
    for (const auto& [n, window, name] : scene.windows) {
        bool drawn = false;
        if (painter) {
            cairo_save(cr);
            drawn = painter->paintWindow(cr, n);
            cairo_restore(cr);
        }
        if (drawn || window.layer != 0) continue;
        const SimWindow* w = &window;
        const Rect& b = w->bounds;
        fill(cr, b.minX(), b.minY(), b.width(), b.height(), colourFor(name));
        fill(cr, b.minX(), b.minY(), b.width(), std::min(bar, b.height()), {0.85, 0.85, 0.87});
        for (int i = 0; i < 3; ++i) {
            const Colour dots[] = {{0.93, 0.37, 0.34}, {0.96, 0.75, 0.3}, {0.38, 0.78, 0.35}};
            cairo_set_source_rgb(cr, dots[i].r, dots[i].g, dots[i].b);
            cairo_arc(cr, b.minX() + 16 + i * 20, b.minY() + bar / 2, 6, 0, 6.2832);
            cairo_fill(cr);
        }
        cairo_save(cr);
        cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
        cairo_clip(cr);
        text(cr, b.minX() + 80, b.minY() + bar * 0.7, 16, w->title.value_or(""), {0.2, 0.2, 0.22});
        text(cr, b.minX() + 20, b.minY() + bar + 60, 48, name, {0.12, 0.12, 0.14});
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        cairo_set_line_width(cr, 2 / scale);
        cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
        cairo_stroke(cr);
    }
    context.reset();
    cairo_surface_flush(surface);
    return picture;
}

Expected<DesktopPicture, std::string> drawDesktop(const SimDesktop& desktop, double scale) {
    return DesktopPicture::draw(captureDesktopScene(desktop), &desktop, scale);
}

Expected<DesktopPicture, std::string> drawDesktop(const DesktopScene& scene, double scale) {
    return DesktopPicture::draw(scene, nullptr, scale);
}

Status<std::string> writeDesktopPNG(const SimDesktop& desktop, const std::filesystem::path& file,
                                    double scale) {
    auto picture = drawDesktop(desktop, scale);
    if (!picture) return Unexpected<std::string>{picture.error()};
    return picture->writePNG(file);
}

void releaseDesktopPictureCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace platform::sim
