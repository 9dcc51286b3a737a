#pragma once
// What Claude Code leaves on disk about the user's plan and limits, and the status-line
// bridge's files (a script Claude Code runs as its status line, which leaves the latest
// limits in the bridge folder). Read only; stateless; any thread.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "kit/aiusage/ai_usage_model.h"
#include "kit/aiusage/file_access.h"

namespace orrinvel {

struct AIUsageClaudeConfig {
    struct Result {
        std::optional<std::string> plan;
        std::optional<AIUsageReport> cache;
        friend bool operator==(const Result&, const Result&) = default;
    };

    static bool claudeIsInstalled(const AIUsageRoots& roots,
                                  const AIUsageFiles& files = AIUsageFiles::system());
    // None when the account file cannot be read or is empty.
    static std::optional<Result> readClaudeConfig(const AIUsageRoots& roots,
                                                  const AIUsageFiles& files = AIUsageFiles::system());
    static Result decodeClaudeConfig(std::string_view bytes);
    static std::optional<AIUsageReport> decodeCachedUtilization(const nlohmann::json& cached);
    static std::optional<std::string> claudePlanName(std::optional<std::string_view> organizationType,
                                                     std::optional<std::string_view> tier);
    static std::string accountFile(const AIUsageRoots& roots);
};

struct AIUsageStatusLine {
    static std::string bridgeFolder(const AIUsageRoots& roots);
    static std::string bridgeScriptURL(const AIUsageRoots& roots);
    static std::string bridgeLimitsURL(const AIUsageRoots& roots);
    static std::string bridgeSeenURL(const AIUsageRoots& roots);
    static std::string bridgePreviousStateURL(const AIUsageRoots& roots);
    static std::string bridgePreviousCommandURL(const AIUsageRoots& roots);
    static std::string claudeSettingsURL(const AIUsageRoots& roots);
    static std::string claudeSettingsBackupURL(const AIUsageRoots& roots);

    static std::optional<std::string> settingsCommand(const AIUsageRoots& roots,
                                                      const AIUsageFiles& files = AIUsageFiles::system());
    static std::optional<std::string> decodeStatusLineCommand(std::string_view bytes);
    static bool isBridgeCommand(const std::optional<std::string>& command, const AIUsageRoots& roots);
    static AIUsageStatusLineState claudeStatusLineState(
        const AIUsageRoots& roots, const AIUsageFiles& files = AIUsageFiles::system());
    static std::optional<Time> modificationDate(const std::string& path,
                                                const AIUsageFiles& files = AIUsageFiles::system());
    static bool isBridgeLive(const AIUsageRoots& roots,
                             const AIUsageFiles& files = AIUsageFiles::system());
    // The parsed bridge limits file as a report stamped `asOf`.
    static AIUsageReport readClaudeBridge(const nlohmann::json& limits, Time asOf);
};

}  // namespace orrinvel
