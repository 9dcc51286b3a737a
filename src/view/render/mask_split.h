#pragma once
// What lets the renderer draw a group only in parts: where a group's mask or
// content is cut out, the group leaves its target alone, and it is drawn only
// around there. Also where a mask is certainly opaque (its composite there is
// its content itself). Read from the display list alone.

#include <optional>
#include <vector>

#include "view/render/display_list.h"

namespace view {

// The EndGroup that closes the group opened at `begin`; the end of the list
// when none does.
size_t matchingEnd(const std::vector<DisplayOp>& ops, size_t begin);

// Where the mask between `maskBegin` and `end` is certainly opaque: the largest
// rectangle inside one of its plain opaque fills (user space). Nothing when some
// part of the mask could take alpha away (an operator other than over) or no
// fill is plain and opaque.
std::optional<Rect> opaqueMaskRect(const std::vector<DisplayOp>& ops, size_t maskBegin, size_t end,
                                   Appearance appearance);

// Whether the content in [from, to) gives the same pixels drawn straight onto a
// target as drawn into a group of its own and composited over it: every op at
// its top level draws with the over operator (nested groups composite so).
bool composesOver(const std::vector<DisplayOp>& ops, size_t from, size_t to);

// Whether every pixel the content in [from, to) draws depends only on the
// content, not on what a clip cuts away elsewhere: no nested group spreads or
// moves what it draws (blur, shadows, scale). A shadow blurred from content a
// clip cuts spreads the cut edge.
bool clipIndependent(const std::vector<DisplayOp>& ops, size_t from, size_t to);

// The largest rectangle of `within` (user space) found where the group opened
// at `begin` certainly leaves its target as it was (its content or its mask cut
// out there, or nothing drawn); null where none is known. Null for a group whose
// shadows, blur or scale could carry content there from elsewhere.
Rect clearArea(const std::vector<DisplayOp>& ops, size_t begin, Appearance appearance, Rect within);

// A group drawn from the shape of its one plain fill: shadows only, the fill
// composited over, no mask or colour effect.
bool castsShapeShadows(const op::BeginGroup& g, const DisplayOp& content);

}  // namespace view
