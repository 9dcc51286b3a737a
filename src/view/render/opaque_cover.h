#pragma once
// What of a group's content cannot change its coverage: drawn over pixels the
// content has already made opaque, with the over operator, an op leaves their
// alpha at one whatever it draws. A card whose switch animates inside it casts
// the same shadow frame after frame, so the masks kept for its coverage (a card
// sliding in) know it for the same content. Read from the display list alone;
// any thread.

#include <cstddef>
#include <vector>

#include "view/render/display_list.h"

namespace view {

// For each op of the group content [from, to) (balanced; the ops between a
// group's BeginGroup and its EndGroup or MaskBegin), whether it is left out:
// drawn, with all its effects reach, within pixels the ops before it certainly
// made opaque (inside an opaque plain fill and every clip around it, nested
// groups' too). `unclipped` (user space) is where the clips outside the content
// let everything through; null: nowhere, and nothing is left out. `pixel` is the
// size of a device pixel in user space: what is left out keeps two of them clear
// of every edge, so that it holds wherever the content lies on the pixel grid.
std::vector<bool> hiddenUnderOpaque(const std::vector<DisplayOp>& ops, std::size_t from,
                                    std::size_t to, Appearance appearance, Rect unclipped,
                                    double pixel);

}  // namespace view
