#include "kit/aiusage/limits_reader.h"

#include <nlohmann/json.hpp>

#include "kit/aiusage/token_counter.h"

namespace orrinvel {

AIUsageReader::AIUsageReader(AIUsageRoots roots, const AIUsageFiles& files)
    : roots_(std::move(roots)), files_(files), queue_(kQueueLabel, platform::QualityOfService::utility) {}

void AIUsageReader::forgetStamps() {
    configStamp_.reset();
    bridgeStamp_.reset();
}

void AIUsageReader::forgetClaude() {
    config_.reset();
    configStamp_.reset();
    bridge_.reset();
    bridgeStamp_.reset();
}

void AIUsageReader::forgetAll() {
    forgetClaude();
    codexLog_ = AIUsageCodexLog{};
}

AIUsageReader::Limits AIUsageReader::readLimits(const std::vector<AIUsageTool>& tools,
                                                const std::optional<std::string>& codexHint) {
    Limits result;
    for (AIUsageTool tool : tools)
        if (installedTools(tool, roots_, files_)) result.installed.push_back(tool);
    auto has = [&](AIUsageTool tool) {
        return std::find(result.installed.begin(), result.installed.end(), tool) != result.installed.end();
    };

    if (has(AIUsageTool::claude)) {
        auto stamp = AIUsageStatusLine::modificationDate(AIUsageClaudeConfig::accountFile(roots_), files_);
        if (!(stamp == configStamp_ && config_)) {
            if (auto parsed = AIUsageClaudeConfig::readClaudeConfig(roots_, files_)) {
                config_ = std::move(parsed);
            } else if (!stamp) {
                config_.reset();
            }
            configStamp_ = stamp;
        }
        result.statusLine = AIUsageStatusLine::claudeStatusLineState(roots_, files_);
        if (result.statusLine.connected) {
            std::string limitsFile = AIUsageStatusLine::bridgeLimitsURL(roots_);
            auto bridgeStamp = AIUsageStatusLine::modificationDate(limitsFile, files_);
            if (bridgeStamp != bridgeStamp_) {
                bridgeStamp_ = bridgeStamp;
                bridge_.reset();
                if (bridgeStamp) {
                    if (auto bytes = files_.readFile(limitsFile)) {
                        auto parsed = nlohmann::json::parse(*bytes, nullptr, false);
                        if (parsed.is_object()) bridge_ = AIUsageStatusLine::readClaudeBridge(parsed, *bridgeStamp);
                    }
                }
            }
        } else {
            bridge_.reset();
            bridgeStamp_.reset();
        }
        const AIUsageReport* winner = nullptr;
        for (const AIUsageReport* candidate :
             {bridge_ ? &*bridge_ : nullptr, config_ && config_->cache ? &*config_->cache : nullptr}) {
            if (!candidate) continue;
            if (!winner || candidate->asOf.value_or(kDistantPast) > winner->asOf.value_or(kDistantPast))
                winner = candidate;
        }
        AIUsageReport report;
        if (winner) report = *winner;
        report.tool = AIUsageTool::claude;
        report.plan = config_ ? config_->plan : std::nullopt;
        result.claude = std::move(report);
    } else {
        forgetClaude();
    }

    if (has(AIUsageTool::codex)) {
        AIUsageCodex::readCodexSessionLog(codexHint, codexLog_, roots_, files_);
        result.codex = codexLog_.report;
        if (codexLog_.path) result.codexLastActive = AIUsageCodex::modificationDate(*codexLog_.path, files_);
    } else {
        codexLog_ = AIUsageCodexLog{};
    }
    return result;
}

}  // namespace orrinvel
