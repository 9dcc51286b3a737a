#pragma once
// Frames of drawing, for the caches of content that moves within a pixel from one
// frame to the next: each playing of a display list starts one, in the frames of
// the drawer it plays for. Any thread.

#include <atomic>
#include <cstdint>

namespace view {

// The frames of one drawer: each host draws in frames of its own, so content
// that stays put in one host is at rest there however often another host draws
// between its frames. A frame is the drawer's number in its high bits and its
// count below, so frames of two drawers never compare equal.
class DrawingFrames {
  public:
    DrawingFrames() : id_(nextId()) {}
    DrawingFrames(const DrawingFrames&) = delete;
    DrawingFrames& operator=(const DrawingFrames&) = delete;

    std::uint64_t current() const { return id_ | count_.load(std::memory_order_relaxed); }
    // Starts the next frame and returns it.
    std::uint64_t start() { return id_ | (count_.fetch_add(1, std::memory_order_relaxed) + 1); }

    static constexpr int kCountBits = 40;
    static std::uint64_t drawerOf(std::uint64_t frame) { return frame >> kCountBits; }

  private:
    static std::uint64_t nextId() {
        static std::atomic<std::uint64_t> last{0};
        return (last.fetch_add(1, std::memory_order_relaxed) + 1) << kCountBits;
    }
    std::uint64_t id_;
    std::atomic<std::uint64_t> count_{1};
};

// Whether what was kept in frame `kept` was drawn before frame `now`: in an
// earlier frame of the same drawer, or in any frame of another.
inline bool drawnBefore(std::uint64_t kept, std::uint64_t now) {
    return DrawingFrames::drawerOf(kept) != DrawingFrames::drawerOf(now) || kept < now;
}

// The frames of playings outside any drawer of their own (tools, tests).
inline DrawingFrames& processDrawingFrames() {
    static DrawingFrames frames;
    return frames;
}

// The drawer whose frames playings on this thread start; none: the process's.
inline thread_local DrawingFrames* drawingFramesHere = nullptr;
inline DrawingFrames& currentDrawingFrames() {
    return drawingFramesHere ? *drawingFramesHere : processDrawingFrames();
}

// While one lives on this thread, playings here draw in `frames`'s frames.
struct DrawingFor {
    explicit DrawingFor(DrawingFrames& frames) : saved_(drawingFramesHere) { drawingFramesHere = &frames; }
    ~DrawingFor() { drawingFramesHere = saved_; }
    DrawingFor(const DrawingFor&) = delete;
    DrawingFor& operator=(const DrawingFor&) = delete;

  private:
    DrawingFrames* saved_;
};

// Inside a OneDrawingFrame, playings on this thread start none of their own.
inline thread_local int drawingFrameHeld = 0;
// The frame held on this thread: what its playings ask for, whatever other
// threads start meanwhile.
inline thread_local std::uint64_t heldDrawingFrame = 0;

inline void startDrawingFrame() {
    if (drawingFrameHeld == 0) currentDrawingFrames().start();
}

// One frame for several playings: a repaint draws each damaged rectangle in its
// own pass, and a picture across two of them must be drawn alike in both.
struct OneDrawingFrame {
    OneDrawingFrame() {
        if (drawingFrameHeld == 0)
            heldDrawingFrame = currentDrawingFrames().start();
        ++drawingFrameHeld;
    }
    ~OneDrawingFrame() { --drawingFrameHeld; }
    OneDrawingFrame(const OneDrawingFrame&) = delete;
    OneDrawingFrame& operator=(const OneDrawingFrame&) = delete;
};
inline std::uint64_t drawingFrame() {
    return drawingFrameHeld > 0 ? heldDrawingFrame : currentDrawingFrames().current();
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
