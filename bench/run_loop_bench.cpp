// Posting blocks to a run loop from another thread and running them: batched throughput,
// the path a connection's requests take (perform, once with the explicit wake-up it used to
// add), the latency from a post to the block running on a sleeping thread, and the poster's
// cost of posting to many sleeping loops at once with and without a wake batch. Each is set
// against a plain queue written here (a mutex, a condition variable and a deque of
// std::function), measured in the same run, and printed as a ratio to it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The baseline: one consumer thread running what is pushed, until stopped.
class PlainQueue {
  public:
    PlainQueue()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(m_);
              for (;;) {
                  cv_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
                  if (queue_.empty()) return;
                  auto block = std::move(queue_.front());
                  queue_.pop_front();
                  lock.unlock();
                  block();
                  lock.lock();
              }
          }) {}
    ~PlainQueue() {
        {
            std::lock_guard<std::mutex> g(m_);
            stopped_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    void push(std::function<void()> block) {
        {
            std::lock_guard<std::mutex> g(m_);
            queue_.push_back(std::move(block));
        }
        cv_.notify_one();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool stopped_ = false;
    std::thread thread_;
};

// A run loop on a thread of its own, until destroyed.
class LoopThread {
  public:
    LoopThread()
        : thread_("bench.consumer", platform::QualityOfService::userInteractive, [this] {
              loop_ = platform::RunLoop::currentShared();
              ready_.signal();
              loop_->run();
          }) {
        thread_.start();
        ready_.wait();
    }
    ~LoopThread() {
        loop_->perform([loop = loop_] { loop->stop(); });
        thread_.join();
    }
    platform::RunLoop& loop() { return *loop_; }

  private:
    std::shared_ptr<platform::RunLoop> loop_;
    platform::Semaphore ready_;
    platform::Thread thread_;
};

// Seconds to post `blocks` blocks from this thread and see them all run.
enum class Path { perform, performThenWakeUp, plain };
double postAndRun(Path path, long blocks) {
    std::atomic<long> ran{0};
    const auto start = Clock::now();
    if (path == Path::plain) {
        PlainQueue queue;
        for (long i = 0; i < blocks; ++i)
            queue.push([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
        while (ran.load() < blocks) std::this_thread::yield();
    } else {
        LoopThread consumer;
        for (long i = 0; i < blocks; ++i) {
            consumer.loop().perform([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
            if (path == Path::performThenWakeUp) consumer.loop().wakeUp();
        }
        while (ran.load() < blocks) std::this_thread::yield();
    }
    return secondsSince(start);
}

void BM_PostAndRunBlocksFromAnotherThread(benchmark::State& state) {
    const int64_t blocks = state.range(0);
    for (auto _ : state) {
        std::shared_ptr<platform::RunLoop> loop;
        platform::Semaphore ready;
        int64_t ran = 0;
        platform::Thread consumer("bench.consumer", platform::QualityOfService::userInteractive,
                                  [&] {
                                      loop = platform::RunLoop::currentShared();
                                      ready.signal();
                                      loop->run();
                                  });
        consumer.start();
        ready.wait();
        std::thread producer([&] {
            for (int64_t i = 0; i < blocks; ++i) loop->perform([&ran] { ++ran; });
            loop->perform([&] { loop->stop(); });
        });
        producer.join();
        consumer.join();
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * blocks);
    state.counters["blocks/s"] =
        benchmark::Counter(double(state.iterations() * blocks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostAndRunBlocksFromAnotherThread)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A connection's requests: one block at a time, each posted on its own.
void connectionPath(benchmark::State& state, Path path) {
    const long blocks = state.range(0);
    double loopSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        loopSeconds += postAndRun(path, blocks);
        plainSeconds += postAndRun(Path::plain, blocks);
    }
    const double n = static_cast<double>(state.iterations() * blocks);
    state.counters["ns_per_block"] = 1e9 * loopSeconds / n;
    state.counters["plain_ns_per_block"] = 1e9 * plainSeconds / n;
    state.counters["ratio_to_plain"] = plainSeconds > 0 ? loopSeconds / plainSeconds : 0;
}
void BM_PerformThenWakeUp(benchmark::State& state) {
    connectionPath(state, Path::performThenWakeUp);
}
void BM_Perform(benchmark::State& state) {
    connectionPath(state, Path::perform);
}
BENCHMARK(BM_PerformThenWakeUp)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Perform)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One post at a time to a thread that sleeps: from the post to the block running.
template <class Post>
std::vector<double> latencies(int posts, Post post) {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(posts));
    for (int i = 0; i < posts; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the thread sleep
        std::atomic<bool> done{false};
        double latency = 0;
        const auto posted = Clock::now();
        post([&] {
            latency = secondsSince(posted);
            done.store(true);
        });
        while (!done.load()) std::this_thread::yield();
        out.push_back(latency);
    }
    std::sort(out.begin(), out.end());
    return out;
}

double at(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

void BM_PostToRunLatency(benchmark::State& state) {
    const int posts = static_cast<int>(state.range(0));
    std::vector<double> loop, plain;
    for (auto _ : state) {
        {
            LoopThread consumer;
            auto l = latencies(
                posts, [&](std::function<void()> b) { consumer.loop().perform(std::move(b)); });
            loop.insert(loop.end(), l.begin(), l.end());
        }
        PlainQueue queue;
        auto p = latencies(posts, [&](std::function<void()> b) { queue.push(std::move(b)); });
        plain.insert(plain.end(), p.begin(), p.end());
    }
    std::sort(loop.begin(), loop.end());
    std::sort(plain.begin(), plain.end());
    state.counters["median_us"] = 1e6 * at(loop, 0.5);
    state.counters["p90_us"] = 1e6 * at(loop, 0.9);
    state.counters["plain_median_us"] = 1e6 * at(plain, 0.5);
    state.counters["plain_p90_us"] = 1e6 * at(plain, 0.9);
    state.counters["median_ratio_to_plain"] =
        at(plain, 0.5) > 0 ? at(loop, 0.5) / at(plain, 0.5) : 0;
}
BENCHMARK(BM_PostToRunLatency)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One block to each of many sleeping loops at once, as a display frame hands a write to
// every application it moves: the poster's processor time for the posts, one wake-up per
// loop against the posts of one wake batch, measured in the same run.
double posterCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double postToEach(std::vector<std::unique_ptr<LoopThread>>& loops, bool batched) {
    // Every loop asleep first, so that each post has to wake one.
    for (auto& l : loops) l->loop().waitUntilIdle();
    platform::Semaphore ran;
    const double before = posterCPUSeconds();
    {
        std::optional<platform::RunLoop::WakeBatch> batch;
        if (batched) batch.emplace();
        for (auto& l : loops) l->loop().perform([&ran] { ran.signal(); });
    }
    const double spent = posterCPUSeconds() - before;
    for (std::size_t i = 0; i < loops.size(); ++i) ran.wait();
    return spent;
}

void BM_PostToManySleepingLoops(benchmark::State& state) {
    std::vector<std::unique_ptr<LoopThread>> loops;
    for (long i = 0; i < state.range(0); ++i) loops.push_back(std::make_unique<LoopThread>());
    double eachSeconds = 0, batchedSeconds = 0;
    for (auto _ : state) {
        eachSeconds += postToEach(loops, false);
        batchedSeconds += postToEach(loops, true);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["poster_us"] = 1e6 * eachSeconds / n;
    state.counters["batched_poster_us"] = 1e6 * batchedSeconds / n;
    state.counters["batched_ratio"] = eachSeconds > 0 ? batchedSeconds / eachSeconds : 0;
}
BENCHMARK(BM_PostToManySleepingLoops)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
