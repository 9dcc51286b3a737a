#include "platform/dispatch.h"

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
