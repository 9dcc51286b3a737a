#include "kit/aiusage/tool_counters.h"

#include "kit/aiusage/json_scanner.h"

namespace orrinvel {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string parentFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

int64_t milliseconds(double seconds) { return static_cast<int64_t>(seconds * 1000); }

// Reads the members of the object at the cursor; true when the member list ended
// normally (after a member came no comma, or the bytes ended).
template <typename Member>
bool readMembers(AIUsageJSONScanner& s, Member member) {
    if (!s.beginObject()) return true;
    do {
        auto key = s.readKey();
        if (!key || !member(*key)) return false;
    } while (s.nextMember());
    return true;
}

// A Gemini message as its members are read.
struct GeminiMessage {
    std::optional<ByteRange> id;
    bool gemini = false;
    std::optional<int64_t> tokens;
    std::optional<double> time;
};

// The token object at the cursor. A value that is no readable object gives no tokens and
// is skipped; false when it could not be skipped either.
bool readGeminiTokens(AIUsageJSONScanner& s, std::optional<int64_t>& tokens) {
    tokens.reset();
    s.skipWhitespace();
    std::ptrdiff_t start = s.index;
    if (!nextIs(s, '{')) return s.skipValue();
    int64_t sum = 0, total = 0;
    bool normal = readMembers(s, [&](ByteRange key) {
        bool summed = s.equals(key, "input") || s.equals(key, "output") || s.equals(key, "thoughts") ||
                      s.equals(key, "tool");
        if (summed || s.equals(key, "total")) {
            int64_t value = s.readDigits();
            if (summed) sum = aiUsageTokenSum(sum, value);
            if (!summed) total = value;
        }
        return s.skipValue();
    });
    if (!normal) {
        s.index = start;
        return s.skipValue();
    }
    tokens = total > 0 ? total : sum;
    return true;
}

bool readGeminiMember(AIUsageJSONScanner& s, ByteRange key, GeminiMessage& m) {
    if (s.equals(key, "id")) {
        m.id = s.readString();
        return true;
    }
    if (s.equals(key, "type")) {
        auto value = s.readString();
        m.gemini = value && s.equals(*value, "gemini");
        return true;
    }
    if (s.equals(key, "tokens")) return readGeminiTokens(s, m.tokens);
    if (s.equals(key, "timestamp")) {
        auto value = s.readString();
        m.time = value ? isoEpochSeconds(s.text(*value)) : std::nullopt;
        return true;
    }
    return s.skipValue();
}

bool isGeminiField(const AIUsageJSONScanner& s, ByteRange key) {
    return s.equals(key, "id") || s.equals(key, "type") || s.equals(key, "tokens") ||
           s.equals(key, "timestamp");
}

}  // namespace

// Gemini

AIUsageGeminiCounter::AIUsageGeminiCounter(const std::string& root, const AIUsageFiles& files,
                                           AIUsageCounterOptions options)
    : AIUsageCounterBase(AIUsageTool::gemini, files, std::move(options)),
      root_(files.realPath(root).value_or(root)) {}

bool AIUsageGeminiCounter::isRelevant(const std::string& path) const {
    return path.find("/chats/") != std::string::npos && (endsWith(path, ".jsonl") || endsWith(path, ".json"));
}

void AIUsageGeminiCounter::reset() {
    marks_.clear();
    replies_.replies.clear();
    hasCounted_ = false;
    freeBuffer();
}

AIUsageTokenUse AIUsageGeminiCounter::count(const std::optional<std::set<std::string>>& changed, Time now) {
    beginPace();
    platform::Calendar calendar = this->calendar();
    double cutoff = AIUsageTokenUse::countingStart(now, calendar);
    if (changed && hasCounted_) {
        for (const auto& path : *changed)
            if (isRelevant(path)) readChat(path, cutoff);
    } else {
        walk(root_, "", marks_, [this](const std::string& path) { return isRelevant(path); },
             [&](const std::string& path) { readChat(path, cutoff); });
    }
    hasCounted_ = true;
    endPace();
    freeBuffer();
    return result(replies_.minutes(static_cast<int64_t>(cutoff / 60)), now, calendar);
}

void AIUsageGeminiCounter::readChat(const std::string& path, double cutoff) {
    auto file = look(path, cutoff);
    if (!file) return;
    auto found = marks_.find(path);
    Mark mark = found == marks_.end() ? file->freshMark<Mark>() : found->second;
    if (file->unchanged(mark)) return;
    if (endsWith(path, ".jsonl")) {
        if (file->replaces(mark)) mark = file->freshMark<Mark>();
        if (platform::UniqueFd fd = files_.open(path)) {
            mark.offset = readLines(
                fd.get(), mark.offset,
                [&](std::string_view line) {
                    if (line.find("\"tokens\"") != std::string_view::npos) decodeLine(line, cutoff);
                },
                [this] { pace(); });
        }
    } else if (auto bytes = files_.readFile(path)) {
        decodeDocument(*bytes, cutoff);
    }
    file->stamp(mark);
    marks_[path] = mark;
}

namespace {

struct GeminiReader {
    AIUsageJSONScanner& s;
    AIUsageReplies& replies;
    double cutoff;

    void record(const GeminiMessage& m) {
        if (!m.gemini || !m.id || !m.time || !m.tokens || *m.tokens < 1 || *m.time < cutoff) return;
        replies.record(static_cast<int64_t>(aiUsageHash(s.text(*m.id))), static_cast<int64_t>(*m.time / 60),
                       *m.tokens);
    }

    bool messageList() {
        if (!nextIs(s, '[')) return s.skipValue();
        if (!s.beginArray()) return true;
        do {
            if (nextIs(s, '{')) {
                GeminiMessage m;
                if (!readMembers(s, [&](ByteRange key) { return readGeminiMember(s, key, m); })) return false;
                record(m);
            } else if (!s.skipValue()) {
                return false;
            }
        } while (s.nextMember());
        return true;
    }
};

}  // namespace

void AIUsageGeminiCounter::decodeLine(std::string_view line, double cutoff) {
    AIUsageJSONScanner s(line);
    if (!nextIs(s, '{')) return;
    GeminiReader reader{s, replies_, cutoff};
    GeminiMessage own;
    bool normal = readMembers(s, [&](ByteRange key) {
        if (s.equals(key, "$set")) {
            if (!nextIs(s, '{')) return s.skipValue();
            return readMembers(s, [&](ByteRange inner) {
                return s.equals(inner, "messages") ? reader.messageList() : s.skipValue();
            });
        }
        if (isGeminiField(s, key)) return readGeminiMember(s, key, own);
        return s.skipValue();
    });
    if (normal) reader.record(own);
}

void AIUsageGeminiCounter::decodeDocument(std::string_view bytes, double cutoff) {
    AIUsageJSONScanner s(bytes);
    if (!nextIs(s, '{')) return;
    GeminiReader reader{s, replies_, cutoff};
    readMembers(s, [&](ByteRange key) { return s.equals(key, "messages") ? reader.messageList() : s.skipValue(); });
}

// opencode

namespace {

std::string guarded(const char* path) {
    return std::string("CASE WHEN json_valid(data) THEN json_extract(data, '") + path + "') END";
}

// Rows whose data is not valid JSON give no tokens and no role rather than ending the
// statement with an error.
const std::string& openCodeTokens() {
    static const std::string text = "COALESCE(" + guarded("$.tokens.input") + ", 0) + COALESCE(" +
                                    guarded("$.tokens.output") + ", 0)\n+ COALESCE(" +
                                    guarded("$.tokens.reasoning") + ", 0) + COALESCE(" +
                                    guarded("$.tokens.cache.read") + ", 0)\n+ COALESCE(" +
                                    guarded("$.tokens.cache.write") + ", 0)";
    return text;
}

const std::string& openCodeRole() {
    static const std::string text = guarded("$.role") + " = 'assistant'";
    return text;
}

}  // namespace

AIUsageOpenCodeCounter::AIUsageOpenCodeCounter(std::string database, const AIUsageFiles& files,
                                               AIUsageCounterOptions options)
    : AIUsageCounterBase(AIUsageTool::opencode, files, std::move(options)), database_(std::move(database)) {}

std::vector<std::string> AIUsageOpenCodeCounter::folders() const { return {parentFolder(database_)}; }

bool AIUsageOpenCodeCounter::isRelevant(const std::string& path) const {
    return endsWith(path, "/opencode.db") || endsWith(path, "/opencode.db-wal");
}

void AIUsageOpenCodeCounter::reset() {
    replies_.replies.clear();
    lastAsked_.reset();
}

AIUsageTokenUse AIUsageOpenCodeCounter::count(const std::optional<std::set<std::string>>& changed, Time now) {
    platform::Calendar calendar = this->calendar();
    double cutoff = AIUsageTokenUse::countingStart(now, calendar);
    int64_t cutoffMs = milliseconds(cutoff), nowMs = milliseconds(unixSeconds(now));
    if (auto db = AIUsageDatabase::open(database_, files_)) {
        bool incremental = changed && lastAsked_;
        std::string sql = "SELECT id, time_created, " + openCodeTokens() + " FROM message";
        if (incremental) {
            sql += "\nWHERE session_id IN (SELECT id FROM session WHERE time_updated >= ?2) AND time_created >= ?1 AND " +
                   openCodeRole();
        } else {
            replies_.replies.clear();
            sql += " WHERE time_created >= ?1 AND " + openCodeRole();
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db->handle(), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(statement, 1, cutoffMs);
            if (incremental) sqlite3_bind_int64(statement, 2, *lastAsked_ - 600000);
            int rc;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                const unsigned char* id = sqlite3_column_text(statement, 0);
                int idBytes = sqlite3_column_bytes(statement, 0);
                int64_t created = sqlite3_column_int64(statement, 1);
                int64_t tokens = sqlite3_column_int64(statement, 2);
                if (!id || tokens <= 0) continue;
                std::string_view key(reinterpret_cast<const char*>(id), static_cast<size_t>(idBytes));
                replies_.record(static_cast<int64_t>(aiUsageHash(key)), created / 60000, tokens);
            }
            if (rc == SQLITE_DONE) lastAsked_ = nowMs;
        }
        sqlite3_finalize(statement);
    }
    return result(replies_.minutes(static_cast<int64_t>(cutoff / 60)), now, calendar);
}

// Copilot

AIUsageCopilotCounter::AIUsageCopilotCounter(std::string database, const AIUsageFiles& files,
                                             AIUsageCounterOptions options)
    : AIUsageCounterBase(AIUsageTool::copilot, files, std::move(options)), database_(std::move(database)) {}

std::vector<std::string> AIUsageCopilotCounter::folders() const { return {parentFolder(database_)}; }

bool AIUsageCopilotCounter::isRelevant(const std::string& path) const {
    return endsWith(path, "/session-store.db") || endsWith(path, "/session-store.db-wal");
}

void AIUsageCopilotCounter::reset() {
    minutes_.clear();
    lastRow_ = 0;
    identity_.reset();
}

AIUsageTokenUse AIUsageCopilotCounter::count(const std::optional<std::set<std::string>>& changed, Time now) {
    platform::Calendar calendar = this->calendar();
    double cutoff = AIUsageTokenUse::countingStart(now, calendar);
    if (!changed) {
        minutes_.clear();
        lastRow_ = 0;
    }
    auto db = AIUsageDatabase::open(database_, files_);
    if (db && db->hasTable("assistant_usage_events")) {
        // A database made anew (another file, or fewer rows than were seen) is counted
        // from its first row.
        auto info = files_.info(database_);
        Identity identity{info ? info->inode : 0, files_.creationDate(database_)};
        bool rebuilt = identity_ && *identity_ != identity;
        identity_ = identity;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db->handle(), "SELECT MAX(id) FROM assistant_usage_events", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL &&
            sqlite3_column_int64(statement, 0) < lastRow_)
            rebuilt = true;
        sqlite3_finalize(statement);
        if (rebuilt) {
            minutes_.clear();
            lastRow_ = 0;
        }
        statement = nullptr;
        if (sqlite3_prepare_v2(db->handle(),
                               "SELECT id, CAST(strftime('%s', created_at) AS INTEGER), COALESCE(input_tokens, 0) + "
                               "COALESCE(output_tokens, 0)\nFROM assistant_usage_events WHERE id > ?1 AND "
                               "CAST(strftime('%s', created_at) AS INTEGER) >= ?2",
                               -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(statement, 1, lastRow_);
            sqlite3_bind_int64(statement, 2, static_cast<int64_t>(cutoff));
            while (sqlite3_step(statement) == SQLITE_ROW) {
                int64_t row = sqlite3_column_int64(statement, 0);
                int64_t created = sqlite3_column_int64(statement, 1);
                int64_t tokens = sqlite3_column_int64(statement, 2);
                if (tokens > 0) add(minutes_, created / 60, tokens);
                lastRow_ = std::max(lastRow_, row);
            }
        }
        sqlite3_finalize(statement);
    }
    prune(minutes_, cutoff);
    return result(minutes_, now, calendar);
}

// Droid

AIUsageDroidCounter::AIUsageDroidCounter(const std::string& root, const AIUsageFiles& files,
                                         AIUsageCounterOptions options)
    : AIUsageCounterBase(AIUsageTool::droid, files, std::move(options)),
      root_(files.realPath(root).value_or(root)) {}

bool AIUsageDroidCounter::isRelevant(const std::string& path) const { return endsWith(path, ".settings.json"); }

void AIUsageDroidCounter::reset() {
    totals_.clear();
    minutes_.clear();
    hasCounted_ = false;
}

AIUsageTokenUse AIUsageDroidCounter::count(const std::optional<std::set<std::string>>& changed, Time now) {
    platform::Calendar calendar = this->calendar();
    double cutoff = AIUsageTokenUse::countingStart(now, calendar);
    if (changed && hasCounted_) {
        for (const auto& path : *changed)
            if (isRelevant(path)) readSettings(path, cutoff);
    } else {
        files_.enumerate(root_, "", [&](const std::string& path, bool isFolder) {
            if (!isFolder && isRelevant(path)) readSettings(path, cutoff);
            return true;
        });
    }
    hasCounted_ = true;
    prune(minutes_, cutoff);
    return result(minutes_, now, calendar);
}

void AIUsageDroidCounter::readSettings(const std::string& path, double cutoff) {
    auto info = files_.info(path);
    if (!info) return;
    auto bytes = files_.readFile(path);
    if (!bytes) return;
    auto total = tokenTotal(*bytes);
    if (!total) return;
    int64_t& stored = totals_[path];
    int64_t previous = stored;
    stored = *total;
    double modified = unixSeconds(info->modified());
    int64_t growth = aiUsageTokenGrowth(*total, previous);
    if (growth > 0 && modified >= cutoff) add(minutes_, static_cast<int64_t>(modified / 60), growth);
}

std::optional<int64_t> AIUsageDroidCounter::tokenTotal(std::string_view bytes) {
    AIUsageJSONScanner s(bytes);
    if (!nextIs(s, '{') || !s.beginObject()) return std::nullopt;
    do {
        auto key = s.readKey();
        if (!key) return std::nullopt;
        if (!s.equals(*key, "tokenUsage")) {
            if (!s.skipValue()) return std::nullopt;
            continue;
        }
        if (!nextIs(s, '{')) {
            s.skipValue();
            return 0;
        }
        int64_t sum = 0;
        bool normal = readMembers(s, [&](ByteRange inner) {
            if (s.equals(inner, "inputTokens") || s.equals(inner, "outputTokens") ||
                s.equals(inner, "cacheReadTokens") || s.equals(inner, "cacheCreationTokens")) {
                sum = aiUsageTokenSum(sum, s.readDigits());
            }
            return s.skipValue();
        });
        if (!normal) return std::nullopt;
        return sum;
    } while (s.nextMember());
    return std::nullopt;
}

}  // namespace orrinvel
