#include "kit/system/mac_screen_time.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "kit/dev/dev_tool.h"
#include "kit/services/brand.h"
#include "platform/bundle.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/outside_file.h"
#include "platform/url.h"
#include "platform/workspace.h"

namespace orrinvel {

namespace {

constexpr const char* kUsageFiltered =
    "SELECT o.ZVALUESTRING, o.ZSTARTDATE, o.ZENDDATE\n"
    "FROM ZOBJECT o LEFT JOIN ZSOURCE s ON s.Z_PK = o.ZSOURCE\n"
    "WHERE o.ZSTREAMNAME = '/app/usage' AND o.ZSTARTDATE < ?2 AND o.ZENDDATE > ?1\n"
    "  AND (s.ZDEVICEID IS NULL OR s.ZDEVICEID = '')\n"
    "LIMIT ?3";
constexpr const char* kUsageAll =
    "SELECT ZVALUESTRING, ZSTARTDATE, ZENDDATE\n"
    "FROM ZOBJECT\n"
    "WHERE ZSTREAMNAME = '/app/usage' AND ZSTARTDATE < ?2 AND ZENDDATE > ?1\n"
    "LIMIT ?3";
constexpr const char* kStreams =
    "SELECT ZSTREAMNAME, COUNT(*) FROM ZOBJECT GROUP BY ZSTREAMNAME ORDER BY COUNT(*) DESC "
    "LIMIT 500";
constexpr const char* kSuffixes[] = {"?mode=ro&readonly_shm=1", "?mode=ro"};

// One read-only connection, closed when it goes.
class Connection {
  public:
    explicit Connection(const std::string& uri) {
        int rc = sqlite3_open_v2(uri.c_str(), &db_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK || !db_) {
            close();
            return;
        }
        sqlite3_busy_timeout(db_, 300);
        sqlite3_exec(db_, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }

  private:
    void close() {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    sqlite3* db_ = nullptr;
};

class Statement {
  public:
    Statement(sqlite3* db, const char* text) {
        if (sqlite3_prepare_v2(db, text, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool isNumeric(int type) {
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

// 1…255 bytes of UTF-8 with no control or format character and no space.
bool isUsableBundleID(const unsigned char* text, int length) {
    if (length <= 0 || length > 255) return false;
    int i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(text, i, length, c);
        if (c < 0 || c == 0x20) return false;
        int8_t type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return false;
    }
    return true;
}

struct UsageResult {
    enum class Outcome { rows, unprepared, failed };
    Outcome outcome = Outcome::failed;
    std::vector<MacScreenTimeRecord> records;
};

// The rows of one statement; `unprepared` when the schema lacks what it names, `failed`
// when a step fails (a writer holding the lock past the busy timeout).
UsageResult runUsage(sqlite3* db, const char* text, double from, double to) {
    using Outcome = UsageResult::Outcome;
    Statement statement(db, text);
    sqlite3_stmt* stmt = statement.get();
    if (!stmt) return {Outcome::unprepared, {}};
    sqlite3_bind_double(stmt, 1, from);
    sqlite3_bind_double(stmt, 2, to);
    sqlite3_bind_int(stmt, 3, MacScreenTime::rowCap);
    const double cutoff = platform::wallTime() + 86400;
    std::vector<MacScreenTimeRecord> records;
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return {Outcome::rows, std::move(records)};
        if (rc != SQLITE_ROW) return {Outcome::failed, {}};
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) continue;
        const unsigned char* name = sqlite3_column_text(stmt, 0);
        if (!name) continue;
        int length = sqlite3_column_bytes(stmt, 0);
        if (!isNumeric(sqlite3_column_type(stmt, 1)) || !isNumeric(sqlite3_column_type(stmt, 2)))
            continue;
        double start = sqlite3_column_double(stmt, 1);
        double end = sqlite3_column_double(stmt, 2);
        if (!std::isfinite(start) || !std::isfinite(end)) continue;
        if (!(end > start) || !(start > 0) || !(end < cutoff)) continue;
        if (!isUsableBundleID(name, length)) continue;
        records.push_back({std::string(reinterpret_cast<const char*>(name), std::size_t(length)),
                           start, end});
    }
}

std::optional<std::vector<MacKnowledgeStream>> runStreams(sqlite3* db) {
    Statement statement(db, kStreams);
    sqlite3_stmt* stmt = statement.get();
    if (!stmt) return std::nullopt;
    std::vector<MacKnowledgeStream> streams;
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return streams;
        if (rc != SQLITE_ROW) return std::nullopt;
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) continue;
        const unsigned char* name = sqlite3_column_text(stmt, 0);
        if (!name) continue;
        streams.push_back({std::string(reinterpret_cast<const char*>(name),
                                       std::size_t(sqlite3_column_bytes(stmt, 0))),
                           sqlite3_column_int64(stmt, 1)});
    }
}

struct Settings {
    std::mutex lock;
    std::optional<std::filesystem::path> database;
    ScreenTimeFileOpener open;
};

Settings& settings() {
    static Settings* s = new Settings;
    return *s;
}

ScreenTimeFileOpener currentOpener() {
    std::lock_guard<std::mutex> guard(settings().lock);
    return settings().open;
}

platform::SerialQueue& summariesQueue() {
    static auto* queue = new platform::SerialQueue("app.quennorbask.kit.screen-time");
    return *queue;
}

platform::SerialQueue& recordsQueue() {
    static auto* queue = new platform::SerialQueue("app.quennorbask.kit.screen-time.records");
    return *queue;
}

std::optional<double> nextDayStart(const platform::Calendar& calendar, double dayStart,
                                   int64_t days) {
    return calendar.startOfDay(platform::Calendar::addingDays(calendar.day(dayStart), days));
}

void openFirst(std::initializer_list<const char*> addresses) {
    for (const char* address : addresses)
        if (platform::Workspace::openURL(address)) return;
}

}  // namespace

// The system's database is another program's file: the platform's bounded reader opens
// it (looked at first, never blocking, regular files only), its errno kept.
static int openOutside(const char* path, int) {
    auto opened = platform::openOutsideFile(path, std::numeric_limits<std::uint64_t>::max());
    if (!opened) {
        errno = opened.error().errnum != 0 ? opened.error().errnum : EINVAL;
        return -1;
    }
    return opened->fd.release();
}

MacScreenTimeAccess screenTimeAccess(const std::filesystem::path& database,
                                     const ScreenTimeFileOpener& open) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    int fd = open ? open(database.c_str(), flags) : openOutside(database.c_str(), flags);
    if (fd < 0) {
        return (errno == EACCES || errno == EPERM) ? MacScreenTimeAccess::needsFullDiskAccess
                                                   : MacScreenTimeAccess::unavailable;
    }
    unsigned char header[16] = {};
    std::size_t got = 0;
    while (got < sizeof header) {
        ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    static const char kHeader[16] = "SQLite format 3";
    return got == sizeof header && std::memcmp(header, kHeader, sizeof header) == 0
               ? MacScreenTimeAccess::granted
               : MacScreenTimeAccess::unavailable;
}

std::string screenTimeFileURI(const std::filesystem::path& database) {
    const std::string path = std::filesystem::absolute(database).lexically_normal().string();
    return "file://" + platform::percentEncode(path, "/");
}

std::optional<std::vector<MacScreenTimeRecord>> readUsageRecords(
    const std::filesystem::path& database, double from, double to) {
    const std::string uri = screenTimeFileURI(database);
    for (const char* suffix : kSuffixes) {
        Connection connection(uri + suffix);
        if (!connection.get()) continue;
        // Rows of this Mac only. The unfiltered statement serves only a schema without
        // the source table; a failed step ends this attempt, so rows of other devices
        // never stand in for a busy database.
        auto result = runUsage(connection.get(), kUsageFiltered, from, to);
        if (result.outcome == UsageResult::Outcome::unprepared)
            result = runUsage(connection.get(), kUsageAll, from, to);
        if (result.outcome == UsageResult::Outcome::rows) return std::move(result.records);
    }
    return std::nullopt;
}

std::optional<std::vector<MacKnowledgeStream>> readStreamCounts(
    const std::filesystem::path& database) {
    const std::string uri = screenTimeFileURI(database);
    for (const char* suffix : kSuffixes) {
        Connection connection(uri + suffix);
        if (!connection.get()) continue;
        if (auto streams = runStreams(connection.get())) return streams;
    }
    return std::nullopt;
}

// --- Cache ---

ScreenTimeCache& ScreenTimeCache::shared() {
    static auto* cache = new ScreenTimeCache;
    return *cache;
}

std::optional<MacScreenTimeAccess> ScreenTimeCache::freshAccess(double now) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!access_) return std::nullopt;
    auto [value, checkedAt] = *access_;
    if (now - checkedAt < accessLifetime && checkedAt <= now) return value;
    return std::nullopt;
}

void ScreenTimeCache::storeAccess(MacScreenTimeAccess value, double checkedAt) {
    std::lock_guard<std::mutex> guard(lock_);
    access_ = {value, checkedAt};
}

std::optional<MacScreenTimeDay> ScreenTimeCache::freshSummary(double dayStart, double now) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = summaries_.find(dayStart);
    if (found == summaries_.end()) return std::nullopt;
    double readAt = found->second.second;
    if (now - readAt < summaryLifetime && readAt <= now) return found->second.first;
    return std::nullopt;
}

void ScreenTimeCache::storeSummary(const MacScreenTimeDay& summary, double now) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(summaries_,
                  [&](const auto& entry) { return now - entry.second.second >= summaryLifetime; });
    summaries_[summary.day] = {summary, now};
}

void ScreenTimeCache::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    summaries_.clear();
    access_.reset();
}

// --- Values ---

MacScreenTimeDay::Top MacScreenTimeDay::top(int n) const {
    std::size_t keep = std::min(apps.size(), std::size_t(std::max(n, 0)));
    Top result;
    result.apps.assign(apps.begin(), apps.begin() + std::ptrdiff_t(keep));
    result.otherCount = int(apps.size() - keep);
    for (std::size_t i = keep; i < apps.size(); ++i) result.otherSeconds += apps[i].seconds;
    return result;
}

std::optional<double> MacScreenTimeBreaks::longestBreak() const {
    std::optional<double> longest;
    for (const auto& b : breaks)
        if (!longest || b.duration() > *longest) longest = b.duration();
    return longest;
}

// --- MacScreenTime ---

std::filesystem::path MacScreenTime::databaseURL() {
    {
        std::lock_guard<std::mutex> guard(settings().lock);
        if (settings().database) return *settings().database;
    }
    static const std::filesystem::path standard =
        std::filesystem::path(DevTool::homeFolder()) /
        "Library/Application Support/Knowledge/knowledgeC.db";
    return standard;
}

void MacScreenTime::setDatabaseURL(std::optional<std::filesystem::path> path) {
    std::lock_guard<std::mutex> guard(settings().lock);
    settings().database = std::move(path);
}

void MacScreenTime::setAccessOpener(ScreenTimeFileOpener open) {
    std::lock_guard<std::mutex> guard(settings().lock);
    settings().open = std::move(open);
}

MacScreenTimeAccess MacScreenTime::access() {
    const double now = platform::wallTime();
    if (auto fresh = ScreenTimeCache::shared().freshAccess(now)) return *fresh;
    auto value = screenTimeAccess(databaseURL(), currentOpener());
    ScreenTimeCache::shared().storeAccess(value, now);
    return value;
}

void MacScreenTime::clearCache() {
    ScreenTimeCache::shared().clear();
}

void MacScreenTime::openFullDiskAccessSettings() {
    openFirst({"x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?"
               "Privacy_AllFiles",
               "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"});
}

void MacScreenTime::openScreenTimeSettings() {
    openFirst({"x-apple.systempreferences:com.apple.Screen-Time-Settings.extension",
               "x-apple.systempreferences:com.apple.preference.screentime"});
}

const std::set<std::string>& MacScreenTime::excludedBundleIDs() {
    static const std::set<std::string> excluded = [] {
        std::set<std::string> ids;
        for (const char* app : {"kesta", "tessel", "lumen", "cadence", "ledger", "quill", "harbor"})
            ids.insert(Brand::bundleID(app));
        ids.insert("com.apple.loginwindow");
        ids.insert("com.apple.ScreenSaver.Engine");
        if (auto own = platform::Bundle::main().bundleIdentifier()) ids.insert(*own);
        return ids;
    }();
    return excluded;
}

void MacScreenTime::records(double from, double to, RecordsDone done) {
    if (access() != MacScreenTimeAccess::granted) {
        done(std::nullopt);
        return;
    }
    recordsQueue().async([from, to, done = std::move(done)] {
        done(readUsageRecords(databaseURL(), from, to));
    });
}

void MacScreenTime::streamCounts(StreamsDone done) {
    if (access() != MacScreenTimeAccess::granted) {
        done(std::nullopt);
        return;
    }
    recordsQueue().async([done = std::move(done)] { done(readStreamCounts(databaseURL())); });
}

void MacScreenTime::summary(double date, DayDone done) {
    const platform::Calendar calendar = platform::Calendar::current();
    const double dayStart = calendar.startOfDay(date);
    if (auto fresh = ScreenTimeCache::shared().freshSummary(dayStart, platform::wallTime())) {
        done(fresh);
        return;
    }
    summariesQueue().async([calendar, dayStart, done = std::move(done)] {
        auto days = summarizeDays({dayStart}, calendar);
        if (!days || days->empty())
            done(std::nullopt);
        else
            done(days->front());
    });
}

void MacScreenTime::today(DayDone done) {
    summary(platform::wallTime(), std::move(done));
}

void MacScreenTime::recentDays(int count, DaysDone done) {
    const platform::Calendar calendar = platform::Calendar::current();
    const double todayStart = calendar.startOfDay(platform::wallTime());
    const int number = std::clamp(count, 1, 28);
    std::vector<double> starts;
    for (int i = -(number - 1); i <= 0; ++i)
        if (auto start = nextDayStart(calendar, todayStart, i)) starts.push_back(*start);
    const double now = platform::wallTime();
    std::vector<MacScreenTimeDay> fresh;
    for (double start : starts) {
        auto entry = ScreenTimeCache::shared().freshSummary(start, now);
        if (!entry) break;
        fresh.push_back(std::move(*entry));
    }
    if (fresh.size() == starts.size()) {
        done(std::move(fresh));
        return;
    }
    summariesQueue().async([calendar, starts = std::move(starts), done = std::move(done)] {
        done(summarizeDays(starts, calendar));
    });
}

std::optional<double> MacScreenTime::averageSeconds(const std::vector<MacScreenTimeDay>& days) {
    double sum = 0;
    int counted = 0;
    for (const auto& day : days) {
        if (day.isEmpty()) continue;
        sum += day.totalSeconds;
        ++counted;
    }
    if (counted == 0) return std::nullopt;
    return sum / counted;
}

std::optional<std::vector<MacScreenTimeDay>> MacScreenTime::summarizeDays(
    const std::vector<double>& dayStarts, const platform::Calendar& calendar) {
    const double now = platform::wallTime();
    auto& cache = ScreenTimeCache::shared();
    {
        std::vector<MacScreenTimeDay> fresh;
        for (double start : dayStarts) {
            auto entry = cache.freshSummary(start, now);
            if (!entry) break;
            fresh.push_back(std::move(*entry));
        }
        if (fresh.size() == dayStarts.size()) return fresh;
    }
    const auto database = databaseURL();
    auto access = screenTimeAccess(database, currentOpener());
    cache.storeAccess(access, now);
    if (access != MacScreenTimeAccess::granted) return std::nullopt;

    struct Window {
        double start, end;
    };
    std::vector<Window> windows;
    for (double start : dayStarts) {
        auto next = nextDayStart(calendar, start, 1);
        if (!next) continue;
        double end = std::min(now, *next);
        windows.push_back({start, end > start ? end : start});
    }
    std::vector<MacScreenTimeDay> days;
    if (windows.empty()) return days;
    double lo = windows.front().start, hi = windows.front().end;
    for (const auto& w : windows) {
        lo = std::min(lo, w.start);
        hi = std::max(hi, w.end);
    }
    auto rows = readUsageRecords(database, lo, std::max(lo, hi));
    if (!rows) return std::nullopt;
    const auto& excluded = excludedBundleIDs();
    for (const auto& w : windows) days.push_back(summarizeDay(*rows, w.start, w.end, calendar, excluded));
    for (const auto& day : days) cache.storeSummary(day, now);
    return days;
}

MacScreenTimeDay MacScreenTime::summarizeDay(const std::vector<MacScreenTimeRecord>& rows,
                                             double lo, double hi,
                                             const platform::Calendar& calendar,
                                             const std::set<std::string>& excluded) {
    MacScreenTimeDay day;
    day.day = lo;
    std::map<std::string, std::vector<Span>> perApp;
    std::vector<Span> all;
    for (const auto& row : rows) {
        if (excluded.count(row.bundleID)) continue;
        double s = std::max(row.start, lo), e = std::min(row.end, hi);
        if (!(e > s)) continue;
        perApp[row.bundleID].push_back({s, e});
        all.push_back({s, e});
        if (!day.lastRecorded || e > *day.lastRecorded) day.lastRecorded = e;
    }
    for (auto& [bundleID, spans] : perApp) {
        double seconds = 0;
        for (const auto& span : mergeSpans(std::move(spans))) seconds += span.end - span.start;
        if (seconds > 0) day.apps.push_back({bundleID, seconds});
    }
    std::sort(day.apps.begin(), day.apps.end(), [](const auto& a, const auto& b) {
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        return a.bundleID < b.bundleID;
    });
    for (const auto& span : mergeSpans(std::move(all))) {
        day.totalSeconds += span.end - span.start;
        for (auto [hour, seconds] : hourSlices(calendar, span.start, span.end))
            day.hourlySeconds[std::size_t(hour)] += seconds;
    }
    return day;
}

std::vector<MacScreenTime::Span> MacScreenTime::mergeSpans(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    }
    return merged;
}

std::vector<std::pair<int, double>> MacScreenTime::hourSlices(const platform::Calendar& calendar,
                                                              double start, double end) {
    std::vector<std::pair<int, double>> slices;
    double cursor = start;
    for (int n = 0; cursor < end && n < 64; ++n) {
        auto local = calendar.components(cursor);
        // Local hours start at :00 in every zone, so the hour ends where the clock next
        // shows :00 (after a repeated hour the clock shows the same hour once more).
        double hourEnd = cursor + 3600.0 - (local.minute * 60.0 + local.second);
        double sliceEnd = hourEnd > cursor ? std::min(end, hourEnd) : end;
        if (local.hour >= 0 && local.hour <= 23) slices.emplace_back(local.hour, sliceEnd - cursor);
        cursor = sliceEnd;
    }
    return slices;
}

MacScreenTimeBreaks MacScreenTime::breaks(const std::vector<MacScreenTimeRecord>& rows,
                                          double from, double to,
                                          const std::set<std::string>& excluded, double idle,
                                          double breakAfter) {
    std::vector<Span> spans;
    std::optional<double> latestEnd;
    for (const auto& row : rows) {
        double s = std::max(row.start, from), e = std::min(row.end, to);
        if (!(e > s)) continue;
        if (!latestEnd || e > *latestEnd) latestEnd = e;
        if (!excluded.count(row.bundleID)) spans.push_back({s, e});
    }
    const bool away = idle >= breakAfter;
    const double cutoff = away ? to - idle : to;
    if (latestEnd && cutoff > *latestEnd) spans.push_back({*latestEnd, cutoff});
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    MacScreenTimeBreaks result;
    for (const auto& span : spans) {
        if (!result.runs.empty() && breakAfter > span.start - result.runs.back().end)
            result.runs.back().end = std::max(result.runs.back().end, span.end);
        else
            result.runs.push_back({span.start, span.end});
    }
    for (std::size_t i = 1; i < result.runs.size(); ++i)
        result.breaks.push_back({result.runs[i - 1].end, result.runs[i].start});
    if (!result.runs.empty()) result.firstUse = result.runs.front().start;
    if (away) {
        result.awaySince = result.runs.empty() ? to - idle
                                               : std::max(to - idle, result.runs.back().end);
    } else if (!result.runs.empty()) {
        result.runStart = result.runs.back().start;
    }
    return result;
}

}  // namespace orrinvel
