#pragma once
// Frames of drawing, for the caches of content that moves within a pixel from one
// frame to the next: each playing of a display list starts one. Any thread.

#include <atomic>
#include <cstdint>

namespace view {

inline std::atomic<std::uint64_t> drawingFrameCounter{1};

// Inside a OneDrawingFrame, playings on this thread start none of their own.
inline thread_local int drawingFrameHeld = 0;
// The frame held on this thread: what its playings ask for, whatever other
// threads start meanwhile.
inline thread_local std::uint64_t heldDrawingFrame = 0;

inline void startDrawingFrame() {
    if (drawingFrameHeld == 0) drawingFrameCounter.fetch_add(1, std::memory_order_relaxed);
}

// One frame for several playings: a repaint draws each damaged rectangle in its
// own pass, and a picture across two of them must be drawn alike in both.
struct OneDrawingFrame {
    OneDrawingFrame() {
        if (drawingFrameHeld == 0)
            heldDrawingFrame = drawingFrameCounter.fetch_add(1, std::memory_order_relaxed) + 1;
        ++drawingFrameHeld;
    }
    ~OneDrawingFrame() { --drawingFrameHeld; }
    OneDrawingFrame(const OneDrawingFrame&) = delete;
    OneDrawingFrame& operator=(const OneDrawingFrame&) = delete;
};
inline std::uint64_t drawingFrame() {
    return drawingFrameHeld > 0 ? heldDrawingFrame : drawingFrameCounter.load(std::memory_order_relaxed);
}

// On a thread drawing part of another thread's frame: the same frame, so that
// both decide alike which kept neighbours stand in.
struct JoinedDrawingFrame {
    explicit JoinedDrawingFrame(std::uint64_t frame) : saved_(heldDrawingFrame) {
        heldDrawingFrame = frame;
        ++drawingFrameHeld;
    }
    ~JoinedDrawingFrame() {
        --drawingFrameHeld;
        heldDrawingFrame = saved_;
    }
    JoinedDrawingFrame(const JoinedDrawingFrame&) = delete;
    JoinedDrawingFrame& operator=(const JoinedDrawingFrame&) = delete;

  private:
    std::uint64_t saved_;
};

// While one lives on this thread, what it draws gets its own: no kept neighbour
// stands in. The last frame of a motion is drawn so, so that what stays on
// screen is exact however its bands were cut.
inline thread_local int exactDrawingHeld = 0;
struct ExactDrawing {
    ExactDrawing() { ++exactDrawingHeld; }
    ~ExactDrawing() { --exactDrawingHeld; }
    ExactDrawing(const ExactDrawing&) = delete;
    ExactDrawing& operator=(const ExactDrawing&) = delete;
};

// Drawings on this thread where a kept neighbour stood in for the exact one. A
// frame with any is drawn once more when its content has come to rest (the
// host does), so that what stays on screen is exact.
inline thread_local std::uint64_t standInsDrawn = 0;
inline void noteStandIn() { ++standInsDrawn; }

}  // namespace view
