#pragma once
// The app's own marks: the mark tile (the application icon, or a drawn tile when
// the build carries none), and the three-block glyph of the menu-bar status item.
// Main thread.

#include <cairo.h>

#include <functional>
#include <string>

#include "kit/services/brand_images.h"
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
// right, the lower in the mark's soft ink, in glyph units (bounds x 6.4, y 10,
// 19.2 × 12, y down). Expects the fill set to opaque black.
void drawKestaGlyph(cairo_t* cr);
inline constexpr view::Rect kestaGlyphBounds{6.4, 10, 19.2, 12};

// The app's glyph for the status item, for the kit's mark images
// (orrinvel::OrrinvelMark::image).
orrinvel::OrrinvelGlyph kestaGlyph();

}  // namespace ui
