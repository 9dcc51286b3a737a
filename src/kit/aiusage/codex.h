#pragma once
// Codex's rate limits, asked live from its app server (a child speaking line-based
// JSON-RPC on its standard streams) or read from the tail of its newest rollout log,
// plus finding its executable and the child's environment. Reads only.
//
// askCodexAppServer blocks its calling thread (never the main thread) for the whole
// conversation; readCodexSessionLog runs on the limits reader's queue, which owns the
// log record. The rest keeps no state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kit/aiusage/ai_usage_model.h"
#include "kit/aiusage/file_access.h"

namespace orrinvel {

// Where the limits reader is in the rollout log it follows.
struct AIUsageCodexLog {
    std::optional<std::string> path;
    uint64_t offset = 0;
    std::optional<AIUsageReport> report;
    friend bool operator==(const AIUsageCodexLog&, const AIUsageCodexLog&) = default;
};

struct AIUsageCodex {
    struct AskOptions {
        // Real seconds before a child that has not answered is ended.
        double timeout = 20;
        // Real seconds between SIGTERM and SIGKILL.
        double grace = 2;
        // The longest line the server may send.
        size_t maxLine = 1 << 20;
    };

    // The nine standard places, or the roots' own list.
    static std::vector<std::string> candidates(const AIUsageRoots& roots);
    // The first candidate that is a safe executable (see isSafeExecutable).
    static std::optional<std::string> findCodexBinary(const AIUsageRoots& roots,
                                                      const AIUsageFiles& files = AIUsageFiles::system());
    static bool codexIsInstalled(const AIUsageRoots& roots,
                                 const AIUsageFiles& files = AIUsageFiles::system());
    // A regular executable file owned by the user or root, writable by no one else.
    static bool isSafeExecutable(const std::string& path);
    // The program's environment ("NAME=value") with PATH put together for the child.
    static std::vector<std::string> codexEnvironmentPath(const AIUsageRoots& roots);
    static std::string childPath(const AIUsageRoots& roots, const std::optional<std::string>& path);

    static std::optional<AIUsageReport> askCodexAppServer(const std::string& executable,
                                                          const std::string& clientName,
                                                          const std::string& clientTitle,
                                                          const AIUsageRoots& roots,
                                                          const AskOptions& options);
    static std::optional<AIUsageReport> askCodexAppServer(const std::string& executable,
                                                          const std::string& clientName,
                                                          const std::string& clientTitle,
                                                          const AIUsageRoots& roots) {
        return askCodexAppServer(executable, clientName, clientTitle, roots, AskOptions{});
    }

    static AIUsageReport decodeCodexRateLimits(const nlohmann::json& limits,
                                               std::optional<Time> asOf, AIUsageSource source,
                                               bool camelCase);
    static std::optional<std::string> codexPlanName(std::string_view planType);

    static std::string rolloutFolder(const AIUsageRoots& roots);
    static std::optional<std::string> newestRolloutFile(const AIUsageRoots& roots,
                                                        const AIUsageFiles& files = AIUsageFiles::system());
    static void readCodexSessionLog(const std::optional<std::string>& changedPath, AIUsageCodexLog& log,
                                    const AIUsageRoots& roots,
                                    const AIUsageFiles& files = AIUsageFiles::system());
    static std::optional<Time> modificationDate(const std::string& path,
                                                const AIUsageFiles& files = AIUsageFiles::system());
};

}  // namespace orrinvel
