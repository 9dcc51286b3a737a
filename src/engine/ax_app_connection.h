#pragma once
// The one way to talk to another application through Accessibility: one connection per
// application, each with its own thread and run loop, so that a slow or hung application
// stalls only its own thread (never for longer than the messaging timeout per call).
//
// Threads: create, startConnectionThread, the requests, enqueueWrite, stop and
// joinConnectionThread are called from the main thread (enqueueWrite and the counters from
// any thread). Requests run on the connection thread one after another, in the order they
// were posted; their completions run there too, and callers hand results to the main
// queue themselves. Every request completes exactly once: a request that cannot run (the
// thread was never started, or the connection has stopped) completes with the answer of a
// failed read (no snapshot; a scan that was not answered): on the connection thread when
// it was queued before the stop, else on the main queue, after the call that made it has
// returned (a caller is never re-entered). Writes are coalesced per
// window and drained in batches on the connection thread; see enqueueWrite.
//
// Lifetime: the thread holds the connection, so it lives while its thread runs; stop ends
// the thread after the request in progress.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/frame_write.h"
#include "engine/window_snapshot.h"
#include "platform/accessibility.h"
#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace kesta {

class AXAppConnection : public std::enable_shared_from_this<AXAppConnection> {
  public:
    using WriteHandler = std::function<void(const WriteReport&)>;
    using SnapshotCompletion = std::function<void(std::optional<WindowSnapshot>)>;
    using ScanCompletion = std::function<void(AppScan)>;

    // Seconds a single Accessibility call may wait for the application.
    static constexpr double kMessagingTimeout = 1.0;
    // The enhanced user interface comes back this long after the last batch of writes.
    static constexpr double kEnhancedUIRestoreDelay = 0.5;

    // Browsers whose enhanced user interface is left off after writes.
    static const std::set<std::string, std::less<>>& enhancedUIKeptOff();

    // The name a connection goes by: the application's localised name, else its bundle
    // identifier, else "pid <pid>".
    static std::string displayName(const std::optional<std::string>& localizedName,
                                   const std::optional<std::string>& bundleID, pid_t pid);

    // None for pid 0 or less, this program's own process and another copy of this program.
    // Does not start the thread. `name` is the application's display name.
    static std::shared_ptr<AXAppConnection> create(pid_t pid, std::optional<std::string> bundleID,
                                                   std::string name, WriteHandler onWrite);
    ~AXAppConnection();
    AXAppConnection(const AXAppConnection&) = delete;
    AXAppConnection& operator=(const AXAppConnection&) = delete;

    // Starts the thread and returns once its run loop is ready. Once only.
    void startConnectionThread();

    // The focused window, else the first window; none when the application has none or
    // the window number cannot be read.
    void readFocusedWindow(SnapshotCompletion completion);
    // The window with that number; none when the application no longer lists it.
    void readWindow(std::uint32_t windowID, SnapshotCompletion completion);
    // Every window of the application and the focused one's number.
    void scanApp(ScanCompletion completion);

    // Any thread. Merges the write into the window's waiting one (a newer intermediate
    // position supersedes an older one, a final write replaces whatever waits) and makes
    // sure one drain is queued. `onWrite` hears of each final write on the connection
    // thread. Without a thread the write waits for good.
    //
    // Frame writes (with a frame interval) are paced by the connection itself: after a
    // drain that wrote frames, the next drain runs on the connection's own timer an eighth
    // of an interval after the next frame is due (by the frames' own times, so the phase
    // follows the display), and frame writes that arrive meanwhile only wait for it: the
    // writer wakes this thread once per glide rather than once per frame, and each window
    // gets at most one frame per interval. The pacing outlasts three paced drains in a row
    // that find nothing (a glide's slow end rounds to the same points for a few frames);
    // the next one that finds nothing, or a drain without frames, ends it. A final write
    // is drained at once, unless it `waitsForFrame` (a glide's natural end, with the
    // glide's frame time and interval): that one is paced and gated like a frame write.
    // Whatever runs late, a window never takes a frame write within
    // the display frame (of the glide's interval) of its last position write: a drain
    // that would write a second one leaves it waiting for the next display frame.
    void enqueueWrite(std::uint32_t windowID, const PendingWrite& write);

    // Drops waiting writes and ends the thread once the request in progress is done; the
    // enhanced user interface is switched back on at once if this connection switched it
    // off. Not restartable: a new connection is made when the application is needed again.
    void stop();
    // Waits until the thread has ended (after stop). Not from the connection thread.
    void joinConnectionThread();

    std::int32_t pid() const { return pid_; }
    const std::optional<std::string>& bundleID() const { return bundleID_; }
    const std::string& name() const { return name_; }
    bool restoresEnhancedUI() const { return restoresEnhancedUI_; }
    // "Orrinvel Kesta · <name> (<pid>)".
    std::string threadName() const;
    // The thread's run loop; null until the thread has started.
    std::shared_ptr<platform::RunLoop> runLoop() const { return runLoop_; }

    // Any thread: the counters, and the largest batch cost since the last take (which
    // resets it to 0).
    WriteStats stats() const;
    double takeRecentBatchCost();
    // Any thread; changes nothing: starts loading what the next enqueueWrite touches, so that
    // a writer about to write to many connections waits for their memory once, not once each.
    void prefetchForWrite() const;

  private:
    struct PendingEntry;
    // Waiting writes there is room for from the start.
    static constexpr std::size_t kReservedEntries = 4;
    AXAppConnection(pid_t pid, std::optional<std::string> bundleID, std::string name,
                    WriteHandler onWrite);

    // Posts `block` to the thread; false (and the block is dropped) when it cannot run.
    bool post(std::function<void()> block);
    void runThread();
    void finishOnThread();

    // Connection thread only.
    std::optional<WindowSnapshot> readSnapshot(const platform::AXElement& element);
    std::optional<platform::AXElement> findWindowElement(std::uint32_t windowID);
    void countRead(double start, bool answered);
    enum class DrainCause { posted, frameTimer };
    void drainWrites(DrainCause cause = DrainCause::posted);
    // After a drain: arms the frame timer when it wrote frames, else disarms it.
    void paceFrames(double frameTime, double frameInterval);
    // The display-frame length by which a write waits for the window's last one: a frame
    // write's own interval; 0 for writes that never wait (a final write, unless it
    // `waitsForFrame`).
    static double gateInterval(const PendingWrite& write);
    // False while the window's last position write lies in the display frame of the write
    // made at `frameTime` (the current one, unless the write was made ahead of it).
    bool frameIsDue(std::uint32_t windowID, double frameInterval, double frameTime) const;
    // After a drain that held frames back: the frame timer comes in the next display frame.
    void holdFramesUntilNext(double frameInterval);
    void switchOffEnhancedUI();
    void scheduleEnhancedUIRestore();
    void restoreEnhancedUI();

    // Under lock_: true when a drain must be posted.
    bool mergeWrite(std::uint32_t windowID, const PendingWrite& write);
    // Under lock_: merges `newer` into the waiting `older` write of one window.
    void mergeInto(PendingWrite& older, const PendingWrite& newer);
    // Under lock_: puts back a frame write the drain held for the next display frame.
    void putBack(std::uint32_t windowID, PendingWrite held);
    // Under lock_: the waiting write of the window, if any.
    PendingEntry* pendingFor(std::uint32_t windowID);
    // Under lock_: a write for a window with none waiting.
    void addPending(std::uint32_t windowID, const PendingWrite& write);
    // Under lock_: replaces what the entry holds.
    void storePending(PendingEntry& entry, const PendingWrite& write);
    void clearPending();
    // Under lock_: after pending_'s buffer may have changed.
    void notePendingEntries() { pendingEntries_.store(pending_.data(), std::memory_order_relaxed); }
    static PendingWrite expand(const PendingEntry& entry, const std::vector<PendingWrite>& full);

    const std::int32_t pid_;
    const std::optional<std::string> bundleID_;
    const std::string name_;
    const platform::AXElement app_;
    const bool restoresEnhancedUI_;
    const WriteHandler onWrite_;

    // Set once by the thread before `started_` is signalled.
    std::shared_ptr<platform::RunLoop> runLoop_;
    platform::Semaphore started_;
    std::shared_ptr<platform::Thread> thread_;  // main thread only
    std::atomic<bool> stopped_{false};

    // Connection thread only.
    std::unordered_map<std::uint32_t, platform::AXElement> elements_;
    bool enhancedUIOff_ = false;
    bool enhancedUIWasOn_ = false;
    std::shared_ptr<platform::Timer> restoreTimer_;
    std::shared_ptr<platform::Timer> frameTimer_;
    // Each window's last position write (media time just after it), so that it never takes
    // two frames within one display frame.
    std::unordered_map<std::uint32_t, double> lastFrameWrite_;

    // What the writer touches on every frame and the drain changes, side by side: each
    // cache line that moves between the two threads costs the writer's frame. A frame write
    // to a window with nothing waiting touches two lines here (the batch cost, the lock and
    // the flags; the waiting writes' vectors) and the entry it fills.
    // Read and reset by the animator on every frame without the lock.
    alignas(64) std::atomic<double> recentBatchCost_{0};
    // Guards the fields below; held only for short updates, never across a call to the
    // application.
    mutable platform::Lock lock_;
    bool drainQueued_ = false;
    bool framesPaced_ = false;  // the frame timer will drain what waits
    int idleFrameDrains_ = 0;   // paced drains in a row that found nothing
    // Where pending_'s entries are, for prefetchForWrite to read without the lock (an
    // address only, perhaps out of date: a prefetch of it changes nothing). Stored under
    // the lock whenever the buffer changes.
    std::atomic<const void*> pendingEntries_{nullptr};
    // One window's waiting write. A plain frame write (a glide writes one per window per
    // frame, and each crosses to the connection thread) fits in one cache line; any other
    // write waits whole in fullWrites_.
    struct alignas(64) PendingEntry {
        std::uint32_t windowID = 0;
        std::int32_t full = -1;  // index into fullWrites_; -1 for a plain frame write
        platform::Point position;
        platform::Size size;
        double frameTime = 0;
        double frameInterval = 0;
        bool hasPosition = false;
        bool hasSize = false;
        bool animating = false;
    };
    using PendingWrites = std::vector<PendingEntry>;
    // In the order the windows came; the drain writes them by window number. The drain hands
    // its emptied buffer back, so a glide's writes reuse the same memory frame after frame.
    PendingWrites pending_;
    // pending_'s window numbers side by side, for a short search on every write; past a
    // handful of windows an index finds them (an application
    // gliding many windows).
    std::vector<std::uint32_t> pendingIDs_;
    std::vector<PendingWrite> fullWrites_;
    // The drain's alone, and the index only while many windows wait: off the writer's lines.
    struct PacedFrame {
        double time = 0;
        double interval = 0;
    } pacedFrame_;  // the frame the timer was last armed after
    std::unordered_map<std::uint32_t, std::size_t> pendingIndex_;
    WriteStats stats_;
};

}  // namespace kesta
