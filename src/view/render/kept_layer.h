#pragma once
// Kept layers: a group marked as a layer (a page at rest while its window glides
// around it) is drawn once into a surface of its own, and while the same content
// comes again, moved by whole device pixels, that surface is composited where it
// lands instead of drawing the page again. An entry stands for the exact ops of
// the content (compared op by op, as damage compares them, once moved back), the
// device pixel its surface starts on, the scale, the place within a pixel and the
// appearance. Content seen once is only noted; it is drawn whole and kept when it
// comes again in a later frame, so content that changes every frame costs no
// surface. The last few entries stay, within a bound on their pixels. Any thread
// (one lock guards the store; kept surfaces are never drawn into again).

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/display_list.h"

namespace view {

// Where a layer's content lies on the device pixels of its target.
struct LayerPlacement {
    double originX = 0, originY = 0;  // the group's bounds' origin, in device pixels
    double scale = 1;
    Appearance appearance = Appearance::light;
};

// What the store holds for the content in `ops[begin, end)` so placed.
struct LayerLookup {
    CairoSurface surface;  // the kept pixels, device scale 1 and offset 0; or none
    double x = 0, y = 0;   // the device pixel of the target its first pixel lands on now
    // None kept, but the same content was noted in an earlier frame and no other
    // drawing of this frame is drawing it: the caller draws it whole and keeps it.
    bool draw = false;
};

LayerLookup findKeptLayer(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
                          const LayerPlacement& placement);

// Keeps `surface` (the content drawn whole, its first pixel on device pixel (x, y)
// of the target) for the content a lookup asked to draw.
void keepLayer(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
               const LayerPlacement& placement, CairoSurface surface, double x, double y);

// Layers composited from kept pixels so far (tests and benchmarks).
std::uint64_t keptLayersDrawn();
void countKeptLayerDrawn();

void clearKeptLayers();

}  // namespace view
