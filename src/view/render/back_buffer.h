#pragma once
// The memory a host draws its frames into, kept across frames of changing size:
// a window gliding to another size would otherwise fault in megabytes of fresh
// pages every frame. A frame is an ARGB32 surface made over one of a few kept
// blocks, each with room for the largest size it recently held. A block under a
// surface someone still holds is not handed out again until that surface is let
// go, so a frame the caller keeps is never drawn into; the memory outlives the
// pool for as long as any surface over it does.
//
// Owned by one host and used on its thread; the surfaces it gives may be let go
// on any thread.

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "view/render/cairo_handles.h"

namespace view {

class BackBuffers {
  public:
    // Blocks kept at most: the frame being drawn and one the caller holds.
    static constexpr std::size_t kMostBlocks = 2;

    // A `width` × `height` ARGB32 surface whose pixels are whatever its memory last
    // held (the caller clears or covers them), over a kept block none of whose
    // surfaces is held; a surface of its own when every block is held. Null when
    // no memory can be had.
    CairoSurface surface(int width, int height);

    // Bytes kept in blocks (tests).
    std::size_t keptBytes() const;
    std::size_t blockCount() const { return blocks_.size(); }

  private:
    struct Block {
        std::unique_ptr<unsigned char[]> data;
        std::size_t capacity = 0;
    };
    std::vector<std::shared_ptr<Block>> blocks_;
};

}  // namespace view
