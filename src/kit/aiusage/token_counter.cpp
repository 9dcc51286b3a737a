#include "kit/aiusage/token_counter.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "kit/aiusage/claude_config.h"
#include "kit/aiusage/claude_counter.h"
#include "kit/aiusage/codex.h"
#include "kit/aiusage/tool_counters.h"
#include "platform/digest.h"
#include "platform/url.h"

namespace orrinvel {

std::string counterQueueLabel(AIUsageTool tool) {
    return "app.quennorbask.ai-usage." + std::string(tool.rawValue());
}

std::shared_ptr<AIUsageTokenCounter> makeTokenCounters(AIUsageTool tool, const AIUsageRoots& roots,
                                                       const AIUsageFiles& files) {
    switch (tool) {
        case AIUsageTool::claude:
            return std::make_shared<AIUsageClaudeCounter>(joinPath(roots.home, ".claude/projects"), files);
        case AIUsageTool::codex: return nullptr;
        case AIUsageTool::gemini:
            return std::make_shared<AIUsageGeminiCounter>(joinPath(roots.home, ".gemini/tmp"), files);
        case AIUsageTool::opencode:
            return std::make_shared<AIUsageOpenCodeCounter>(
                joinPath(roots.home, ".local/share/opencode/opencode.db"), files);
        case AIUsageTool::copilot:
            return std::make_shared<AIUsageCopilotCounter>(joinPath(roots.home, ".copilot/session-store.db"),
                                                           files);
        case AIUsageTool::droid:
            return std::make_shared<AIUsageDroidCounter>(joinPath(roots.home, ".factory/sessions"), files);
    }
    return nullptr;
}

bool installedTools(AIUsageTool tool, const AIUsageRoots& roots, const AIUsageFiles& files) {
    auto under = [&](const char* relative) { return files.exists(joinPath(roots.home, relative)); };
    switch (tool) {
        case AIUsageTool::claude: return AIUsageClaudeConfig::claudeIsInstalled(roots, files);
        case AIUsageTool::codex: return AIUsageCodex::codexIsInstalled(roots, files);
        case AIUsageTool::gemini: return under(".gemini/tmp");
        case AIUsageTool::opencode: return under(".local/share/opencode/opencode.db");
        case AIUsageTool::copilot: return under(".copilot/session-store.db");
        case AIUsageTool::droid: return under(".factory/sessions");
    }
    return false;
}

double keepPace(const AIUsagePace& pace, const AIUsagePaceClock& clock) {
    double excess = clock.threadCPU() - pace.cpu - 0.04;
    if (excess <= 0) return 0;
    double sleep = excess / pace.share - (clock.uptime() - pace.wall);
    if (sleep <= 0.01) return 0;
    sleep = std::min(sleep, 0.5);
    clock.sleep(sleep);
    return sleep;
}

namespace {
uint64_t processSeed() {
    static const uint64_t seed = [] {
        uint64_t s = 0x9E3779B97F4A7C15ull;
        if (auto bytes = platform::randomBytes(sizeof s)) std::memcpy(&s, bytes->data(), sizeof s);
        return s;
    }();
    return seed;
}
}  // namespace

uint64_t aiUsageHash(std::string_view bytes) {
    return XXH64(bytes.data(), bytes.size(), processSeed());
}

uint64_t aiUsageHash(std::string_view first, std::string_view second) {
    XXH64_state_t state;
    XXH64_reset(&state, processSeed());
    XXH64_update(&state, first.data(), first.size());
    XXH64_update(&state, second.data(), second.size());
    return XXH64_digest(&state);
}

std::map<int64_t, int64_t> AIUsageReplies::minutes(int64_t since) {
    std::map<int64_t, int64_t> out;
    for (auto it = replies.begin(); it != replies.end();) {
        if (it->second.minute < since) {
            it = replies.erase(it);
            continue;
        }
        int64_t& sum = out[it->second.minute];
        if (__builtin_add_overflow(sum, it->second.tokens, &sum))
            sum = std::numeric_limits<int64_t>::max();
        ++it;
    }
    return out;
}

std::string AIUsageDatabase::uri(const std::string& path) {
    return "file://" + platform::percentEncode(path, "/!$&'()*+,;=:@") + "?mode=ro";
}

std::unique_ptr<AIUsageDatabase> AIUsageDatabase::open(const std::string& path,
                                                       const AIUsageFiles& files) {
    // SQLite opens without O_NONBLOCK, so a FIFO in the database's place would hang it:
    // the bounded reader looks first and refuses anything but a regular file. Held open
    // until SQLite has its own descriptor.
    platform::UniqueFd looked = files.open(path);
    if (!looked) return nullptr;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri(path).c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 500);
    return std::unique_ptr<AIUsageDatabase>(new AIUsageDatabase(db));
}

AIUsageDatabase::~AIUsageDatabase() { sqlite3_close(handle_); }

bool AIUsageDatabase::hasTable(const std::string& name) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    bool found = sqlite3_step(statement) == SQLITE_ROW;
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    return found;
}

}  // namespace orrinvel
