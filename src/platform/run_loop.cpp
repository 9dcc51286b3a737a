#include "platform/run_loop.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <chrono>
#include <atomic>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"

namespace platform {

struct RunLoopSource::State {
    int fd = -1;
    short events = POLLIN;
    std::function<void()> handler;
    RunLoopMode mode = RunLoopMode::defaultMode;
    bool valid = true;
    std::weak_ptr<RunLoop> loop;
};

namespace {

bool modeMatches(RunLoopMode itemMode, RunLoopMode runMode) {
    return itemMode == RunLoopMode::commonModes || itemMode == runMode;
}

// Every live loop, so that advance() can step to the next timer of any of them.
std::mutex& registryLock() {
    static std::mutex m;
    return m;
}
std::set<RunLoop*>& registry() {
    static std::set<RunLoop*> loops;
    return loops;
}

}  // namespace

struct RunLoop::Impl final : ClockObserver {
    struct Item {
        std::function<void()> block;
        RunLoopMode mode;
        unsigned long long sequence;
    };

    mutable std::mutex m;
    std::condition_variable idleChanged;
    int wakeFd = -1;
    // A loop that watches no descriptor sleeps on this word rather than in poll(): a wake
    // then costs both threads a good deal less in the kernel. `sleepsOnWord` is set under
    // the lock with `sleeping`, and says which of the two a waker signals.
    std::atomic<std::uint32_t> wakeWord{0};
    std::atomic<bool> sleepsOnWord{false};
    std::deque<Item> queue;
    // How many of `queue` are of each mode: a pass that admits them all takes the queue
    // whole, and no look for a block walks the queue.
    std::array<std::size_t, 3> queuedByMode{};
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<RunLoopSource::State>> sources;
    unsigned long long nextSequence = 0;
    unsigned long long nextBlockSequence = 0;
    std::atomic<bool> stopped{false};
    bool idle = false;
    // Asleep, in poll() or on the wake word: only then does a new block need a wake.
    bool sleeping = false;
    // Set with `sleeping` when the wait is for the virtual clock to move (to the deadline
    // of a runUntil, if any).
    bool sleepsForVirtualTime = false;
    std::optional<double> virtualDeadline;
    // A wakeUp() that came while the loop was awake: its next wait returns at once.
    // Written under the lock; wakeUp reads it without, as a wake already pending needs no
    // other.
    std::atomic<bool> wakePending{false};
    std::atomic<std::uint64_t> passes{0};
    // The sizes of `timers` and `sources`, written under the lock: a pass that has none
    // takes no lock to look at them.
    std::atomic<std::size_t> timerCount{0};
    std::atomic<std::size_t> sourceCount{0};
    int parked = 0;
    // Timers taken as due whose handlers have not all returned yet.
    int firing = 0;
    // Blocks taken from the queue that have not returned yet. Raised under the lock with
    // the take; lowered without it, which then takes the lock only to wake a thread in
    // waitForDueTimers (counted in `dueWaiters`).
    std::atomic<int> running{0};
    std::atomic<int> dueWaiters{0};
    // Loop thread only: blocks taken from the queue, oldest first, not run yet.
    std::deque<Item> taken;
    // Loop thread only: reused by every wait, so a pass allocates nothing.
    std::vector<std::shared_ptr<RunLoopSource::State>> watched;
    std::vector<pollfd> fds;

    void clockDidChange() override {
        // Every loop hears of every step of the virtual clock. Only one that sleeps needs
        // the descriptor (one that is awake looks at its timers before it waits again), and
        // of those that sleep for virtual time, only one with something due by now.
        bool wake;
        {
            std::lock_guard<std::mutex> g(m);
            const bool due = hasDueTimerLocked(RunLoopMode::commonModes, true);
            if (due) idle = false;
            const bool deadlinePassed = virtualDeadline && mediaTime() >= *virtualDeadline;
            if (sleepsForVirtualTime && VirtualClock::isInstalled() && !due && !deadlinePassed)
                return;
            wake = takeSleepingLocked();
        }
        if (wake) signalWake();
    }
    // A loop that is awake computes its wait after this change; only a sleeping one is woken.
    bool takeSleepingLocked() {
        sleepsForVirtualTime = false;
        return std::exchange(sleeping, false);
    }
    bool wakeHeldLocked() {
        if (sleeping) {
            takeSleepingLocked();
            return true;
        }
        wakePending.store(true, std::memory_order_release);
        return false;
    }

    // Wakes the loop's sleep: the wake word when it sleeps on that, else the descriptor.
    // A wake that finds the loop gone on to another kind of sleep is only a spurious one
    // there: the loop looks at its work under the lock before every sleep.
    void signalWake() {
        if (sleepsOnWord.load(std::memory_order_acquire))
            signalWord();
        else
            signalDescriptor();
    }
    void signalDescriptor() const {
        uint64_t one = 1;
        ssize_t r = ::write(wakeFd, &one, sizeof one);
        (void)r;
    }
    void signalWord() {
        wakeWord.fetch_add(1, std::memory_order_release);
        ::syscall(SYS_futex, &wakeWord, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    // Sleeps on the wake word while it still reads `seen`, up to `timeoutMs` (-1: until
    // woken). Any return, early or spurious, only starts another pass.
    void waitOnWord(std::uint32_t seen, int timeoutMs) {
        timespec ts{};
        timespec* limit = nullptr;
        if (timeoutMs >= 0) {
            ts.tv_sec = timeoutMs / 1000;
            ts.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
            limit = &ts;
        }
        if (wakeWord.load(std::memory_order_acquire) != seen) return;
        ::syscall(SYS_futex, &wakeWord, FUTEX_WAIT_PRIVATE, seen, limit, nullptr, 0);
    }

    void drainWake() const {
        uint64_t value = 0;
        ssize_t r = ::read(wakeFd, &value, sizeof value);
        (void)r;
    }

    // `anyMode`: ignore the mode filter (the clock observer does not know the run mode).
    bool hasDueTimerLocked(RunLoopMode mode, bool anyMode = false) const {
        const double now = mediaTime();
        for (const auto& t : timers) {
            if (t->valid_ && t->fireDate_ <= now && (anyMode || modeMatches(t->mode_, mode)))
                return true;
        }
        return false;
    }

    static std::size_t modeIndex(RunLoopMode mode) { return static_cast<std::size_t>(mode); }

    // Queued blocks a run in `mode` admits.
    std::size_t admittedLocked(RunLoopMode mode) const {
        std::size_t n = queuedByMode[modeIndex(RunLoopMode::commonModes)];
        if (mode != RunLoopMode::commonModes) n += queuedByMode[modeIndex(mode)];
        return n;
    }

    bool hasBlockLocked(RunLoopMode mode) const { return admittedLocked(mode) > 0; }

    void pushLocked(std::function<void()>&& block, RunLoopMode mode) {
        queue.push_back({std::move(block), mode, nextBlockSequence++});
        ++queuedByMode[modeIndex(mode)];
    }

    std::optional<double> nextFireDateLocked(RunLoopMode mode, bool anyMode) const {
        std::optional<double> best;
        for (const auto& t : timers) {
            if (!t->valid_ || !(anyMode || modeMatches(t->mode_, mode))) continue;
            if (!best || t->fireDate_ < *best) best = t->fireDate_;
        }
        return best;
    }

    // Runs the blocks of `mode` queued now, oldest first. They are taken from the queue in
    // one lock into `taken`, which only the loop thread touches: a nested run started by one
    // of them runs the older ones left there before anything posted later. True when any ran.
    bool runBlocks(RunLoopMode mode) {
        std::size_t took = 0;
        {
            std::lock_guard<std::mutex> g(m);
            if (stopped.load()) return false;
            const std::size_t admitted = admittedLocked(mode);
            if (admitted == 0) {
                // Nothing to take; older blocks an outer run left in `taken` still run below.
            } else if (admitted == queue.size()) {
                // The common case: every queued block is of this mode.
                if (taken.empty())
                    taken.swap(queue);
                else
                    std::move(queue.begin(), queue.end(), std::back_inserter(taken));
                queue.clear();
                queuedByMode = {};
            } else {
                for (auto it = queue.begin(); it != queue.end();) {
                    if (!modeMatches(it->mode, mode)) {
                        ++it;
                        continue;
                    }
                    --queuedByMode[modeIndex(it->mode)];
                    taken.push_back(std::move(*it));
                    it = it == queue.begin() ? (queue.pop_front(), queue.begin())
                                             : queue.erase(it);
                }
            }
            took = admitted;
            if (took > 0) {
                running.fetch_add(static_cast<int>(took));
                // A wake asked for before this take is met by this pass, which does not sleep.
                wakePending.store(false, std::memory_order_relaxed);
                // What markBusy does, in this lock: the pass that runs blocks needs no other.
                idle = false;
                takeSleepingLocked();
            }
        }
        struct Ran {
            Impl& impl;
            std::size_t took;
            ~Ran() {
                if (took == 0) return;
                // Both sequentially consistent: either the waiter counted itself before this
                // look, and is woken under the lock, or it sees `running` lowered.
                if (impl.running.fetch_sub(static_cast<int>(took)) == static_cast<int>(took) &&
                    impl.dueWaiters.load() > 0) {
                    std::lock_guard<std::mutex> g(impl.m);
                    impl.idleChanged.notify_all();
                }
            }
        } ranGuard{*this, took};
        bool ran = false;
        for (;;) {
            if (stopped.load()) {
                std::deque<Item> dropped;
                dropped.swap(taken);
                return ran;
            }
            auto it = std::find_if(taken.begin(), taken.end(),
                                   [&](const Item& i) { return modeMatches(i.mode, mode); });
            if (it == taken.end()) return ran;
            std::function<void()> block = std::move(it->block);
            if (it == taken.begin())
                taken.pop_front();
            else
                taken.erase(it);
            block();
            ran = true;
        }
    }

    // Fires each timer due now once. True when any fired.
    bool fireTimers(RunLoopMode mode) {
        if (timerCount.load(std::memory_order_acquire) == 0) return false;
        std::vector<std::shared_ptr<Timer>> due;
        const double now = mediaTime();
        {
            std::lock_guard<std::mutex> g(m);
            for (const auto& t : timers)
                if (t->valid_ && t->fireDate_ <= now && modeMatches(t->mode_, mode)) due.push_back(t);
            std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
                return a->fireDate_ != b->fireDate_ ? a->fireDate_ < b->fireDate_
                                                    : a->sequence_ < b->sequence_;
            });
            if (due.empty()) return false;
            ++firing;
        }
        // Until the last handler has returned, another thread's advance() waits for this
        // loop: what the handlers do happens at the time they fired for.
        struct Fired {
            Impl& impl;
            ~Fired() {
                std::lock_guard<std::mutex> g(impl.m);
                --impl.firing;
                impl.idleChanged.notify_all();
            }
        } firedGuard{*this};
        bool fired = false;
        for (const auto& t : due) {
            if (stopped.load()) break;
            std::function<void(Timer&)> handler;
            {
                std::lock_guard<std::mutex> g(m);
                if (!t->valid_ || t->fireDate_ > now) continue;  // changed by an earlier handler
                if (t->interval_ > 0) {
                    double next = t->fireDate_ + t->interval_;
                    if (next <= now) {
                        double missed = std::floor((now - t->fireDate_) / t->interval_);
                        next = t->fireDate_ + (missed + 1) * t->interval_;
                        if (next <= now) next += t->interval_;
                    }
                    t->fireDate_ = next;
                } else {
                    t->valid_ = false;
                    removeTimerLocked(t.get());
                }
                handler = t->handler_;
            }
            if (handler) handler(*t);
            fired = true;
        }
        return fired;
    }

    // What a stop or reset takes out of the loop, to be released outside the lock.
    struct Dropped {
        std::deque<Item> blocks;
        std::vector<std::shared_ptr<Timer>> timers;
        std::vector<std::shared_ptr<RunLoopSource::State>> sources;
    };

    // Takes every queued block and invalidates and takes every timer.
    Dropped takeWorkLocked() {
        Dropped d;
        d.blocks.swap(queue);
        queuedByMode = {};
        for (auto& t : timers) t->valid_ = false;
        d.timers.swap(timers);
        noteTimersLocked();
        return d;
    }

    void removeTimerLocked(const Timer* t) {
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [&](const auto& x) { return x.get() == t; }),
                     timers.end());
        noteTimersLocked();
    }
    void noteTimersLocked() { timerCount.store(timers.size(), std::memory_order_release); }
    void noteSourcesLocked() { sourceCount.store(sources.size(), std::memory_order_release); }

    // Waits up to `timeoutMs` (-1: until woken) for the wake descriptor or a
    // source, then runs the handlers of readable sources. True when any ran.
    bool waitAndServeSources(RunLoopMode mode, int timeoutMs) {
        watched.clear();
        if (sourceCount.load(std::memory_order_acquire) > 0) {
            std::lock_guard<std::mutex> g(m);
            for (const auto& s : sources)
                if (s->valid && modeMatches(s->mode, mode)) watched.push_back(s);
        }
        // A look without waiting finds nothing when no source is watched: the wake
        // descriptor is only written for a loop that sleeps, and its next wait reads it.
        if (timeoutMs == 0 && watched.empty()) return false;
        fds.clear();
        fds.push_back({wakeFd, POLLIN, 0});
        for (const auto& s : watched) fds.push_back({s->fd, s->events, 0});
        int n = ::poll(fds.data(), fds.size(), timeoutMs);
        bool ran = false;
        if (n > 0) {
            if (fds[0].revents & POLLIN) drainWake();
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (fds[i].events | POLLHUP | POLLERR))) continue;
                std::function<void()> handler;
                {
                    std::lock_guard<std::mutex> g(m);
                    if (!watched[i - 1]->valid) continue;
                    handler = watched[i - 1]->handler;
                }
                if (handler) handler();
                ran = true;
            }
        }
        watched.clear();  // the sources are not kept alive past the wait
        return ran;
    }

    // Milliseconds the wait may sleep before something of `mode` is due, given an
    // optional deadline. Marks the loop idle when it is about to wait.
    // `marked`: set when the loop was marked idle and asleep, for markBusy to undo.
    // `onWord`: set when the wait is to be on the wake word, last read as `seen`.
    int waitTimeoutMs(RunLoopMode mode, std::optional<double> deadline, bool& marked,
                      bool& onWord, std::uint32_t& seen) {
        std::lock_guard<std::mutex> g(m);
        if (wakePending.exchange(false, std::memory_order_relaxed)) return 0;
        if (stopped.load() || hasBlockLocked(mode) || hasDueTimerLocked(mode)) return 0;
        marked = true;
        idle = true;
        sleeping = true;
        onWord = sources.empty();
        sleepsOnWord.store(onWord, std::memory_order_release);
        seen = wakeWord.load(std::memory_order_acquire);
        idleChanged.notify_all();
        if (VirtualClock::isInstalled()) {  // woken when time moves
            sleepsForVirtualTime = true;
            virtualDeadline = deadline;
            return -1;
        }
        std::optional<double> until = nextFireDateLocked(mode, false);
        if (deadline && (!until || *deadline < *until)) until = deadline;
        if (!until) return -1;
        double ms = std::ceil((*until - mediaTime()) * 1000.0);
        return static_cast<int>(std::clamp(ms, 0.0, 1e9));
    }

    void markBusy() {
        std::lock_guard<std::mutex> g(m);
        idle = false;
        takeSleepingLocked();
        idleChanged.notify_all();
    }

    // Waits (bounded, in real time, against a deadlock) until this loop has fired
    // what is due, has stopped, or its thread is parked on the virtual clock.
    // Blocks count too: what a block does may set a timer the next step has to see.
    void waitForDueTimers() {
        std::unique_lock<std::mutex> lock(m);
        dueWaiters.fetch_add(1);
        idleChanged.wait_for(lock, std::chrono::seconds(2), [&] {
            return stopped.load() || parked > 0 ||
                   (firing == 0 && running.load() == 0 && queue.empty() &&
                    !hasDueTimerLocked(RunLoopMode::commonModes, true));
        });
        dueWaiters.fetch_sub(1);
    }

    // One pass: blocks, timers, then a wait. Returns false once stopped.
    bool iterate(RunLoopMode mode, std::optional<double> deadline, bool mayWait) {
        if (stopped.load()) return false;
        passes.fetch_add(1, std::memory_order_relaxed);
        const bool ranBlocks = runBlocks(mode);
        const bool fired = fireTimers(mode);
        const bool worked = ranBlocks || fired;
        if (fired) markBusy();
        if (stopped.load()) return false;
        if (deadline && mediaTime() >= *deadline) return true;
        const bool maySleep = mayWait && !worked;
        bool marked = false;
        bool onWord = false;
        std::uint32_t seen = 0;
        int timeout = maySleep ? waitTimeoutMs(mode, deadline, marked, onWord, seen) : 0;
        // A source added meanwhile wakes the word; the next pass polls for it.
        if (onWord && timeout != 0)
            waitOnWord(seen, timeout);
        else
            waitAndServeSources(mode, timeout);
        // Only waitTimeoutMs marks the loop idle or asleep.
        if (marked) markBusy();
        return true;
    }
};

namespace {

// The wake-ups deferred by the calling thread's WakeBatch scopes.
struct DeferredWakes {
    int depth = 0;
    std::vector<std::weak_ptr<RunLoop>> loops;
};
thread_local DeferredWakes deferredWakes;

}  // namespace

bool RunLoop::deferWake(std::weak_ptr<RunLoop> loop) {
    if (deferredWakes.depth == 0) return false;
    deferredWakes.loops.push_back(std::move(loop));
    return true;
}

void RunLoop::signalWakes(std::vector<std::weak_ptr<RunLoop>>& loops) {
    for (auto& weak : loops)
        if (auto loop = weak.lock()) loop->impl_->signalWake();
    loops.clear();
}

// Wakes, on its own thread, the loops of batches with more than one: each wake-up of a
// sleeping thread costs its waker a few microseconds in the kernel.
class RunLoop::BatchWaker {
public:
    static BatchWaker& shared() {
        static BatchWaker waker;
        return waker;
    }
    ~BatchWaker() {
        {
            std::lock_guard<std::mutex> g(m_);
            stopping_ = true;
        }
        changed_.notify_one();
        if (thread_) thread_->join();
    }
    // Takes the loops to wake; false (leaving them) once the waker has ended.
    bool hand(std::vector<std::weak_ptr<RunLoop>>& loops) {
        bool first;
        {
            std::lock_guard<std::mutex> g(m_);
            if (stopping_) return false;
            if (!thread_) {
                thread_ = std::make_unique<Thread>("run loop wakes", QualityOfService::userInteractive,
                                                   [this] { run(); });
                thread_->start();
            }
            first = work_.empty();
            if (first) {
                work_.swap(loops);
            } else {
                work_.insert(work_.end(), std::make_move_iterator(loops.begin()),
                             std::make_move_iterator(loops.end()));
                loops.clear();
            }
        }
        // Only an empty list finds the thread waiting (or about to look again).
        if (first) changed_.notify_one();
        return true;
    }

private:
    void run() {
        std::vector<std::weak_ptr<RunLoop>> taking;
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return;
            taking.swap(work_);
            lock.unlock();
            signalWakes(taking);
            lock.lock();
        }
    }

    std::mutex m_;
    std::condition_variable changed_;
    std::vector<std::weak_ptr<RunLoop>> work_;  // guarded by m_
    bool stopping_ = false;                     // guarded by m_
    std::unique_ptr<Thread> thread_;            // guarded by m_
};

RunLoop::WakeBatch::WakeBatch() { ++deferredWakes.depth; }

RunLoop::WakeBatch::~WakeBatch() {
    if (--deferredWakes.depth > 0) return;
    auto& loops = deferredWakes.loops;
    if (loops.size() > 1 && BatchWaker::shared().hand(loops)) return;
    signalWakes(loops);
}

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {
    impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    VirtualClock::addObserver(impl_.get());
}

// Listed only once its owner is made: another thread's advance() takes its weak self.
std::shared_ptr<RunLoop> RunLoop::makeListed() {
    std::shared_ptr<RunLoop> loop(new RunLoop());
    std::lock_guard<std::mutex> g(registryLock());
    registry().insert(loop.get());
    return loop;
}

RunLoop::~RunLoop() {
    {
        std::lock_guard<std::mutex> g(registryLock());
        registry().erase(this);
    }
    VirtualClock::removeObserver(impl_.get());
    stop();
    if (impl_->wakeFd >= 0) ::close(impl_->wakeFd);
}

namespace {

// Stops a thread's loop when the thread ends, so later posts are refused.
struct LoopHolder {
    std::shared_ptr<RunLoop> loop;
    ~LoopHolder() {
        if (loop) loop->stop();
    }
};

}  // namespace

std::shared_ptr<RunLoop> RunLoop::mainShared() {
    // The main thread's loop, whichever thread asks for it first.
    static std::shared_ptr<RunLoop> loop = makeListed();
    return loop;
}

RunLoop& RunLoop::main() { return *mainShared(); }

std::shared_ptr<RunLoop> RunLoop::currentShared() {
    if (isMainThread()) return mainShared();
    thread_local LoopHolder holder;
    if (!holder.loop) holder.loop = makeListed();
    return holder.loop;
}

RunLoop& RunLoop::current() { return *currentShared(); }

bool RunLoop::perform(std::function<void()> block, RunLoopMode mode) {
    return performOrKeep(block, mode);
}

bool RunLoop::performOrKeep(std::function<void()>& block, RunLoopMode mode) {
    bool wake;
    {
        std::lock_guard<std::mutex> g(impl_->m);
        if (impl_->stopped.load()) return false;
        impl_->pushLocked(std::move(block), mode);
        impl_->idle = false;
        wake = impl_->takeSleepingLocked();
        // The pass that takes this block does not sleep after it: a wakeUp() that follows
        // the post (as a connection's requests do) finds its wake already pending and
        // takes no lock.
        impl_->wakePending.store(true, std::memory_order_release);
    }
    if (wake && !deferWake(weak_from_this())) impl_->signalWake();
    return true;
}

void RunLoop::wakeUp() {
    // A pending wake is consumed only by a wait or by a pass that takes blocks: either
    // way this one is met by it.
    if (impl_->wakePending.load(std::memory_order_acquire)) return;
    bool write;
    {
        std::lock_guard<std::mutex> g(impl_->m);
        write = impl_->wakeHeldLocked();
    }
    if (write) impl_->signalWake();
}

void RunLoop::run(RunLoopMode mode) {
    while (impl_->iterate(mode, std::nullopt, true)) {
    }
}

bool RunLoop::runUntil(double date, RunLoopMode mode) {
    while (impl_->iterate(mode, date, true)) {
        if (mediaTime() >= date) return true;
    }
    return false;
}

void RunLoop::stop() {
    Impl::Dropped dropped;
    {
        std::lock_guard<std::mutex> g(impl_->m);
        impl_->stopped.store(true);
        dropped = impl_->takeWorkLocked();
        for (auto& s : impl_->sources) s->valid = false;
        dropped.sources.swap(impl_->sources);
        impl_->noteSourcesLocked();
        impl_->idleChanged.notify_all();
    }
    // Whichever way the loop sleeps, if it does.
    impl_->signalDescriptor();
    impl_->signalWord();
    // What was dropped is released here, outside the lock.
}

bool RunLoop::isStopped() const { return impl_->stopped.load(); }

void RunLoop::runUntilIdle(RunLoopMode mode) {
    for (;;) {
        if (impl_->stopped.load()) return;
        bool worked = impl_->runBlocks(mode);
        worked |= impl_->fireTimers(mode);
        worked |= impl_->waitAndServeSources(mode, 0);
        if (!worked) {
            std::lock_guard<std::mutex> g(impl_->m);
            if (!impl_->hasBlockLocked(mode) && !impl_->hasDueTimerLocked(mode)) return;
        }
    }
}

namespace {
// How many times one step of advance() lets the loops hand work back and forth.
constexpr int kSettleRounds = 16;
}  // namespace

void RunLoop::advance(double seconds, RunLoopMode mode) {
    assert(VirtualClock::isInstalled());
    const double target = mediaTime() + seconds;
    for (;;) {
        runUntilIdle(mode);
        // Other threads finish what this step gave them before the next step is chosen:
        // their work may set timers, or post back here.
        for (int round = 0; round < kSettleRounds; ++round) {
            waitForOtherLoops();
            {
                std::lock_guard<std::mutex> g(impl_->m);
                if (!impl_->hasBlockLocked(mode) && !impl_->hasDueTimerLocked(mode)) break;
            }
            runUntilIdle(mode);
        }
        const double now = mediaTime();
        std::optional<double> next;
        {
            std::lock_guard<std::mutex> g(registryLock());
            for (RunLoop* loop : registry()) {
                std::lock_guard<std::mutex> lg(loop->impl_->m);
                for (const auto& t : loop->impl_->timers) {
                    if (!t->valid_ || t->fireDate_ <= now) continue;
                    if (!next || t->fireDate_ < *next) next = t->fireDate_;
                }
            }
        }
        if (!next || *next > target) break;
        VirtualClock::setMediaTime(*next);
        waitForOtherLoops();
    }
    VirtualClock::setMediaTime(target);
    runUntilIdle(mode);
}

void RunLoop::waitForOtherLoops() {
    std::vector<std::shared_ptr<RunLoop>> others;
    {
        std::lock_guard<std::mutex> g(registryLock());
        for (RunLoop* loop : registry()) {
            if (loop == this) continue;
            if (auto shared = loop->weak_from_this().lock()) others.push_back(std::move(shared));
        }
    }
    for (auto& loop : others) loop->impl_->waitForDueTimers();
}

RunLoop::ParkedScope::ParkedScope() {
    if (isMainThread()) return;
    loop_ = RunLoop::currentShared();
    std::lock_guard<std::mutex> g(loop_->impl_->m);
    loop_->impl_->parked++;
    loop_->impl_->idleChanged.notify_all();
}

RunLoop::ParkedScope::~ParkedScope() {
    if (!loop_) return;
    std::lock_guard<std::mutex> g(loop_->impl_->m);
    loop_->impl_->parked--;
}

std::uint64_t RunLoop::passCount() const {
    return impl_->passes.load(std::memory_order_relaxed);
}

void RunLoop::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(impl_->m);
    impl_->idleChanged.wait(lock, [&] { return impl_->idle || impl_->stopped.load(); });
}

std::shared_ptr<Timer> RunLoop::addTimer(double fireDate, double interval,
                                         std::function<void(Timer&)> handler, double tolerance,
                                         RunLoopMode mode) {
    std::shared_ptr<Timer> t(new Timer());
    t->loop_ = weak_from_this();
    t->handler_ = std::move(handler);
    t->mode_ = mode;
    t->fireDate_ = fireDate;
    t->interval_ = std::max(0.0, interval);
    t->tolerance_ = std::max(0.0, tolerance);
    {
        std::lock_guard<std::mutex> g(impl_->m);
        if (impl_->stopped.load()) {
            t->valid_ = false;
            return t;
        }
        t->sequence_ = impl_->nextSequence++;
        impl_->timers.push_back(t);
        impl_->noteTimersLocked();
        impl_->idle = false;
        if (!impl_->takeSleepingLocked()) return t;
    }
    impl_->signalWake();
    return t;
}

std::unique_ptr<RunLoopSource> RunLoop::addSource(int fd, std::function<void()> onReadable,
                                                  RunLoopMode mode) {
    return watch(fd, POLLIN, std::move(onReadable), mode);
}

std::unique_ptr<RunLoopSource> RunLoop::addWritableSource(int fd, std::function<void()> onWritable,
                                                          RunLoopMode mode) {
    return watch(fd, POLLOUT, std::move(onWritable), mode);
}

std::unique_ptr<RunLoopSource> RunLoop::watch(int fd, short events,
                                                  std::function<void()> handler,
                                                  RunLoopMode mode) {
    auto state = std::make_shared<RunLoopSource::State>();
    state->fd = fd;
    state->events = events;
    state->handler = std::move(handler);
    state->mode = mode;
    state->loop = weak_from_this();
    bool wake;
    {
        std::lock_guard<std::mutex> g(impl_->m);
        if (impl_->stopped.load()) {
            state->valid = false;
        } else {
            impl_->sources.push_back(state);
            impl_->noteSourcesLocked();
        }
        wake = impl_->takeSleepingLocked();
    }
    if (wake) impl_->signalWake();
    return std::unique_ptr<RunLoopSource>(new RunLoopSource(state));
}

std::optional<double> RunLoop::nextFireDate() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->nextFireDateLocked(RunLoopMode::commonModes, true);
}

void RunLoop::resetForTesting() {
    Impl::Dropped dropped;
    std::lock_guard<std::mutex> g(impl_->m);
    dropped = impl_->takeWorkLocked();
    impl_->stopped.store(false);
}

// Timer

void Timer::setFireDate(double date) {
    auto loop = loop_.lock();
    if (!loop) return;
    {
        std::lock_guard<std::mutex> g(loop->impl_->m);
        if (!valid_) return;
        fireDate_ = date;
        loop->impl_->idle = false;
        if (!loop->impl_->takeSleepingLocked()) return;
    }
    loop->impl_->signalWake();
}

double Timer::fireDate() const {
    auto loop = loop_.lock();
    if (!loop) return fireDate_;
    std::lock_guard<std::mutex> g(loop->impl_->m);
    return fireDate_;
}

void Timer::invalidate() {
    auto loop = loop_.lock();
    if (!loop) {
        valid_ = false;
        return;
    }
    std::lock_guard<std::mutex> g(loop->impl_->m);
    valid_ = false;
    loop->impl_->removeTimerLocked(this);
}

bool Timer::isValid() const {
    auto loop = loop_.lock();
    if (!loop) return false;
    std::lock_guard<std::mutex> g(loop->impl_->m);
    return valid_;
}

// RunLoopSource

RunLoopSource::~RunLoopSource() { remove(); }

void RunLoopSource::remove() {
    auto loop = state_->loop.lock();
    if (!loop) {
        state_->valid = false;
        return;
    }
    std::lock_guard<std::mutex> g(loop->impl_->m);
    state_->valid = false;
    auto& list = loop->impl_->sources;
    list.erase(std::remove(list.begin(), list.end(), state_), list.end());
    loop->impl_->noteSourcesLocked();
}

}  // namespace platform
