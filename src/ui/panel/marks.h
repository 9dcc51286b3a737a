#pragma once
// The app's own marks: the mark tile (the application icon, or a drawn tile when
// the build carries none), the three-tile glyph of the menu-bar status item, and
// the image maker that turns a glyph into a template image. Main thread.

#include <cairo.h>

#include <functional>
#include <string>

#include "platform/bundle.h"
#include "view/view.h"

namespace ui {

// The app's mark as a size × size tile: its icon 1.18 × size (the icon's margin
// falls outside the frame), or the accent tile with "rectangle.split.2x2".
view::View KestaMarkTile(double size);
// The tile in the form asked for (the running program's icon, or the drawn tile).
view::View KestaMarkTile(double size, bool withAppIcon);
// Whether a bundle carries an application icon: "AppIcon.icns" or "Assets.car" in
// its resources.
bool bundleHasAppIcon(const platform::Bundle& bundle);
// The same for the running program, worked out once.
bool kestaMarkTileHasAppIcon();

// The status item's glyph: a tall block on the left and two short blocks on the
// right, the lower at 60 % ink, in glyph units (bounds x 6.4, y 10, 19.2 × 12, y
// down). Expects the fill set to opaque black.
void drawKestaGlyph(cairo_t* cr);
inline constexpr view::Rect kestaGlyphBounds{6.4, 10, 19.2, 12};

namespace OrrinvelMark {
struct Glyph {
    std::string accessibilityDescription;
    view::Rect bounds;  // in drawing units
    std::function<void(cairo_t*)> draw;
};
// A template image `size` points tall and ceil(bounds width × s) + 2 wide, with
// s = min(9.5, 0.52 × size) / 14.3, the glyph's bounds scaled by s and centred, y
// down, fill and stroke opaque black and round caps before the glyph draws; made
// at `scale` pixels per point.
view::BitmapRef image(double size, const Glyph& glyph, double scale = 2);
// The soft ink: fill and stroke black at 60 %.
void setInk(cairo_t* cr);
}  // namespace OrrinvelMark

// The app's glyph for the status item.
OrrinvelMark::Glyph kestaGlyph();

}  // namespace ui
