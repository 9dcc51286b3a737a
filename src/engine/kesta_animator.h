#pragma once
// Glides windows to their new frames. Each window's top-left corner follows a critically
// damped spring sampled on the frames of a display link; each sampled position goes to the
// window's connection as an intermediate write, and the track ends (settled, or after one
// second of gliding) with a final write of the exact target frame. Written frames are paced to what
// the slowest application accepts; a stall of the main thread pauses the glides rather than
// skipping them to their end. Moves that need no glide (animation off, or the corner
// does not move) are written at once. Every animation is measured; the last 40
// measurements are kept.
//
// One animator, owned by the snap engine; main thread only (the display link ticks on the
// main run loop in the common modes, the watchdog runs on the main queue). It touches a
// connection only through enqueueWrite and two of its counters.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/animation_pacing.h"
#include "engine/ax_app_connection.h"
#include "engine/frame_write.h"
#include "engine/spring_motion.h"
#include "engine/window_key.h"
#include "platform/dispatch.h"
#include "platform/display_link.h"
#include "platform/geometry.h"

namespace kesta {

class KestaAnimator : public std::enable_shared_from_this<KestaAnimator> {
  public:
    // A track ends at most this long after it began, settled or not.
    static constexpr double kTrackLimit = 1.0;
    // Arrival: within half a point (and below 15 points per second) on each axis.
    static constexpr double kSettleTolerance = 0.5;
    // A corner that moves no more than this is not glided.
    static constexpr double kMoveThreshold = 2.0;
    // All glides finish at once when the link has not ticked this long after it started.
    static constexpr double kWatchdogDelay = 0.25;
    // Slack of the pacing gate.
    static constexpr double kPacingSlack = 0.002;
    // A frame that comes more than this many paced intervals after the last one written
    // follows a stall of the main thread: the glides wait it out instead of losing it.
    static constexpr double kStallIntervals = 3;
    static constexpr int kLowestLinkRate = 30;
    static constexpr std::size_t kHistoryLimit = 40;

    static inline const std::string kAnimationOff = "animation off";
    static inline const std::string kSizeOnly = "size only";
    static inline const std::string kNoDisplayLink = "no display link";

    // The request for one window. Accessibility (top-left) coordinates.
    struct Move {
        WindowKey key;
        std::shared_ptr<AXAppConnection> connection;
        platform::Rect from;  // the window's frame now
        platform::Rect to;    // the frame to end at
        std::optional<FinalFit> fit;
    };

    // One running glide. What every frame reads comes first, side by side: a glide of many
    // windows touches each window's track on every frame, and each cache line it spans
    // costs that frame when the memory is not at hand.
    struct Track {
        WindowKey key;
        std::shared_ptr<AXAppConnection> connection;
        SpringMove move;
        platform::Point lastOrigin;                 // the last corner position sent
        std::optional<platform::Size> pendingSize;  // sent with the next frame
        double began = 0;                           // media time; kept on re-aiming
        double held = 0;  // seconds of main-thread stalls waited out since it began
        // The window's frame count in the running measurement, counted without a lookup.
        long* framesSent = nullptr;
        // Read when the glide is re-aimed or ends.
        platform::Rect target;
        std::optional<FinalFit> fit;
        platform::Size size;  // given to the window, or to be given by pendingSize
        platform::Rect from;  // when the track began (kept on re-aiming)
        // The target time of the frame written for it ahead of the link's first tick.
        double preparedFor = 0;
    };

    struct Measurement {
        struct Window {
            WindowKey key;
            double distance = 0;  // length of the corner's path
            long frames = 0;      // positions sent
            double duration = 0;  // from the track's start to its final write
            long retargets = 0;
            friend bool operator==(const Window&, const Window&) = default;
        };
        double started = 0;  // wall time
        bool instant = false;
        std::string reason;
        std::unordered_map<WindowKey, Window> windows;
        long ticks = 0;          // display-link frames received
        long framesWritten = 0;  // frames that passed the pacing gate
        long skippedByPacing = 0;
        long positionsSent = 0;
        long sizesSent = 0;
        std::vector<double> writeCosts;  // the largest batch cost at each written frame
        long dropped = 0;                // positions superseded before they were written
        double duration = 0;             // from the first frame to the end; 0 without frames
        double startRate = 0;
        double endRate = 0;
        bool cancelled = false;
        double cpuSeconds = 0;   // processor time of the whole process meanwhile
        double tickSeconds = 0;  // the main thread's processor time inside the ticks
        friend bool operator==(const Measurement&, const Measurement&) = default;
    };

    enum class Cancelled { no, yes };

    static std::shared_ptr<KestaAnimator> create();
    ~KestaAnimator();
    KestaAnimator(const KestaAnimator&) = delete;
    KestaAnimator& operator=(const KestaAnimator&) = delete;

    // Glides the window, re-aims its running track, or writes it at once. One call per
    // window.
    void animateMoves(const Move& move);
    // Ends every running track at once with its final write (a click during a move, a
    // gesture starting, no screen, no display-link frame).
    void finishAll(Cancelled cancelled);
    // Drops every running track without writing anything more: windows stay where the
    // last frame put them (the engine stopping or pausing).
    void cancelAll();
    // The running track's target frame, if the window still glides.
    std::optional<platform::Rect> targetOf(const WindowKey& key) const;
    bool isAnimating() const { return !tracks_.empty(); }

    // Set by the owner.
    CriticalSpring spring = CriticalSpring::standard;
    bool enabled = true;
    std::function<void(const WindowKey&, const platform::Rect&)> onFinal;
    std::function<void()> onIdle;

    const std::optional<Measurement>& current() const { return current_; }
    // Newest last.
    const std::deque<Measurement>& history() const { return history_; }
    const AnimationPacing& pacing() const { return pacing_; }
    // The link while tracks run.
    const std::shared_ptr<platform::DisplayLink>& displayLink() const { return link_; }

  private:
    KestaAnimator() = default;

    void writeAtOnce(const Move& move, const std::string& reason);
    void startDisplayLink();
    void stopDisplayLink();
    // Measures the tick's processor time around tick().
    void animationTick(platform::DisplayLink& link);
    void tick(platform::DisplayLink& link);
    // The link's first frame, written as soon as the glide has started rather than at the
    // tick: the tick for that frame then only counts itself and writes the tracks that
    // came since.
    void prepareFirstFrame();
    // Writes the frame of target time `t` made at `madeAt`, for the tracks not written for
    // it yet; false when none is left running.
    bool writeFrame(double t, double madeAt, bool prepared);
    // Takes the connections' latest batch costs into the pacing.
    void takeBatchCost();
    // After a stall, moves every track's clock on by the time lost beyond one interval, so
    // the frame of `t` continues each glide from the last frame written.
    void holdThroughStall(double t);
    void sendFinal(const Track& track);
    // A glide that settled by itself: its final write is paced like the frame made at
    // `madeAt`, so it never lands in the display frame of the window's last frame.
    void sendSettledFinal(const Track& track, double madeAt);
    void sendFinal(const Track& track, const PendingWrite& write);
    void endAnimation();
    void appendHistory(Measurement measurement);

    std::optional<Measurement> current_;
    std::deque<Measurement> history_;
    std::unordered_map<WindowKey, Track> tracks_;
    std::shared_ptr<platform::DisplayLink> link_;
    AnimationPacing pacing_{AnimationPacing::kDefaultRate};
    double lastFrame_ = 0;
    std::optional<double> firstTick_;
    // The target time of the frame prepareFirstFrame wrote, until its tick comes.
    std::optional<double> preparedFrame_;
    double cpuAtStart_ = 0;
    // Each connection's dropped count when its first track of this animation started.
    std::unordered_map<const AXAppConnection*, std::pair<std::shared_ptr<AXAppConnection>, long>>
        droppedBaseline_;
    std::shared_ptr<platform::WorkItem> watchdog_;
};

std::ostream& operator<<(std::ostream& os, const KestaAnimator::Measurement::Window& w);
std::ostream& operator<<(std::ostream& os, const KestaAnimator::Measurement& m);

}  // namespace kesta
