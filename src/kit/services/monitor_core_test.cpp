#include "kit/services/monitor_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/sync.h"

namespace orrinvel {
namespace {

using platform::RunLoop;

// One scripted action on a core whose reads run on real worker threads, each held
// at its gate until the script releases it.
struct Step {
    enum Kind {
        add,        // demand key
        remove,     // demand key
        request,    // a read that returns `value`; `started` says whether it starts now
        release,    // lets the read of `value` end and runs the main loop
        demo,       // sets `value` as the demonstration value
        clearDemo,  //
        take,       // a ticket, kept as the script's one ticket
        post,       // posts `value` through the kept ticket from another thread
        destroy,    // the core, with whatever is under way
    };
    Kind kind;
    std::string key{};
    int value = 0;
    bool started = true;
};

struct Case {
    std::string name;
    ReadPolicy policy;
    DemoWatches demoWatches;
    std::vector<Step> steps;
    std::vector<int> shown;    // results handed to the monitor, in order
    std::vector<int> reads;    // reads that ran
    int dropped;               // stale results the monitor was told of
    int starts;
    int stops;
};

Step add(std::string key) { return {Step::add, std::move(key)}; }
Step remove(std::string key) { return {Step::remove, std::move(key)}; }
Step request(int value, bool started = true) { return {Step::request, {}, value, started}; }
Step release(int value) { return {Step::release, {}, value}; }
Step demo(int value) { return {Step::demo, {}, value}; }
Step clearDemo() { return {Step::clearDemo}; }
Step take() { return {Step::take}; }
Step post(int value) { return {Step::post, {}, value}; }
Step destroy() { return {Step::destroy}; }

constexpr auto merge = ReadPolicy::mergeRepeats;
constexpr auto latest = ReadPolicy::latestWins;
constexpr auto keep = DemoWatches::keep;
constexpr auto stopsWatches = DemoWatches::stop;

class Script {
  public:
    explicit Script(const Case& c) {
        core_ = std::make_unique<MonitorCore<int>>(MonitorCore<int>::Options{
            .policy = c.policy,
            .demoWatches = c.demoWatches,
            .startWatches = [this] { ++starts; },
            .stopWatches = [this] { ++stops; },
            .readOn =
                [this](std::function<void()> block) {
                    pool_.async([this, block = std::move(block)] {
                        block();
                        ended_.signal();
                    });
                },
        });
    }
    ~Script() {
        // Nothing may stay blocked: open every gate, let the pool finish, drain the
        // main loop of what the reads posted.
        {
            std::lock_guard<std::mutex> g(lock_);
            for (auto& [value, gate] : gates_) gate->signal();
        }
        pool_.waitUntilIdle();
        RunLoop::main().runUntilIdle();
    }

    void run(const Step& step) {
        switch (step.kind) {
            case Step::add:
                core_->setDemand(step.key, true);
                break;
            case Step::remove:
                core_->setDemand(step.key, false);
                break;
            case Step::request: {
                auto gate = gateFor(step.value);
                int value = step.value;
                bool started = core_->read<int>(
                    [this, gate, value] {
                        {
                            std::lock_guard<std::mutex> g(lock_);
                            reads.push_back(value);
                        }
                        gate->wait();
                        return value;
                    },
                    [this](int v) { shown.push_back(v); }, [this] { ++dropped; });
                EXPECT_EQ(started, step.started) << "request " << step.value;
                break;
            }
            case Step::release:
                gateFor(step.value)->signal();
                ended_.wait();
                RunLoop::main().runUntilIdle();
                break;
            case Step::demo:
                core_->setDemo(step.value);
                break;
            case Step::clearDemo:
                core_->setDemo(std::nullopt);
                break;
            case Step::take:
                ticket_.emplace(core_->ticket());
                break;
            case Step::post: {
                std::thread poster([ticket = *ticket_, value = step.value, this] {
                    ticket.post([this, value] { shown.push_back(value); });
                });
                poster.join();
                RunLoop::main().runUntilIdle();
                break;
            }
            case Step::destroy:
                core_.reset();
                break;
        }
    }

    std::vector<int> startedReads() {
        std::lock_guard<std::mutex> g(lock_);
        return reads;
    }

    std::vector<int> shown;
    int dropped = 0;
    int starts = 0;
    int stops = 0;

  private:
    std::shared_ptr<platform::Semaphore> gateFor(int value) {
        std::lock_guard<std::mutex> g(lock_);
        auto& gate = gates_[value];
        if (!gate) gate = std::make_shared<platform::Semaphore>();
        return gate;
    }

    platform::GlobalQueue pool_{"test.monitor-core", platform::QualityOfService::utility};
    platform::Semaphore ended_;
    std::mutex lock_;
    std::map<int, std::shared_ptr<platform::Semaphore>> gates_;  // guarded by lock_
    std::vector<int> reads;                                      // guarded by lock_
    std::unique_ptr<MonitorCore<int>> core_;
    std::optional<MonitorCore<int>::Ticket> ticket_;
};

TEST(MonitorCore, DropsWhatWentStaleOnTheWay) {
    const Case cases[] = {
        {"a read under no demand is published", merge, keep,
         {request(1), release(1)}, {1}, {1}, 0, 0, 0},
        {"demand dropped mid-read", merge, keep,
         {add("a"), request(1), remove("a"), release(1)}, {}, {1}, 1, 1, 1},
        {"demand dropped mid-read, latest wins", latest, keep,
         {add("a"), request(1), remove("a"), release(1)}, {}, {1}, 1, 1, 1},
        {"demand dropped mid-read takes the waiting follow-up with it", merge, keep,
         {add("a"), request(1), request(2, false), remove("a"), release(1)}, {}, {1}, 1, 1, 1},
        {"demand back after a drop reads afresh beside the stale read", merge, keep,
         {add("a"), request(1), remove("a"), add("a"), request(2), release(2), release(1)},
         {2}, {1, 2}, 1, 2, 1},
        {"one of two keys removed mid-read keeps the result", merge, keep,
         {add("a"), add("b"), request(1), remove("a"), release(1), remove("b")},
         {1}, {1}, 0, 1, 1},
        {"last key removed stops once, removing it again nothing", latest, keep,
         {add("a"), add("b"), remove("b"), remove("a"), remove("a")}, {}, {}, 0, 1, 1},
        {"demonstration value set mid-read", merge, keep,
         {add("a"), request(1), demo(9), release(1), request(2, false)}, {}, {1}, 1, 1, 0},
        {"demonstration value set mid-read stops the watches", latest, stopsWatches,
         {add("a"), request(1), demo(9), release(1)}, {}, {1}, 1, 1, 1},
        {"demonstration value cleared restarts the watches, and reads run again", merge,
         stopsWatches,
         {add("a"), demo(9), clearDemo(), request(2), release(2)}, {2}, {2}, 0, 2, 1},
        {"demonstration value cleared without demand starts nothing", merge, stopsWatches,
         {demo(9), clearDemo()}, {}, {}, 0, 0, 0},
        {"demonstration value set and cleared mid-read", latest, keep,
         {add("a"), request(1), demo(9), clearDemo(), request(2), release(1), release(2)},
         {2}, {1, 2}, 1, 1, 0},
        {"repeats during a read merge into one follow-up", merge, keep,
         {add("a"), request(1), request(2, false), request(3, false), release(1), release(3)},
         {1, 3}, {1, 3}, 0, 1, 0},
        {"the latest read wins when an older one ends later", latest, keep,
         {add("a"), request(1), request(2), release(2), release(1)}, {2}, {1, 2}, 1, 1, 0},
        {"an older read ending first is dropped too", latest, keep,
         {add("a"), request(1), request(2), release(1), release(2)}, {2}, {1, 2}, 1, 1, 0},
        {"a ticket posts while its run lasts", merge, keep,
         {add("a"), take(), post(5), post(6)}, {5, 6}, {}, 0, 1, 0},
        {"a ticket from before a stop posts nothing", merge, keep,
         {add("a"), take(), remove("a"), add("a"), post(5)}, {}, {}, 0, 2, 1},
        {"a ticket posts nothing over a demonstration value", merge, keep,
         {add("a"), demo(9), take(), post(5)}, {}, {}, 0, 1, 0},
        {"a destroyed core hands nothing back", latest, keep,
         {add("a"), request(1), take(), destroy(), release(1), post(5)}, {}, {1}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script(c);
        for (const auto& step : c.steps) script.run(step);
        EXPECT_EQ(script.shown, c.shown);
        // Reads on the concurrent pool start in either order.
        auto started = script.startedReads();
        auto reads = c.reads;
        std::sort(started.begin(), started.end());
        std::sort(reads.begin(), reads.end());
        EXPECT_EQ(started, reads);
        EXPECT_EQ(script.dropped, c.dropped);
        EXPECT_EQ(script.starts, c.starts);
        EXPECT_EQ(script.stops, c.stops);
    }
}

TEST(MonitorCore, StartAndStopHoldWithoutKeys) {
    int starts = 0, stops = 0;
    MonitorCore<int> core({.startWatches = [&] { ++starts; }, .stopWatches = [&] { ++stops; }});
    core.start();
    core.start();
    EXPECT_TRUE(core.isWatching());
    core.setDemand("a", true);
    core.setDemand("a", false);
    EXPECT_FALSE(core.isWatching()) << "the last key stops an explicit start too";
    core.stop();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace orrinvel
