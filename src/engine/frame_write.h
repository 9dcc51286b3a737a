#pragma once
// The records of frame writes to other applications' windows: a write waiting for the
// connection thread, how a window that stays larger than asked is kept on screen, the
// outcome of a final write, and the connection's counters.

#include <cstdint>
#include <optional>
#include <ostream>

#include "platform/geometry.h"

namespace kesta {

// How to keep a window inside the screen when it ends larger than asked.
struct FinalFit {
    platform::Rect bounds;  // bottom-left coordinates: the area the window must stay in
    double gap = 0;         // kept from the high edges of `bounds`
    double mainHeight = 0;  // the primary screen's height, for flipping coordinates

    friend bool operator==(const FinalFit&, const FinalFit&) = default;
};

// One window's write waiting for the drain. Accessibility (top-left) coordinates.
struct PendingWrite {
    std::optional<platform::Point> position;  // an intermediate position
    std::optional<platform::Size> size;       // an intermediate size
    // The frame a move ends at; when present this is a final write.
    std::optional<platform::Rect> final;
    // The frame before the move, to recognise a stale window element.
    std::optional<platform::Rect> before;
    std::optional<FinalFit> fit;
    bool animating = false;  // the animator's frame writes
    // For the animator's frame writes: when the frame's writes were made (media time) and
    // the time between written frames. While frames keep coming, the connection drains them
    // once per interval on its own, an eighth of an interval after each frame is made.
    double frameTime = 0;
    double frameInterval = 0;
    // A final write that ends a glide by itself: like a frame write it waits for the frame
    // timer and never lands in the display frame of the window's last frame, so the glide's
    // end is one more frame. Without it a final write (a glide cut short, a move without
    // animation) is drained at once.
    bool waitsForFrame = false;

    friend bool operator==(const PendingWrite&, const PendingWrite&) = default;
};

// The outcome of one final write. Accessibility (top-left) coordinates.
struct WriteReport {
    std::int32_t pid = 0;
    std::uint32_t windowID = 0;
    platform::Rect asked;                  // the final frame
    std::optional<platform::Rect> got;     // the frame read back
    std::optional<platform::Rect> fitted;  // the frame after the fit, when one was written
    std::int32_t error = 0;                // of the position write; 0 on success
    bool refetched = false;                // repeated on a freshly found element
    double duration = 0;                   // seconds spent on this window in the drain

    friend bool operator==(const WriteReport&, const WriteReport&) = default;
};

// Counters of one connection's reads and writes.
struct WriteStats {
    long positionWrites = 0;  // intermediate positions written
    long sizeWrites = 0;      // intermediate sizes written
    long finalWrites = 0;
    long fits = 0;
    long batches = 0;  // drains that wrote for a live application
    long dropped = 0;  // intermediate positions superseded before they were written
    double totalTime = 0;
    double maxBatch = 0;
    long refetches = 0;
    long reads = 0;
    double lastReadDuration = 0;
    long unanswered = 0;  // reads that found nothing or got no answer

    friend bool operator==(const WriteStats&, const WriteStats&) = default;
};

std::ostream& operator<<(std::ostream& os, const FinalFit& f);
std::ostream& operator<<(std::ostream& os, const PendingWrite& w);
std::ostream& operator<<(std::ostream& os, const WriteReport& r);
std::ostream& operator<<(std::ostream& os, const WriteStats& s);

}  // namespace kesta
