// Posting blocks to a run loop from another thread and running them.
#include <benchmark/benchmark.h>

#include <thread>

#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

void BM_PostAndRunBlocksFromAnotherThread(benchmark::State& state) {
    const int64_t blocks = state.range(0);
    for (auto _ : state) {
        std::shared_ptr<platform::RunLoop> loop;
        platform::Semaphore ready;
        int64_t ran = 0;
        platform::Thread consumer("bench.consumer", platform::QualityOfService::userInteractive, [&] {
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
BENCHMARK(BM_PostAndRunBlocksFromAnotherThread)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
