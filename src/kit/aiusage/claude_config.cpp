#include "kit/aiusage/claude_config.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "kit/aiusage/json_scanner.h"

namespace orrinvel {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> textAt(const nlohmann::json& object, const char* key) {
    const nlohmann::json* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

}  // namespace

std::string AIUsageClaudeConfig::accountFile(const AIUsageRoots& roots) {
    return joinPath(roots.home, ".claude.json");
}

bool AIUsageClaudeConfig::claudeIsInstalled(const AIUsageRoots& roots, const AIUsageFiles& files) {
    return files.exists(joinPath(roots.home, ".claude")) || files.exists(accountFile(roots));
}

std::optional<AIUsageClaudeConfig::Result> AIUsageClaudeConfig::readClaudeConfig(
    const AIUsageRoots& roots, const AIUsageFiles& files) {
    auto bytes = files.readFile(accountFile(roots));
    if (!bytes || bytes->empty()) return std::nullopt;
    return decodeClaudeConfig(*bytes);
}

AIUsageClaudeConfig::Result AIUsageClaudeConfig::decodeClaudeConfig(std::string_view bytes) {
    AIUsageJSONScanner s(bytes);
    std::optional<std::string> tier, organization;
    std::optional<ByteRange> cached;
    auto account = [&](ByteRange key) {
        bool isTier = s.equals(key, "userRateLimitTier");
        bool isOrganization = s.equals(key, "organizationType");
        if ((isTier || isOrganization) && nextIs(s, '"')) {
            auto value = s.scanString();
            if (!value) return false;
            (isTier ? tier : organization) = lossyUTF8(s.text(*value));
            return true;
        }
        return s.skipValue();
    };
    readObject(s, [&](ByteRange key) {
        if (s.equals(key, "oauthAccount")) {
            return nextIs(s, '{') ? readObject(s, account) : s.skipValue();
        }
        if (s.equals(key, "cachedUsageUtilization")) {
            s.skipWhitespace();
            std::ptrdiff_t start = s.index;
            if (!s.skipValue()) return false;
            cached = ByteRange{start, s.index};
            return true;
        }
        return s.skipValue();
    });
    Result result;
    if (cached) {
        auto parsed = nlohmann::json::parse(s.text(*cached), nullptr, false);
        if (parsed.is_object()) result.cache = decodeCachedUtilization(parsed);
    }
    result.plan = claudePlanName(organization, tier);
    return result;
}

std::optional<AIUsageReport> AIUsageClaudeConfig::decodeCachedUtilization(
    const nlohmann::json& cached) {
    const nlohmann::json* utilization = member(cached, "utilization");
    if (!utilization || !utilization->is_object()) return std::nullopt;
    AIUsageReport report;
    report.tool = AIUsageTool::claude;
    report.source = AIUsageSource::cache;
    if (auto ms = jsonNumber(member(cached, "fetchedAtMs"))) report.asOf = wallFromUnix(*ms / 1000);

    const nlohmann::json* list = member(*utilization, "limits");
    if (list && list->is_array() &&
        std::all_of(list->begin(), list->end(), [](const auto& e) { return e.is_object(); })) {
        for (const auto& e : *list) {
            const nlohmann::json* active = member(e, "is_active");
            if (active && active->is_boolean() && !active->get<bool>()) continue;
            auto percent = jsonNumber(member(e, "percent"));
            if (!percent) continue;
            AIUsageLimit limit;
            limit.used = *percent;
            auto group = textAt(e, "group");
            if (group == "session") limit.windowMinutes = AIUsageLimit::sessionMinutes;
            if (group == "weekly") limit.windowMinutes = AIUsageLimit::weekMinutes;
            const nlohmann::json* scope = member(e, "scope");
            const nlohmann::json* model = scope ? member(*scope, "model") : nullptr;
            if (model) {
                if (auto name = textAt(*model, "display_name"))
                    limit.name = group == "weekly" ? *name + " this week" : *name;
            }
            limit.resetsAt = jsonDate(member(e, "resets_at"));
            report.limits.push_back(limit);
        }
    }
    if (report.limits.empty()) {
        static constexpr std::pair<const char*, int> kWindows[] = {{"five_hour", 300},
                                                                   {"seven_day", 10080}};
        for (const auto& [key, minutes] : kWindows) {
            const nlohmann::json* row = member(*utilization, key);
            if (!row || !row->is_object()) continue;
            auto used = jsonNumber(member(*row, "utilization"));
            if (!used) continue;
            AIUsageLimit limit;
            limit.used = *used;
            limit.windowMinutes = minutes;
            limit.resetsAt = jsonDate(member(*row, "resets_at"));
            report.limits.push_back(limit);
        }
    }
    return report;
}

std::optional<std::string> AIUsageClaudeConfig::claudePlanName(
    std::optional<std::string_view> organizationType, std::optional<std::string_view> tier) {
    if (organizationType) {
        std::string org = lower(*organizationType);
        if (org == "claude_team") return "Team";
        if (org == "claude_enterprise") return "Enterprise";
    }
    if (!tier) return std::nullopt;
    std::string t = lower(*tier);
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"max_20x", "Max 20\u00d7"}, {"max_5x", "Max 5\u00d7"}, {"max", "Max"},
        {"pro", "Pro"},              {"team", "Team"},          {"enterprise", "Enterprise"}};
    for (const auto& [word, plan] : kWords)
        if (t.find(word) != std::string::npos) return std::string(plan);
    return std::nullopt;
}

std::string AIUsageStatusLine::bridgeFolder(const AIUsageRoots& roots) {
    return joinPath(roots.applicationSupport, "Orrinvel Tessel");
}
std::string AIUsageStatusLine::bridgeScriptURL(const AIUsageRoots& roots) {
    return joinPath(bridgeFolder(roots), "claude-statusline.sh");
}
std::string AIUsageStatusLine::bridgeLimitsURL(const AIUsageRoots& roots) {
    return joinPath(bridgeFolder(roots), "claude-limits.json");
}
std::string AIUsageStatusLine::bridgeSeenURL(const AIUsageRoots& roots) {
    return joinPath(bridgeFolder(roots), "claude-statusline-seen");
}
std::string AIUsageStatusLine::bridgePreviousStateURL(const AIUsageRoots& roots) {
    return joinPath(bridgeFolder(roots), "claude-statusline-previous.json");
}
std::string AIUsageStatusLine::bridgePreviousCommandURL(const AIUsageRoots& roots) {
    return joinPath(bridgeFolder(roots), "claude-statusline-previous");
}
std::string AIUsageStatusLine::claudeSettingsURL(const AIUsageRoots& roots) {
    return joinPath(roots.home, ".claude/settings.json");
}
std::string AIUsageStatusLine::claudeSettingsBackupURL(const AIUsageRoots& roots) {
    return joinPath(roots.home, ".claude/settings.json.orrinvel-backup");
}

std::optional<std::string> AIUsageStatusLine::settingsCommand(const AIUsageRoots& roots,
                                                              const AIUsageFiles& files) {
    auto bytes = files.readFile(claudeSettingsURL(roots));
    if (!bytes || bytes->empty()) return std::nullopt;
    return decodeStatusLineCommand(*bytes);
}

std::optional<std::string> AIUsageStatusLine::decodeStatusLineCommand(std::string_view bytes) {
    AIUsageJSONScanner s(bytes);
    std::optional<ByteRange> command;
    auto statusLine = [&](ByteRange key) {
        if (s.equals(key, "command") && nextIs(s, '"')) {
            auto value = s.scanString();
            if (!value) return false;
            command = value;
            return true;
        }
        return s.skipValue();
    };
    readObject(s, [&](ByteRange key) {
        if (s.equals(key, "statusLine") && nextIs(s, '{')) return readObject(s, statusLine);
        return s.skipValue();
    });
    if (!command) return std::nullopt;
    std::string raw(s.text(*command));
    auto decoded = nlohmann::json::parse("\"" + raw + "\"", nullptr, false);
    if (decoded.is_string()) return decoded.get<std::string>();
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '/') {
            out += '/';
            ++i;
        } else {
            out += raw[i];
        }
    }
    return out;
}

bool AIUsageStatusLine::isBridgeCommand(const std::optional<std::string>& command,
                                        const AIUsageRoots& roots) {
    return command && command->find(bridgeScriptURL(roots)) != std::string::npos;
}

AIUsageStatusLineState AIUsageStatusLine::claudeStatusLineState(const AIUsageRoots& roots,
                                                                const AIUsageFiles& files) {
    AIUsageStatusLineState state;
    if (!isBridgeCommand(settingsCommand(roots, files), roots)) return state;
    state.connected = true;
    state.scriptMissing = !files.isExecutableFile(bridgeScriptURL(roots));
    state.seen = modificationDate(bridgeSeenURL(roots), files);
    return state;
}

std::optional<Time> AIUsageStatusLine::modificationDate(const std::string& path,
                                                        const AIUsageFiles& files) {
    auto info = files.info(path);
    if (!info) return std::nullopt;
    return info->modified();
}

bool AIUsageStatusLine::isBridgeLive(const AIUsageRoots& roots, const AIUsageFiles& files) {
    return claudeStatusLineState(roots, files).isLive();
}

AIUsageReport AIUsageStatusLine::readClaudeBridge(const nlohmann::json& limits, Time asOf) {
    AIUsageReport report;
    report.tool = AIUsageTool::claude;
    report.asOf = asOf;
    report.source = AIUsageSource::statusLine;
    struct Row {
        const char* key;
        std::optional<int> minutes;
        std::optional<std::string> name;
    };
    static const Row kRows[] = {
        {"five_hour", 300, std::nullopt},
        {"seven_day", 10080, std::nullopt},
        {"spend_limit", std::nullopt, std::string("Spend limit")},
    };
    for (const auto& row : kRows) {
        const nlohmann::json* entry = member(limits, row.key);
        if (!entry || !entry->is_object()) continue;
        auto used = jsonNumber(member(*entry, "used_percentage"));
        if (!used) continue;
        report.limits.push_back(AIUsageLimit{*used, row.minutes,
                                             jsonDate(member(*entry, "resets_at")), row.name, false});
    }
    return report;
}

}  // namespace orrinvel
