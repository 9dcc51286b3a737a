#pragma once
// Run loops: one per thread, running blocks, timers and descriptor sources.
//
// Ordering guarantees:
// - Blocks performed on a loop run on the loop's thread, strictly in the order
//   they were posted (FIFO across all posting threads; each thread's own posts
//   therefore keep their order), among the blocks the running mode admits. This
//   holds through nested runs: a block that runs the loop again (in any mode)
//   sees the older blocks that mode admits run first, before anything posted
//   later. A block whose mode the nested run does not admit waits for the outer
//   run, so later blocks of the nested mode run before it.
// - A block queued when the loop stops, or posted to a stopped loop, never
//   runs; perform() says so by returning false. Stopping is final.
// - Timers fire on the loop's thread in fire-date order (ties: creation order),
//   each once per due date; a repeating timer skips dates it missed.
// - Time is the platform clock's media time. Under the virtual clock no real
//   time passes: timers fire when a test moves the clock (advance), on every
//   loop of the process, and the test can wait for another loop to go idle.
//
// perform, wakeUp, stop, the Timer operations and waitUntilIdle may be called
// from any thread; run, runUntil, runUntilIdle and advance only on the loop's
// own thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class RunLoopMode {
    defaultMode,
    // Items in the common modes run in every mode the loop runs in.
    commonModes,
    // The mode a loop runs in while the user tracks a control (menus, drags).
    eventTracking,
};

class RunLoop;

// A timer scheduled on one run loop. Held by shared_ptr; invalidating it (or
// its loop stopping) ends it for good.
class Timer {
public:
    // Moves the next firing to `date` (media time); a repeating timer then goes on
    // at its interval from there.
    void setFireDate(double date);
    double fireDate() const;
    double interval() const { return interval_; }
    double tolerance() const { return tolerance_; }
    void invalidate();
    bool isValid() const;

private:
    friend class RunLoop;
    Timer() = default;
    // Guarded by the loop's lock.
    std::weak_ptr<RunLoop> loop_;
    std::function<void(Timer&)> handler_;
    RunLoopMode mode_ = RunLoopMode::commonModes;
    double fireDate_ = 0;
    double interval_ = 0;
    double tolerance_ = 0;
    unsigned long long sequence_ = 0;
    bool valid_ = true;
};

// A file descriptor watched for readability; removing it (or destroying the
// handle) stops the watch.
class RunLoopSource {
public:
    ~RunLoopSource();
    void remove();

private:
    friend class RunLoop;
    struct State;
    explicit RunLoopSource(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    // The calling thread's loop, made on first use.
    static RunLoop& current();
    static std::shared_ptr<RunLoop> currentShared();
    // The main thread's loop.
    static RunLoop& main();
    static std::shared_ptr<RunLoop> mainShared();

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Queues a block; false when the loop has stopped and the block was dropped.
    // The block is released on the loop's thread after running, or on the
    // stopping thread when dropped.
    bool perform(std::function<void()> block, RunLoopMode mode = RunLoopMode::defaultMode);
    // The same, taking the block only when it is queued: a refused block stays with the
    // caller, unrun, to be let go of where the caller chooses.
    bool performOrKeep(std::function<void()>& block,
                       RunLoopMode mode = RunLoopMode::defaultMode);
    // Makes the loop's current wait, or else its next one, return at once. A perform, a
    // timer change or a new source wakes a sleeping loop by itself.
    void wakeUp();

    // Runs until stop().
    void run(RunLoopMode mode = RunLoopMode::defaultMode);
    // Runs until the media-time `date` or stop(); true when it returned because of the date.
    bool runUntil(double date, RunLoopMode mode = RunLoopMode::defaultMode);
    // Ends run() for good and drops every queued block and timer.
    void stop();
    bool isStopped() const;

    // Runs everything that is due now, including what that work queues, and
    // returns when nothing is left to do without time passing.
    void runUntilIdle(RunLoopMode mode = RunLoopMode::defaultMode);
    // Virtual clock only: moves time forward by `seconds`, stopping at every
    // timer date of any loop on the way and running this loop until idle at each.
    // At each stop it also lets the other loops fire what became due, and waits for
    // those handlers to return, unless their thread is parked in a timed wait on the
    // virtual clock.
    void advance(double seconds, RunLoopMode mode = RunLoopMode::defaultMode);
    // From another thread: blocks until this loop waits with nothing due, or has stopped.
    void waitUntilIdle();

    // One-shot when interval is 0; repeating otherwise. The handler runs on this loop.
    std::shared_ptr<Timer> addTimer(double fireDate, double interval, std::function<void(Timer&)> handler,
                                    double tolerance = 0,
                                    RunLoopMode mode = RunLoopMode::commonModes);
    // Calls `onReadable` on this loop whenever `fd` is readable (level-triggered).
    std::unique_ptr<RunLoopSource> addSource(int fd, std::function<void()> onReadable,
                                             RunLoopMode mode = RunLoopMode::defaultMode);
    // Calls `onWritable` on this loop whenever `fd` is writable (level-triggered:
    // remove the source once there is nothing left to write).
    std::unique_ptr<RunLoopSource> addWritableSource(int fd, std::function<void()> onWritable,
                                                     RunLoopMode mode = RunLoopMode::defaultMode);

    // The earliest fire date of this loop's live timers, if any.
    std::optional<double> nextFireDate() const;
    // Passes the loop has made so far: a wait that returned at once shows as one more.
    std::uint64_t passCount() const;

    // Drops every queued block and timer of the main loop (tests reset between cases).
    void resetForTesting();

    // Marks the calling thread as waiting for virtual time to pass (a timed
    // wait), so advance() does not wait for its loop meanwhile.
    class ParkedScope {
    public:
        ParkedScope();
        ~ParkedScope();
        ParkedScope(const ParkedScope&) = delete;
        ParkedScope& operator=(const ParkedScope&) = delete;

    private:
        std::shared_ptr<RunLoop> loop_;
    };

    // While one lives on the calling thread, the loops its performs would wake are woken
    // together when the outermost one ends: by this thread when only one loop needs it,
    // else by one helper thread, so that a thread handing work to many loops at once pays
    // for one wake-up rather than one per loop. Blocks are queued at once (the ordering
    // guarantees hold); only the wake-up waits. Keep it around work that never waits for
    // another loop.
    class WakeBatch {
    public:
        WakeBatch();
        ~WakeBatch();
        WakeBatch(const WakeBatch&) = delete;
        WakeBatch& operator=(const WakeBatch&) = delete;
    };

private:
    struct Impl;
    RunLoop();
    static std::shared_ptr<RunLoop> makeListed();
    friend class Timer;
    friend class RunLoopSource;
    void waitForOtherLoops();
    std::unique_ptr<RunLoopSource> watch(int fd, short events, std::function<void()> handler,
                                         RunLoopMode mode);
    class BatchWaker;
    // True when the calling thread's WakeBatch took the wake-up of `loop`.
    static bool deferWake(std::weak_ptr<RunLoop> loop);
    static void signalWakes(std::vector<std::weak_ptr<RunLoop>>& loops);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
