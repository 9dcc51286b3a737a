#pragma once
// Display links: a callback once per frame of a screen's display, for animations that must
// keep step with what the screen shows.
//
// A screen makes a link for a handler; the link ticks once it is added to a run loop, on
// that loop's thread and in the mode it was added in, until it is invalidated (or its last
// owner lets it go). Each tick carries the media time of the frame just shown
// (`timestamp`) and of the frame being prepared (`targetTimestamp`), one frame later. The
// preferred frame-rate range is a wish; the link may tick faster, and animations pace
// themselves by the timestamps.
//
// One thread: make, add, invalidate and the setters are called on the thread of the loop
// the link runs on (the main thread in this program). Ticks come at the screen's maximum
// frame rate, on frame boundaries of the media clock (virtual in tests); the installed
// desktop (platform/desktop.h) may have screens whose links never tick.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/run_loop.h"
#include "platform/screens.h"

namespace platform {

struct FrameRateRange {
    float minimum = 0;
    float maximum = 0;
    float preferred = 0;
    friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
  public:
    using Handler = std::function<void(DisplayLink&)>;

    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Media time of the latest frame shown, of the frame being prepared, and the seconds
    // between frames. Before the first tick both times are 0.
    double timestamp() const { return timestamp_; }
    double targetTimestamp() const { return targetTimestamp_; }
    double duration() const { return duration_; }
    // Media time of the frame the next tick will prepare, known from the add on; none
    // while the link does not tick. An animation can write that frame ahead of the tick.
    std::optional<double> nextTargetTimestamp() const;

    FrameRateRange preferredFrameRateRange() const { return preferred_; }
    void setPreferredFrameRateRange(FrameRateRange range) { preferred_ = range; }

    // Starts the ticks on `loop`; a second add, or an add after invalidate, does nothing.
    void add(RunLoop& loop, RunLoopMode mode = RunLoopMode::commonModes);
    // Ends the ticks for good; no tick runs after it returns.
    void invalidate();
    bool isValid() const { return valid_; }

    // How many links of this process tick now: added and not yet invalidated or let go.
    // Nothing animates on a display link while it is 0 (the scenario player waits for it).
    static int ticking();

  private:
    friend std::shared_ptr<DisplayLink> displayLink(const Screen& screen, Handler handler);
    DisplayLink(const Screen& screen, Handler handler);
    void tick(Timer& timer);

    Handler handler_;
    std::optional<std::int64_t> displayID_;
    double duration_ = 0;
    double timestamp_ = 0;
    double targetTimestamp_ = 0;
    FrameRateRange preferred_;
    bool valid_ = true;
    bool added_ = false;
    std::shared_ptr<Timer> timer_;
};

// A link for the screen's display that calls `handler` on each frame.
std::shared_ptr<DisplayLink> displayLink(const Screen& screen, DisplayLink::Handler handler);

std::ostream& operator<<(std::ostream& os, const FrameRateRange& r);

}  // namespace platform
