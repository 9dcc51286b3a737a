#pragma once
// Frames of drawing, for the caches of content that moves within a pixel from one
// frame to the next: each playing of a display list starts one. Any thread.

#include <atomic>
#include <cstdint>

namespace view {

inline std::atomic<std::uint64_t> drawingFrameCounter{1};

// Inside a OneDrawingFrame, playings on this thread start none of their own.
inline thread_local int drawingFrameHeld = 0;

inline void startDrawingFrame() {
    if (drawingFrameHeld == 0) drawingFrameCounter.fetch_add(1, std::memory_order_relaxed);
}

// One frame for several playings: a repaint draws each damaged rectangle in its
// own pass, and a picture across two of them must be drawn alike in both.
struct OneDrawingFrame {
    OneDrawingFrame() {
        startDrawingFrame();
        ++drawingFrameHeld;
    }
    ~OneDrawingFrame() { --drawingFrameHeld; }
    OneDrawingFrame(const OneDrawingFrame&) = delete;
    OneDrawingFrame& operator=(const OneDrawingFrame&) = delete;
};
inline std::uint64_t drawingFrame() {
    return drawingFrameCounter.load(std::memory_order_relaxed);
}

// Drawings on this thread where a kept neighbour stood in for the exact one. A
// frame with any is drawn once more when its content has come to rest (the
// host does), so that what stays on screen is exact.
inline thread_local std::uint64_t standInsDrawn = 0;
inline void noteStandIn() { ++standInsDrawn; }

}  // namespace view
