#pragma once
// Kept content of faded groups: a page fading out at rest draws the same content
// frame after frame, only at another opacity, so the surface its content was
// drawn into once is composited again. An entry stands for the exact ops of the
// content (compared op by op, as damage compares them), where they land on the
// target's pixels and the appearance; content that changes from frame to frame
// (a page sliding in) is only noted, never kept, so it costs no surface. The
// last few entries stay, within a bound on their pixels. Any thread (one lock
// guards the store; kept surfaces are never drawn into again).

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/render/cairo_handles.h"
#include "view/render/display_list.h"

namespace view {

// Where a group's content lands: the context's matrix, the device offset, scale
// and size in pixels of its target, and the appearance it is drawn in.
struct FadedPlacement {
    cairo_matrix_t matrix{};
    double offsetX = 0, offsetY = 0;
    double scaleX = 1, scaleY = 1;
    int width = 0, height = 0;
    Appearance appearance = Appearance::light;
    // The clips it is drawn under, but boxes of whole pixels, as a hash (0: none).
    std::uint64_t clips = 0;
    friend bool operator==(const FadedPlacement& a, const FadedPlacement& b);
};

// What the store knows of the content in `ops[begin, end)` so placed.
struct FadedLookup {
    CairoPattern content;     // the kept content, placed as it was popped from its group; or null
    bool seenBefore = false;  // the same content was asked for in an earlier frame, and not kept
    // With content: the whole device pixels (user space) outside which it is clear,
    // where compositing it leaves the target as it is; null when it is clear all over.
    Rect ink;
};

// Looks the content up; a miss is noted, so that the same content asked for
// again is known to be at rest.
FadedLookup findFadedContent(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
                             const FadedPlacement& placement);

// Keeps the surface of `content` (the popped group of exactly that content,
// `pixels` in size, never drawn into again) and its placement.
void keepFadedContent(const std::vector<DisplayOp>& ops, std::size_t begin, std::size_t end,
                      const FadedPlacement& placement, CairoPattern content, double pixels);

// Empties the store (tests).
void clearFadedContent();

// Lookups answered with kept content so far (tests).
std::uint64_t fadedContentComposited();

}  // namespace view
