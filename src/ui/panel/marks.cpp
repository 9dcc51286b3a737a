#include "ui/panel/marks.h"

#include <cmath>

#include "kit/house/palette.h"
#include "ui/controls/colour_tile.h"

namespace ui {

using namespace view;

bool bundleHasAppIcon(const platform::Bundle& bundle) {
    auto resources = bundle.resourcesPath();
    if (!resources) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(*resources / "AppIcon.icns", ec) ||
           std::filesystem::is_regular_file(*resources / "Assets.car", ec);
}

bool kestaMarkTileHasAppIcon() {
    static const bool has = bundleHasAppIcon(platform::Bundle::main());
    return has;
}

namespace {
BitmapRef ownIcon() {
    static const BitmapRef icon = [] {
        if (auto resources = platform::Bundle::main().resourcesPath())
            for (const char* name : {"AppIcon.icns", "AppIcon.png"})
                if (auto b = loadBitmap(*resources / name)) return *b;
        return genericApplicationIcon();
    }();
    return icon;
}
}  // namespace

View KestaMarkTile(double size) { return KestaMarkTile(size, kestaMarkTileHasAppIcon()); }

View KestaMarkTile(double size, bool withAppIcon) {
    if (!withAppIcon)
        return ColourTile("rectangle.split.2x2", house::House::accent(), size, true);
    return Image(ownIcon(), {.resizable = true, .highQuality = true})
        .frame(1.18 * size, 1.18 * size)
        .frame(size, size)
        .accessibilityHidden(true);
}

namespace {
// A rounded rectangle with circular corners of radius r, as the path of a glyph.
void addRoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}
}  // namespace

void drawKestaGlyph(cairo_t* cr) {
    cairo_new_path(cr);
    addRoundedRect(cr, 6.4, 10, 8.9, 12, 2.3);
    addRoundedRect(cr, 16.7, 10, 8.9, 5.35, 1.75);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    orrinvel::OrrinvelMark::setInk(cr);
    addRoundedRect(cr, 16.7, 16.65, 8.9, 5.35, 1.75);
    cairo_fill(cr);
}

orrinvel::OrrinvelGlyph kestaGlyph() { return {"Orrinvel Kesta", kestaGlyphBounds, drawKestaGlyph}; }


}  // namespace ui
