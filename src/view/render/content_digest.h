#pragma once
// A digest of what a run of display operations draws, wherever it lies: every
// position is taken relative to an origin, so content that only moved has the
// same digest. It covers what decides coverage (shapes, alphas, texts, images,
// clips, nested groups), for caches keyed by a group's coverage; a text counts by
// what it shows, not by its place. Any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/render/display_list.h"

namespace view {

// Of `ops[begin, end)` in `appearance`, positions relative to `origin` (user space)
// and measured in 1/256 of a device pixel at `scale`. For a group's content (from
// its BeginGroup) whose outside clips let everything through within `unclipped`
// (user space), what cannot change its coverage is left out (opaque_cover.h).
std::uint64_t contentDigest(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end, Point origin,
                            double scale, Appearance appearance, Rect unclipped = Rect::null());

}  // namespace view
