#pragma once
// How far the groups of a display list reach: shared by the renderer, which
// bounds each group's offscreen surface by it, and the damage of a frame, which
// spreads a change inside a group by it.

#include <vector>

#include "view/render/display_list.h"

namespace view {

// How far a group's blur and shadows spread its content, in points.
double groupReach(const op::BeginGroup& g);

// For each BeginGroup (by index), the area its content draws in, including what
// nested groups' effects spread into; null elsewhere.
std::vector<Rect> groupExtents(const std::vector<DisplayOp>& ops);

}  // namespace view
