#pragma once
// The kit's one entry point for the usage and limits of AI coding tools. Clients
// register demands under keys of their own; while one exists and the activity registry
// reports no pause, the engine watches the tools' files, reads limits on the reader's
// queue, asks the Codex app server when asked to, counts tokens in per-tool slots, and
// publishes one snapshot.
//
// Made, used and destroyed on the main thread; slow work runs on other queues and posts
// its result back with the generation it started under (older ones are dropped).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/aiusage/ai_usage_model.h"
#include "kit/aiusage/codex.h"
#include "kit/aiusage/file_access.h"
#include "kit/aiusage/limits_reader.h"
#include "kit/aiusage/token_counter.h"
#include "kit/aiusage/watches.h"
#include "kit/services/monitor_core.h"
#include "kit/services/orrinvel_activity.h"
#include "platform/dispatch.h"

namespace orrinvel {

// What the engine needs of the kit's pause registry: whether a pause is in force, and
// handlers run on the main thread when the first pause begins and when the last ends.
class AIUsageActivity {
  public:
    virtual ~AIUsageActivity() = default;
    virtual bool isPaused() const = 0;
    virtual void addWakeHandler(std::function<void()> handler) = 0;
    virtual void addPauseHandler(std::function<void()> handler) = 0;
};

// A registry that can be paused by hand (the default never is).
class AIUsageManualActivity final : public AIUsageActivity {
  public:
    bool isPaused() const override { return paused_; }
    void addWakeHandler(std::function<void()> handler) override { wake_.push_back(std::move(handler)); }
    void addPauseHandler(std::function<void()> handler) override { pause_.push_back(std::move(handler)); }
    void setPaused(bool paused);

  private:
    bool paused_ = false;
    std::vector<std::function<void()>> wake_, pause_;
};

// The kit's own pause registry: paused while the Mac sleeps, the screens sleep, the
// session is away or the screen is locked.
class AIUsageKitActivity final : public AIUsageActivity {
  public:
    explicit AIUsageKitActivity(std::shared_ptr<OrrinvelActivity> tracker) : tracker_(std::move(tracker)) {}
    bool isPaused() const override { return !tracker_->isActive(); }
    void addWakeHandler(std::function<void()> handler) override { tracker_->onWake(std::move(handler)); }
    void addPauseHandler(std::function<void()> handler) override { tracker_->onPause(std::move(handler)); }

  private:
    std::shared_ptr<OrrinvelActivity> tracker_;
};

class AIUsageEngine : public std::enable_shared_from_this<AIUsageEngine> {
  public:
    struct Configuration {
        std::vector<AIUsageTool> tools;
        std::string clientName;
        std::string clientTitle;
    };

    struct Demand {
        enum class Tokens { never = 0, whenLimitsUnknown = 1, always = 2 };
        static std::optional<Tokens> tokensFromRaw(int raw);
        static std::string_view name(Tokens tokens);

        Tokens tokens = Tokens::never;
        bool asksCodex = false;
        friend bool operator==(const Demand&, const Demand&) = default;
    };

    struct TokenSlot {
        std::shared_ptr<AIUsageTokenCounter> counter;
        bool active = false;
        std::unique_ptr<AIUsageFolderWatch> watch;
        std::optional<std::set<std::string>> changed = std::set<std::string>{};
        std::shared_ptr<platform::WorkItem> work;
        // The counts on the counter's queue, one at a time.
        std::unique_ptr<MonitorCore<AIUsageTokenUse>> counts;
        bool again = false;
        std::optional<AIUsageTokenUse> use;
    };

    struct Environment {
        AIUsageRoots roots = AIUsageRoots::current();
        const AIUsageFiles* files = &AIUsageFiles::system();
        std::shared_ptr<AIUsageActivity> activity = std::make_shared<AIUsageManualActivity>();
        AIUsageCodex::AskOptions codexAsk{};
    };

    static constexpr double kCodexAskSpacing = 60;

    static std::shared_ptr<AIUsageEngine> create(Configuration configuration, Environment environment);
    // On the kit's shared pause registry.
    static std::shared_ptr<AIUsageEngine> create(Configuration configuration);
    ~AIUsageEngine();
    AIUsageEngine(const AIUsageEngine&) = delete;
    AIUsageEngine& operator=(const AIUsageEngine&) = delete;

    void demand(const std::string& key, std::optional<Demand> demand);
    void removeAllDemands();
    void refresh();
    void reload();
    void startOver();
    std::vector<std::string> debugLines() const;

    const AIUsageSnapshot& snapshot() const { return snapshot_; }
    std::optional<AIUsageSnapshot> demo;
    const AIUsageSnapshot& shown() const { return demo ? *demo : snapshot_; }
    bool isRunning() const;
    const Configuration& configuration() const { return configuration_; }
    Demand combinedDemand() const;
    // Called on the main thread after every published change of the snapshot.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    bool wantsTokens(AIUsageTool tool, Time now) const;
    const std::map<AIUsageTool::Value, TokenSlot>& slots() const { return slots_; }
    AIUsageReader& reader() { return *reader_; }
    // Waits until the reader's and every counter's queue have nothing left (tests).
    void drainQueues();

  private:
    AIUsageEngine(Configuration configuration, Environment environment);
    void install();
    bool demanded() const { return !demands_.empty() && !environment_.activity->isPaused(); }
    bool configured(AIUsageTool tool) const;
    void publish(const AIUsageSnapshot& next);

    void updateWatching();
    void startWatches();
    void startCodexWatch();
    void updateBridgeWatches(const std::optional<AIUsageStatusLineState>& state);
    void stopWatches();
    void scheduleLimitsRead(double delay);
    void runLimitsRead();
    void applyLimits(const AIUsageReader::Limits& limits, int64_t generation);
    void askCodex();
    void applyCodexAnswer(const std::optional<AIUsageReport>& report, int64_t generation);
    static AIUsageReport mergeCodexReport(const std::optional<AIUsageReport>& old, const AIUsageReport& next);
    void scheduleResetRefresh();

    void updateTokenSlots();
    std::unique_ptr<AIUsageFolderWatch> slotWatch(AIUsageTool tool, const TokenSlot& slot);
    void retrySlotWatches();
    void scheduleTokenCount(AIUsageTool tool, double delay);
    void runTokenCount(AIUsageTool tool);
    void applyTokenUse(AIUsageTool tool, const AIUsageTokenUse& use, int64_t generation);

    template <typename F>
    std::function<void()> weakly(F f);

    AIUsageSnapshot snapshot_;
    Configuration configuration_;
    Environment environment_;
    std::map<std::string, Demand> demands_;
    std::unique_ptr<AIUsageReader> reader_;
    std::map<AIUsageTool::Value, TokenSlot> slots_;
    std::shared_ptr<platform::WorkItem> tokensCheck_;
    std::shared_ptr<platform::WorkItem> codexReset_;
    int64_t generation_ = 0;
    bool watching_ = false;
    std::unique_ptr<AIUsageFileWatch> configWatch_, settingsWatch_, bridgeWatch_, seenWatch_;
    std::optional<AIUsageStatusLineState> bridgeState_;
    std::unique_ptr<AIUsageFolderWatch> codexWatch_;
    std::shared_ptr<platform::WorkItem> limitsWork_;
    std::optional<std::string> codexHint_;
    bool limitsAgain_ = false;
    std::optional<Time> codexAsked_;
    struct Counts {
        int64_t limits = 0, tokens = 0, codexAsks = 0;
    } counts_;
    std::function<void()> onChange_;
    // At most one limits read (on the reader's queue) and one Codex ask (on the utility
    // queue) at a time; each result carries the generation it started under, as a result
    // from before a start-over still ends its read.
    MonitorCore<AIUsageSnapshot> limitsReads_;
    MonitorCore<AIUsageSnapshot> codexAsks_{{}};
};

}  // namespace orrinvel
