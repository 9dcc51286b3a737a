#pragma once
// What lets the renderer composite a faded group only where its content lies:
// the content cut into parts that draw on separate pixels, each part composited
// from a surface of its own no bigger than it. Between the parts (most of a
// page fading in) the group's surface would be clear, and compositing it would
// change nothing, so no pixel there is cleared or composited. Read from the
// display list alone; the renderer says how a rectangle lands on its pixels.

#include <functional>
#include <utility>
#include <vector>

#include "view/render/display_list.h"

namespace view {

// Part of a group's content: the ops it plays and the whole pixels they draw in.
struct GroupPart {
    Rect box;                                       // user space, on whole pixels of the target
    std::vector<std::pair<size_t, size_t>> ranges;  // [from, to) of balanced ops, in list order
    friend bool operator==(const GroupPart&, const GroupPart&) = default;
};

// The content of the group opened at `begin` (closed at `end`) cut into parts
// whose boxes share no pixel: every op drawing on a pixel is in the part whose
// box holds it. `extents` are the lists's group extents; `toPixels` grows a
// rectangle of user space to the whole pixels it touches, and `pixelArea` tells
// how many pixels a box holds, so that parts close enough to share one surface
// cheaply are joined. Nothing when some op's reach is not known (an operator
// that reaches past its shape, a clip left open) or the content has too many
// pieces to be worth cutting.
std::vector<GroupPart> disjointParts(const std::vector<DisplayOp>& ops, size_t begin, size_t end,
                                     const std::vector<Rect>& extents,
                                     const std::function<Rect(Rect)>& toPixels,
                                     const std::function<double(Rect)>& pixelArea);

}  // namespace view
