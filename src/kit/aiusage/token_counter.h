#pragma once
// The interface every AI tool's token counter offers the engine, the factory and the
// installed-tool test, and what the counters share: pacing to a share of one processor,
// the reply store that counts each reply once, and a read-only SQLite handle.
//
// A counter's `count` and `reset` run only on its own serial queue; `queue`, `folders`,
// `latency` and `isRelevant` read constants and may be called from any thread.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/aiusage/ai_usage_model.h"
#include "kit/aiusage/file_access.h"
#include "platform/dispatch.h"

namespace orrinvel {

class AIUsageTokenCounter {
  public:
    virtual ~AIUsageTokenCounter() = default;
    virtual AIUsageTool tool() const = 0;
    virtual platform::DispatchQueue& queue() = 0;
    virtual std::vector<std::string> folders() const = 0;
    virtual double latency() const = 0;
    virtual bool isRelevant(const std::string& path) const = 0;
    // With no paths counts everything again; with paths it may look only at those.
    virtual AIUsageTokenUse count(const std::optional<std::set<std::string>>& changed,
                                  Time now) = 0;
    virtual void reset() = 0;
};

// The queue label of a tool's counter: "app.quennorbask.ai-usage." and its raw name.
std::string counterQueueLabel(AIUsageTool tool);

// One counter per tool that has one (none for Codex).
std::shared_ptr<AIUsageTokenCounter> makeTokenCounters(AIUsageTool tool, const AIUsageRoots& roots,
                                                       const AIUsageFiles& files = AIUsageFiles::system());
// Whether the tool's marker files are present.
bool installedTools(AIUsageTool tool, const AIUsageRoots& roots,
                    const AIUsageFiles& files = AIUsageFiles::system());

struct AIUsagePace {
    double share = 0.15;
    double wall = 0;  // uptime when the count began
    double cpu = 0;   // the counting thread's processor time then

    static AIUsagePace start(const AIUsagePaceClock& clock, double share = 0.15) {
        return {share, clock.uptime(), clock.threadCPU()};
    }
};

// Sleeps the calling thread when it has used more processor time than its share
// (the first 40 ms are free; one sleep lasts at most 0.5 s). Returns the sleep taken.
double keepPace(const AIUsagePace& pace, const AIUsagePaceClock& clock = AIUsagePaceClock::system());

// A 64-bit hash of bytes, seeded once per process: stable for the life of the process.
uint64_t aiUsageHash(std::string_view bytes);
uint64_t aiUsageHash(std::string_view first, std::string_view second);

struct AIUsageReplies {
    struct Entry {
        int64_t minute = 0;
        int64_t tokens = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::unordered_map<int64_t, Entry> replies;

    // Inserts or replaces the reply's entry.
    void record(int64_t key, int64_t minute, int64_t tokens) { replies[key] = {minute, tokens}; }
    // Drops the entries before the cut-off minute and sums the rest per minute.
    std::map<int64_t, int64_t> minutes(int64_t since);
};

// A read-only SQLite connection, closed when the object goes.
class AIUsageDatabase {
  public:
    // None when no regular file is at the path (nothing is created; a FIFO, socket or
    // device is refused without blocking) or it does not open.
    static std::unique_ptr<AIUsageDatabase> open(const std::string& path,
                                                 const AIUsageFiles& files = AIUsageFiles::system());
    ~AIUsageDatabase();
    AIUsageDatabase(const AIUsageDatabase&) = delete;
    AIUsageDatabase& operator=(const AIUsageDatabase&) = delete;

    sqlite3* handle() const { return handle_; }
    bool hasTable(const std::string& name) const;
    // The URI a path opens with: its percent-encoded file URL and "?mode=ro".
    static std::string uri(const std::string& path);

  private:
    explicit AIUsageDatabase(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle_;
};

}  // namespace orrinvel
