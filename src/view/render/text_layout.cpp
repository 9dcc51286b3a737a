#include "view/render/text_layout.h"

#include <pango/pangocairo.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace view {

namespace {

// A laid-out text may be drawn by several threads at once (bands of one frame),
// and Pango keeps what it works out of a layout's lines in the layout: one
// drawing or measuring of a layout at a time.
std::mutex& drawingLockOf(const PangoLayout* layout) {
    static std::array<std::mutex, 64> locks;
    return locks[(reinterpret_cast<std::uintptr_t>(layout) >> 4) % locks.size()];
}

}  // namespace

void TextLayout::draw(cairo_t* cr, Point origin) const {
    if (!layout || !*layout) return;
    std::lock_guard<std::mutex> hold(drawingLockOf(layout->get()));
    cairo_save(cr);
    // Pango lays out from the left edge of its width box; a text narrower than the
    // box (alignment) is shifted by the box's own offset.
    PangoRectangle logical;
    pango_layout_get_extents(layout->get(), nullptr, &logical);
    cairo_move_to(cr, origin.x - static_cast<double>(logical.x) / PANGO_SCALE, origin.y);
    pango_cairo_show_layout(cr, layout->get());
    cairo_restore(cr);
}

bool TextLayout::extents(PangoRectangle* ink, PangoRectangle* logical) const {
    if (!layout || !*layout) return false;
    std::lock_guard<std::mutex> hold(drawingLockOf(layout->get()));
    pango_layout_get_extents(layout->get(), ink, logical);
    return true;
}

}  // namespace view
