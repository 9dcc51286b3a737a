#pragma once
// Frames of drawing, for the caches of content that moves within a pixel from one
// frame to the next: each playing of a display list starts one. Any thread.

#include <atomic>
#include <cstdint>

namespace view {

inline std::atomic<std::uint64_t> drawingFrameCounter{1};

inline void startDrawingFrame() {
    drawingFrameCounter.fetch_add(1, std::memory_order_relaxed);
}
inline std::uint64_t drawingFrame() {
    return drawingFrameCounter.load(std::memory_order_relaxed);
}

}  // namespace view
