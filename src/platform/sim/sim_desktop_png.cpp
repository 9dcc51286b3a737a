#include "platform/sim/sim_desktop_png.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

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

// The screens and the shown windows, back to front and lower levels first, each with the
// name its picture shows.
DesktopScene sceneOf(const SimDesktop& desktop) {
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
Status<std::string> draw(const DesktopScene& scene, const SimDesktop* painter,
                         const std::filesystem::path& file, double scale) {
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
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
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
    cairo_surface_flush(surface.get());
    if (cairo_surface_write_to_png(surface.get(), file.c_str()) != CAIRO_STATUS_SUCCESS)
        return Unexpected<std::string>{"cannot write " + file.string()};
    return {};
}

}  // namespace

DesktopScene captureDesktopScene(const SimDesktop& desktop) {
    return sceneOf(desktop);
}

Status<std::string> writeDesktopPNG(const DesktopScene& scene, const std::filesystem::path& file,
                                    double scale) {
    return draw(scene, nullptr, file, scale);
}

Status<std::string> writeDesktopPNG(const SimDesktop& desktop, const std::filesystem::path& file,
                                    double scale) {
    return draw(sceneOf(desktop), &desktop, file, scale);
}

void releaseDesktopPictureCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace platform::sim
