#pragma once
// Everything about the AI tools that files on disk tell: which are installed, Claude
// Code's plan and limits (account file and status-line bridge), the bridge's state, and
// Codex's limits from its session log. Claude Code's files are parsed again only when
// their modification times change.
//
// Every operation runs on `queue` only (the engine submits them there), which owns the
// caches.

#include <optional>
#include <string>
#include <vector>

#include "kit/aiusage/ai_usage_model.h"
#include "kit/aiusage/claude_config.h"
#include "kit/aiusage/codex.h"
#include "kit/aiusage/file_access.h"
#include "platform/dispatch.h"

namespace orrinvel {

class AIUsageReader {
  public:
    struct Limits {
        // The requested tools found installed, in the order asked.
        std::vector<AIUsageTool> installed;
        std::optional<AIUsageReport> claude;
        AIUsageStatusLineState statusLine;
        std::optional<AIUsageReport> codex;
        std::optional<Time> codexLastActive;
        friend bool operator==(const Limits&, const Limits&) = default;
    };

    static constexpr const char* kQueueLabel = "app.quennorbask.ai-usage.limits";

    explicit AIUsageReader(AIUsageRoots roots, const AIUsageFiles& files = AIUsageFiles::system());

    platform::SerialQueue& queue() { return queue_; }
    const AIUsageRoots& roots() const { return roots_; }

    Limits readLimits(const std::vector<AIUsageTool>& tools, const std::optional<std::string>& codexHint);
    void forgetStamps();
    void forgetClaude();
    void forgetAll();

  private:
    AIUsageRoots roots_;
    const AIUsageFiles& files_;
    std::optional<Time> configStamp_;
    std::optional<AIUsageClaudeConfig::Result> config_;
    std::optional<Time> bridgeStamp_;
    std::optional<AIUsageReport> bridge_;
    AIUsageCodexLog codexLog_;
    // Last, so that it stops (finishing the read under way) before the caches go.
    platform::SerialQueue queue_;
};

}  // namespace orrinvel
