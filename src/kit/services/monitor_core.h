#pragma once
// The core every kit monitor shares: demand keys whose first starts the monitor's
// watches and whose last stops them, reads on a background queue whose results come
// back to the main thread, a named policy for results that went stale on the way, and
// a demonstration value that stands in for live readings.
//
// A monitor owns its core as a member and keeps its own published fields; the core
// calls back into it only on the main thread, and never once it is destroyed. Main
// thread, except the reads themselves and `Ticket::post`, which run anywhere.
//
// A result is stale, and dropped, when the watches stopped (the last key went, or a
// demonstration value stopped them), when a demonstration value was set or cleared,
// or, under `ReadPolicy::latestWins`, when a newer read was asked for. While a
// demonstration value is set, reads are refused and posts are dropped.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/dispatch.h"
#include "platform/queues.h"
#include "platform/thread.h"

namespace orrinvel {

// What happens to a read asked for while another is under way.
enum class ReadPolicy {
    // One read at a time: requests made during it merge into one read after it.
    mergeRepeats,
    // Every request reads at once; only the result of the newest one is published.
    latestWins,
};

// Whether a demonstration value stops the watches while it is set.
enum class DemoWatches { keep, stop };

template <class Demo>
class MonitorCore {
  public:
    // Runs a block on some worker thread.
    using Executor = std::function<void(std::function<void()>)>;

    struct Options {
        ReadPolicy policy = ReadPolicy::mergeRepeats;
        DemoWatches demoWatches = DemoWatches::keep;
        // Called on the main thread when the watches start and when they stop.
        std::function<void()> startWatches{};
        std::function<void()> stopWatches{};
        // Where reads run; none: the utility global queue.
        Executor readOn{};
    };

    // A pass taken on the main thread while watching: a block posted through it runs
    // on the main thread only if no stop or demonstration change came in between.
    class Ticket {
      public:
        // Any thread.
        void post(std::function<void()> publish) const {
            platform::mainQueue().async([ticket = *this, publish = std::move(publish)] {
                if (ticket.isCurrent()) publish();
            });
        }

        // Main thread: whether what comes through it would still be published.
        bool isCurrent() const {
            auto self = core_.lock();
            return self && (*self)->run_ == run_ && !(*self)->demo_;
        }

      private:
        friend class MonitorCore;
        Ticket(std::weak_ptr<MonitorCore*> core, int run) : core_(std::move(core)), run_(run) {}
        std::weak_ptr<MonitorCore*> core_;
        int run_;
    };

    explicit MonitorCore(Options options) : options_(std::move(options)) {
        if (!options_.readOn)
            options_.readOn = [](std::function<void()> block) {
                platform::GlobalQueue::utility().async(std::move(block));
            };
    }
    // Results still on their way are dropped; the watches are not stopped here (the
    // monitor ends its own resources).
    ~MonitorCore() = default;
    MonitorCore(const MonitorCore&) = delete;
    MonitorCore& operator=(const MonitorCore&) = delete;

    // Adds (`on`) or removes `key`; the first key starts the watches, the last one gone
    // stops them. True while some key remains.
    bool setDemand(const std::string& key, bool on) {
        platform::assertMainThread();
        if (on)
            keys_.insert(key);
        else
            keys_.erase(key);
        syncWatches();
        return !keys_.empty();
    }
    const std::set<std::string>& keys() const { return keys_; }
    bool hasDemand() const { return !keys_.empty(); }

    // Starts and stops the watches whatever the keys; each does nothing when already so.
    void start() {
        platform::assertMainThread();
        if (watching_) return;
        watching_ = true;
        if (options_.startWatches) options_.startWatches();
    }
    void stop() {
        platform::assertMainThread();
        if (!watching_) return;
        watching_ = false;
        ++run_;
        dropReads();
        followUp_ = nullptr;
        if (options_.stopWatches) options_.stopWatches();
    }
    bool isWatching() const { return watching_; }

    // Runs `read` on the read queue and hands its result to `done` on the main thread
    // while it is still current; `dropped`, when given, runs there instead when it went
    // stale. False when nothing started now: a demonstration value is set, or (merging
    // repeats) a read is under way and this one will follow it.
    template <class Reading>
    bool read(std::function<Reading()> read, std::function<void(Reading)> done,
              std::function<void()> dropped = {}) {
        platform::assertMainThread();
        if (demo_) return false;
        if (options_.policy == ReadPolicy::mergeRepeats && reading_) {
            followUp_ = [this, read = std::move(read), done = std::move(done),
                         dropped = std::move(dropped)]() mutable {
                this->read<Reading>(std::move(read), std::move(done), std::move(dropped));
            };
            return false;
        }
        if (options_.policy == ReadPolicy::latestWins) ++readGeneration_;
        reading_ = true;
        options_.readOn([core = std::weak_ptr<MonitorCore*>(self_), generation = readGeneration_,
                         read = std::move(read), done = std::move(done),
                         dropped = std::move(dropped)]() mutable {
            Reading reading = read();
            platform::mainQueue().async([core, generation, done = std::move(done),
                                         dropped = std::move(dropped),
                                         reading = std::move(reading)]() mutable {
                if (auto self = core.lock()) (*self)->finish(generation, done, dropped, reading);
            });
        });
        return true;
    }
    bool isReading() const { return reading_; }
    // Whether a read asked for during the one under way waits to follow it.
    bool hasFollowUp() const { return followUp_ != nullptr; }

    // Drops the result of every read under way; a waiting follow-up still runs after
    // the next read that is published.
    void dropReads() {
        ++readGeneration_;
        reading_ = false;
    }

    Ticket ticket() const {
        platform::assertMainThread();
        return Ticket(self_, run_);
    }

    const std::optional<Demo>& demo() const { return demo_; }
    // Sets or clears the demonstration value, dropping every result under way. Under
    // `DemoWatches::stop` a value stops the watches and clearing it starts them again
    // while keys remain.
    void setDemo(std::optional<Demo> demo) {
        platform::assertMainThread();
        demo_ = std::move(demo);
        ++run_;
        dropReads();
        if (options_.demoWatches == DemoWatches::stop) syncWatches();
    }

    // Raised by every stop and every demonstration change.
    int run() const { return run_; }

  private:
    void syncWatches() {
        bool wanted =
            !keys_.empty() && !(options_.demoWatches == DemoWatches::stop && demo_.has_value());
        if (wanted)
            start();
        else
            stop();
    }

    template <class Reading>
    void finish(int generation, std::function<void(Reading)>& done, std::function<void()>& dropped,
                Reading& reading) {
        if (generation != readGeneration_ || demo_) {
            if (dropped) dropped();
            return;
        }
        reading_ = false;
        done(std::move(reading));
        if (followUp_ && !reading_) std::exchange(followUp_, nullptr)();
    }

    Options options_;
    std::set<std::string> keys_;
    std::optional<Demo> demo_;
    bool watching_ = false;
    bool reading_ = false;
    int run_ = 0;
    int readGeneration_ = 0;
    std::function<void()> followUp_;
    std::shared_ptr<MonitorCore*> self_ = std::make_shared<MonitorCore*>(this);
};

}  // namespace orrinvel
