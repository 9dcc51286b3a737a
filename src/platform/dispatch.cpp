#include "platform/dispatch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <mutex>

#include "platform/unique_fd.h"

#include "platform/clock.h"
#include "platform/sync.h"

namespace platform {

std::shared_ptr<WorkItem> WorkItem::make(std::function<void()> block) {
    return std::shared_ptr<WorkItem>(new WorkItem(std::move(block)));
}

void WorkItem::perform() {
    if (!isCancelled() && block_) block_();
}

void DispatchQueue::async(std::function<void()> block) {
    runLoop().perform(std::move(block), RunLoopMode::commonModes);
}

void DispatchQueue::async(std::shared_ptr<WorkItem> item) {
    async([item] { item->perform(); });
}

void DispatchQueue::asyncAfter(double seconds, std::function<void()> block) {
    runLoop().addTimer(mediaTime() + seconds, 0,
                       [block = std::move(block)](Timer&) { block(); });
}

void DispatchQueue::asyncAfter(double seconds, std::shared_ptr<WorkItem> item) {
    asyncAfter(seconds, [item] { item->perform(); });
}

namespace {

// Wall deadlines under the virtual clock: one clock observer, registered once, posts
// every deadline that the wall clock has reached.
class VirtualDeadlines final : public ClockObserver {
public:
    static VirtualDeadlines& shared() {
        static VirtualDeadlines* deadlines = [] {
            auto* d = new VirtualDeadlines;
            VirtualClock::addObserver(d);
            return d;
        }();
        return *deadlines;
    }

    void add(double deadline, std::weak_ptr<RunLoop> loop, std::function<void()> block) {
        std::lock_guard<std::mutex> g(m_);
        pending_.push_back({deadline, std::move(loop), std::move(block)});
    }
    void clockDidChange() override { postDue(); }
    void postDue() {
        std::vector<Entry> due;
        {
            std::lock_guard<std::mutex> g(m_);
            double now = wallTime();
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->deadline <= now) {
                    due.push_back(std::move(*it));
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& e : due)
            if (auto loop = e.loop.lock()) loop->perform(std::move(e.block), RunLoopMode::commonModes);
    }

private:
    struct Entry {
        double deadline;
        std::weak_ptr<RunLoop> loop;
        std::function<void()> block;
    };
    std::mutex m_;
    std::vector<Entry> pending_;
};

// A real wall deadline: a CLOCK_REALTIME timer descriptor with an absolute time, read on
// the queue's loop. It fires at once for a time already past, after a suspend too. The
// pending ones are kept here until they fire.
struct RealDeadline {
    UniqueFd fd;
    std::unique_ptr<RunLoopSource> source;
    std::function<void()> block;
};

std::mutex& realDeadlinesLock() {
    static std::mutex m;
    return m;
}

std::map<RealDeadline*, std::shared_ptr<RealDeadline>>& realDeadlines() {
    static auto* pending = new std::map<RealDeadline*, std::shared_ptr<RealDeadline>>;
    return *pending;
}

void fireRealDeadline(RealDeadline* key) {
    std::shared_ptr<RealDeadline> deadline;
    {
        std::lock_guard<std::mutex> g(realDeadlinesLock());
        auto it = realDeadlines().find(key);
        if (it == realDeadlines().end()) return;
        uint64_t expirations = 0;
        if (::read(it->second->fd.get(), &expirations, sizeof expirations) < 0 && errno == EAGAIN) return;
        deadline = std::move(it->second);
        realDeadlines().erase(it);
    }
    auto block = std::move(deadline->block);
    deadline->source.reset();
    if (block) block();
}

}  // namespace

void DispatchQueue::asyncAt(double wallDeadline, std::function<void()> block) {
    if (VirtualClock::isInstalled()) {
        auto& deadlines = VirtualDeadlines::shared();
        std::weak_ptr<RunLoop> loop = runLoop().shared_from_this();
        deadlines.add(wallDeadline, loop, std::move(block));
        // A timer at the same moment of media time makes advance() stop there.
        runLoop().addTimer(mediaTime() + std::max(0.0, wallDeadline - wallTime()), 0,
                           [](Timer&) { VirtualDeadlines::shared().postDue(); });
        deadlines.postDue();
        return;
    }
    auto deadline = std::make_shared<RealDeadline>();
    deadline->fd.reset(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    double unix = wallDeadline + kReferenceDateUnixOffset;
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(unix);
    spec.it_value.tv_nsec = static_cast<long>((unix - static_cast<double>(spec.it_value.tv_sec)) * 1e9);
    if (spec.it_value.tv_sec <= 0 && spec.it_value.tv_nsec <= 0) spec.it_value.tv_nsec = 1;
    if (!deadline->fd || ::timerfd_settime(deadline->fd.get(), TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
        async(std::move(block));
        return;
    }
    deadline->block = std::move(block);
    RealDeadline* key = deadline.get();
    std::lock_guard<std::mutex> g(realDeadlinesLock());
    deadline->source = runLoop().addSource(deadline->fd.get(), [key] { fireRealDeadline(key); },
                                           RunLoopMode::commonModes);
    realDeadlines()[key] = std::move(deadline);
}

void DispatchQueue::asyncAt(double wallDeadline, std::shared_ptr<WorkItem> item) {
    asyncAt(wallDeadline, [item] { item->perform(); });
}

void DispatchQueue::sync(const std::function<void()>& block) {
    if (isCurrent()) {
        block();
        return;
    }
    // The guard signals when the block has run or was dropped by a stopping queue.
    struct Done {
        Semaphore semaphore;
    };
    struct Signal {
        explicit Signal(Done* d) : done(d) {}
        Signal(const Signal&) = delete;
        ~Signal() { done->semaphore.signal(); }
        Done* done;
    };
    Done done;
    auto signal = std::make_shared<Signal>(&done);
    runLoop().perform([&block, signal] { block(); }, RunLoopMode::commonModes);
    signal.reset();
    done.semaphore.wait();
}

namespace {

class MainQueue final : public DispatchQueue {
public:
    bool isCurrent() const override { return isMainThread(); }
    RunLoop& runLoop() const override { return RunLoop::main(); }
};

}  // namespace

DispatchQueue& mainQueue() {
    static MainQueue queue;
    return queue;
}

SerialQueue::SerialQueue(std::string label, QualityOfService qos)
    : label_(std::move(label)), qos_(qos), thread_(label_, qos, [this] {
          loop_ = RunLoop::currentShared();
          started_.signal();
          loop_->run();
      }) {
    thread_.start();
    started_.wait();  // the loop exists before anyone posts to it
}

SerialQueue::~SerialQueue() { stop(); }

void SerialQueue::stop() {
    loop_->stop();
    thread_.join();
}

bool SerialQueue::isCurrent() const { return thread_.id() == std::this_thread::get_id(); }

}  // namespace platform
