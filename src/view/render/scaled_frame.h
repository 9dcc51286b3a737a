#pragma once
// A frame that is one plain scaled group around all it draws (a panel springing
// open from 94 %) changes only its scale from one frame to the next. Its content
// is kept drawn unscaled in a surface of its own, repainted only where it changed,
// and each frame composites that surface at the frame's scale, as the group would,
// so the spring costs a copy per frame instead of the whole window.
//
// Owned by one host and used on its thread; it keeps one surface at most.

#include <cairo.h>

#include "view/render/cairo_handles.h"
#include "view/render/display_list.h"

namespace view {

class ScaledFrame {
  public:
    // Draws the whole of `list` into `cr` (user space in points, on a frame's
    // surface at the device scale `scale`) when it is one plain scaled group; else
    // draws nothing, lets the kept content go and answers false.
    bool draw(cairo_t* cr, const DisplayList& list, double scale, Appearance appearance);
    // Whether a content surface is kept (tests).
    bool holdsContent() const { return static_cast<bool>(content_); }

  private:
    CairoSurface content_;
    DisplayList inner_;  // what content_ holds
    int x_ = 0, y_ = 0;  // its device pixel origin in the frame
    double scale_ = 0;
    Appearance appearance_ = Appearance::light;
};

}  // namespace view
