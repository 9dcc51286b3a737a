#pragma once
// The observable source of the kit's system-stats views.
//
// Clients register named demands (which counters, how often, whether they need
// chart history); the sampler reads the union of all demands at the fastest rate
// asked for, through one SystemStatsProbe on its own serial queue, and publishes a
// Snapshot (the latest reading and the rolling history) on the main thread, only
// when it changed. It samples nothing while no demand exists and skips ticks while
// its activity tracker reports a pause. The disk is read on its own 15 s clock.
//
// Every change of the merged demand restarts the cycle with a new generation: an
// immediate sample that only sets the probe's baselines, a charted sample 0.12 s
// later and a repeating timer; results of an older generation are dropped.
//
// Threads: everything here belongs to the main thread; the probe is touched only
// on the sampler's queue.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/services/monitor_core.h"
#include "kit/services/orrinvel_activity.h"
#include "kit/system/system_stats.h"
#include "platform/dispatch.h"
#include "platform/published.h"

namespace orrinvel {

class SystemStatsSampler : public platform::ObservableObject,
                           public std::enable_shared_from_this<SystemStatsSampler> {
  public:
    static constexpr double diskInterval = 15;
    static constexpr double firstSampleDelay = 0.12;

    struct Demand {
        SystemStatsParts parts;
        double interval = 1;
        bool keepsHistory = false;

        // The interval is clamped to 0.5…60 s.
        static Demand make(SystemStatsParts parts, double interval, bool keepsHistory);
        friend bool operator==(const Demand&, const Demand&) = default;
    };

    struct Snapshot {
        SystemStatsReading reading;
        SystemStatsHistory history;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // The raw results of one sample.
    struct Found {
        std::optional<SystemStatsProbe::CPU> cpu;
        std::optional<SystemStatsProbe::Memory> memory;
        std::optional<std::pair<double, double>> network;
        std::optional<double> gpu;
        std::optional<std::pair<std::int64_t, std::int64_t>> disk;
    };

    struct Options {
        SystemStatsRoots roots{};
        // None: the shared tracker.
        std::shared_ptr<OrrinvelActivity> activity{};
    };

    static std::shared_ptr<SystemStatsSampler> make(int historyCapacity, std::string label,
                                                    Options options);
    static std::shared_ptr<SystemStatsSampler> make(int historyCapacity, std::string label);
    // History capacity 60, queue "app.quennorbask.stats"; made on first use (main thread).
    static SystemStatsSampler& shared();
    static std::shared_ptr<SystemStatsSampler> sharedPointer();

    ~SystemStatsSampler();
    SystemStatsSampler(const SystemStatsSampler&) = delete;
    SystemStatsSampler& operator=(const SystemStatsSampler&) = delete;

    void setDemand(const Demand& demand, const std::string& key);
    void removeDemand(const std::string& key);

    bool isActive() const { return current_.has_value(); }
    platform::Published<Snapshot> snapshot{*this, Snapshot{}};
    const std::map<std::string, Demand>& demands() const { return demands_; }
    const std::optional<Demand>& current() const { return current_; }
    int samplesTaken() const { return samplesTaken_; }
    // Wall time of the last applied sample.
    std::optional<double> lastSampleDate() const { return lastSampleDate_; }
    int historyCapacity() const { return historyCapacity_; }

    const std::optional<Snapshot>& demo() const { return demo_; }
    void setDemo(std::optional<Snapshot> demo);

    // The scheduling state, for the views' diagnostics and the tests.
    int generation() const { return core_.run(); }
    double timerInterval() const { return timer_.isValid() ? timer_.interval() : 0; }
    double lastDiskTime() const { return lastDiskTime_; }
    platform::SerialQueue& queue() { return *queue_; }

  private:
    SystemStatsSampler(int historyCapacity, std::string label, Options options);

    std::optional<Demand> mergedDemand() const;
    void demandsChanged();
    void startSampling();
    void stopSampling();
    void clearStale(SystemStatsParts newParts);
    void tick(bool fromTimer);
    void apply(const Found& found, SystemStatsParts parts, bool feedsHistory, double now);

    std::map<std::string, Demand> demands_;
    std::optional<Demand> current_;
    std::optional<Snapshot> demo_;
    int samplesTaken_ = 0;
    std::optional<double> lastSampleDate_;
    int historyCapacity_;
    std::shared_ptr<SystemStatsProbe> probe_;
    std::shared_ptr<OrrinvelActivity> activity_;
    std::unique_ptr<platform::SerialQueue> queue_;
    ActivityTimer timer_;
    std::shared_ptr<platform::WorkItem> firstSample_;
    std::optional<double> lastHistoryTime_;
    double lastHistoryInterval_;
    double lastDiskTime_;
    std::map<int, double> lastRead_;
    // Each change of the merged demand stops and starts it again, so samples taken under
    // an older demand are dropped. Its demonstration value is not used: samples are still
    // taken and counted while `demo_` is shown.
    MonitorCore<Snapshot> core_;
};

// A view's registration with a sampler under a key of its own ("view." and a fresh
// UUID). Its end removes the key from the sampler, on the main queue.
class SystemStatsDemandToken {
  public:
    SystemStatsDemandToken();
    ~SystemStatsDemandToken();
    SystemStatsDemandToken(const SystemStatsDemandToken&) = delete;
    SystemStatsDemandToken& operator=(const SystemStatsDemandToken&) = delete;

    const std::string& key() const { return key_; }
    // Registers `demand` (none: removes the key) with `sampler`, leaving an earlier sampler.
    void update(const std::optional<SystemStatsSampler::Demand>& demand,
                const std::shared_ptr<SystemStatsSampler>& sampler);

  private:
    std::string key_;
    std::weak_ptr<SystemStatsSampler> sampler_;
};

// What a view attaches to ask for counters: the view's appear and disappear hooks
// and changes of `active` and of the demand update one token, which holds the demand
// while the view is on screen and active.
class SystemStatsDemandModifier {
  public:
    SystemStatsDemandModifier(SystemStatsSampler::Demand demand, bool active,
                              std::shared_ptr<SystemStatsSampler> sampler);

    void onAppear();
    void onDisappear();
    void activeChanged(bool active);
    void demandChanged(const SystemStatsSampler::Demand& demand);

    const SystemStatsDemandToken& token() const { return *token_; }
    bool onScreen() const { return onScreen_; }

  private:
    void sync();

    SystemStatsSampler::Demand demand_;
    bool active_;
    std::shared_ptr<SystemStatsSampler> sampler_;
    std::unique_ptr<SystemStatsDemandToken> token_;
    bool onScreen_ = false;
};

// The modifier a view attaches; no sampler means the shared one.
SystemStatsDemandModifier systemStatsDemand(const SystemStatsSampler::Demand& demand, bool active,
                                            std::shared_ptr<SystemStatsSampler> sampler = nullptr);

}  // namespace orrinvel
