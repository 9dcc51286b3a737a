#pragma once
// A text laid out by Pango, as the renderer draws it: its size, first baseline
// and the layout itself. The text layer makes them; drawing and measuring are
// safe from several threads at once (bands of one frame).

#include <pango/pango.h>

#include <memory>

#include "view/render/cairo_handles.h"
#include "view/render/path.h"

namespace view {

// One text laid out for a width: its size, first baseline and the Pango layout
// that draws it.
struct TextLayout {
    Size size;
    double firstBaseline = 0;
    double scale = 1;        // below 1 when the minimum scale factor shrank the text
    bool truncated = false;  // an ellipsis replaced part of the text
    int lineCount = 0;
    std::shared_ptr<PangoLayoutHandle> layout;

    // Draws at `origin` (top left) in the current source colour.
    void draw(cairo_t* cr, Point origin) const;
    // The ink and logical extents (Pango units); false without a layout. Any
    // thread: Pango works them out into the layout, so under its drawing lock.
    bool extents(PangoRectangle* ink, PangoRectangle* logical) const;
};

}  // namespace view
