#pragma once
// Screen time from the system's activity database (a SQLite file in the user's Library,
// readable only with Full Disk Access): whether it can be read, the app-usage rows of a
// time range, per-day summaries with a 30-second cache, the hourly use per group of apps
// and the analysis of continuous use.
//
// Nothing here writes to the database and no connection stays open between reads: each
// read opens the file read-only through a "file:" URI, sets a 300 ms busy timeout and
// query_only, reads and closes. Rows are kept only when 0 < start < end, the end lies
// less than a day past now and the bundle identifier is 1…255 bytes of UTF-8 without
// control characters or spaces. At most 200,000 rows are read per query.
//
// The asynchronous operations run on two serial queues ("app.quennorbask.kit.screen-time"
// for summaries, "…screen-time.records" for rows) and call their completion on that
// queue; a request refused before any read (no access, a fresh cache) completes on the
// caller's thread. Times are seconds since 2001-01-01 UTC (platform wall time).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel {

enum class MacScreenTimeAccess { granted, needsFullDiskAccess, unavailable };

struct MacScreenTimeRecord {
    std::string bundleID;
    double start = 0;
    double end = 0;
    friend bool operator==(const MacScreenTimeRecord&, const MacScreenTimeRecord&) = default;
};

struct MacKnowledgeStream {
    std::string name;
    std::int64_t rows = 0;
    friend bool operator==(const MacKnowledgeStream&, const MacKnowledgeStream&) = default;
};

struct MacScreenTimeApp {
    std::string bundleID;
    double seconds = 0;
    friend bool operator==(const MacScreenTimeApp&, const MacScreenTimeApp&) = default;
};

struct MacScreenTimeDay {
    // The start of the day (the window start).
    double day = 0;
    // Time in which any counted app was in use; overlaps count once.
    double totalSeconds = 0;
    // Most used first; equal seconds by bundle identifier.
    std::vector<MacScreenTimeApp> apps;
    // Exactly 24 entries, one per hour of the day in the calendar's zone.
    std::vector<double> hourlySeconds = std::vector<double>(24, 0.0);
    std::optional<double> lastRecorded;

    bool isEmpty() const { return apps.empty(); }

    struct Top {
        std::vector<MacScreenTimeApp> apps;
        int otherCount = 0;
        double otherSeconds = 0;
    };
    // The first max(n, 0) apps, the number of the rest and the sum of their seconds.
    Top top(int n) const;

    friend bool operator==(const MacScreenTimeDay&, const MacScreenTimeDay&) = default;
};

struct MacScreenTimeBreaks {
    struct Interval {
        double start = 0;
        double end = 0;
        double duration() const { return end - start; }
        friend bool operator==(const Interval&, const Interval&) = default;
    };

    static constexpr double standardBreak = 600;

    std::optional<double> firstUse;
    std::vector<Interval> runs;
    std::vector<Interval> breaks;
    // While present: the start of the current stretch of use.
    std::optional<double> runStart;
    // While away: since when.
    std::optional<double> awaySince;

    std::optional<double> longestBreak() const;

    friend bool operator==(const MacScreenTimeBreaks&, const MacScreenTimeBreaks&) = default;
};

// Opens a path like open(2): a descriptor, or -1 with errno set. Injectable so tests can
// stand for a refused open (they may run as a user that reads everything).
using ScreenTimeFileOpener = std::function<int(const char* path, int flags)>;

// Probes the file: needsFullDiskAccess when the open is refused (EACCES, EPERM), granted
// when its first 16 bytes are the SQLite header, else unavailable.
MacScreenTimeAccess screenTimeAccess(const std::filesystem::path& database,
                                     const ScreenTimeFileOpener& open = {});

// The "file:" URI of a path: absolute, each byte outside the unreserved set and '/'
// percent-escaped (so '?', '#', '%' and spaces in folder names stay part of the path).
std::string screenTimeFileURI(const std::filesystem::path& database);

// The usage rows that overlap [from, to), whole; none when the database cannot be read.
std::optional<std::vector<MacScreenTimeRecord>> readUsageRecords(
    const std::filesystem::path& database, double from, double to);
std::optional<std::vector<MacKnowledgeStream>> readStreamCounts(
    const std::filesystem::path& database);

class ScreenTimeCache {
  public:
    static constexpr double summaryLifetime = 30;
    static constexpr double accessLifetime = 5;

    static ScreenTimeCache& shared();

    std::optional<MacScreenTimeAccess> freshAccess(double now);
    void storeAccess(MacScreenTimeAccess value, double checkedAt);
    std::optional<MacScreenTimeDay> freshSummary(double dayStart, double now);
    // Drops the entries 30 s old or older at `now`, then stores this one.
    void storeSummary(const MacScreenTimeDay& summary, double now);
    void clear();

  private:
    std::mutex lock_;
    std::map<double, std::pair<MacScreenTimeDay, double>> summaries_;
    std::optional<std::pair<MacScreenTimeAccess, double>> access_;
};

struct MacScreenTime {
    using RecordsDone = std::function<void(std::optional<std::vector<MacScreenTimeRecord>>)>;
    using StreamsDone = std::function<void(std::optional<std::vector<MacKnowledgeStream>>)>;
    using DayDone = std::function<void(std::optional<MacScreenTimeDay>)>;
    using DaysDone = std::function<void(std::optional<std::vector<MacScreenTimeDay>>)>;

    static constexpr double refreshInterval = 30;
    static constexpr int rowCap = 200000;

    // $HOME/Library/Application Support/Knowledge/knowledgeC.db unless set.
    static std::filesystem::path databaseURL();
    // Tests point the reads at their own database and opener; none restores the default.
    static void setDatabaseURL(std::optional<std::filesystem::path> path);
    static void setAccessOpener(ScreenTimeFileOpener open);

    // The probe of databaseURL(), remembered for 5 s.
    static MacScreenTimeAccess access();
    static void clearCache();
    // The settings panes of Full Disk Access and of Screen Time.
    static void openFullDiskAccessSettings();
    static void openScreenTimeSettings();

    // The maker's apps, the login window, the screen saver and this program.
    static const std::set<std::string>& excludedBundleIDs();

    static void records(double from, double to, RecordsDone done);
    static void streamCounts(StreamsDone done);

    // The calendar day (of the user's current calendar) that holds `date`.
    static void summary(double date, DayDone done);
    static void today(DayDone done);
    // The last `count` days (clamped to 1…28), oldest first, ending with today.
    static void recentDays(int count, DaysDone done);

    static std::optional<double> averageSeconds(const std::vector<MacScreenTimeDay>& days);

    // One day's summary of the rows cut to [lo, hi).
    static MacScreenTimeDay summarizeDay(const std::vector<MacScreenTimeRecord>& rows, double lo,
                                         double hi, const platform::Calendar& calendar,
                                         const std::set<std::string>& excluded);
    // The summaries of the given day starts at `now` (reading the database, filling the
    // cache); the blocking work of summary and recentDays.
    static std::optional<std::vector<MacScreenTimeDay>> summarizeDays(
        const std::vector<double>& dayStarts, const platform::Calendar& calendar);

    // Per hour of the day [from, to) in the calendar's zone, the seconds of each group;
    // overlapping apps share an hour so that it never holds more than the time in use.
    template <class Key>
    static std::vector<std::map<Key, double>> hourlyUsage(
        const std::vector<MacScreenTimeRecord>& rows, double from, double to,
        const platform::Calendar& calendar, const std::set<std::string>& excluded,
        const std::function<Key(const std::string&)>& keyOf);

    static MacScreenTimeBreaks breaks(const std::vector<MacScreenTimeRecord>& rows, double from,
                                      double to, const std::set<std::string>& excluded,
                                      double idle, double breakAfter);

    // Helpers shared by the summaries and the hourly breakdown.
    struct Span {
        double start = 0;
        double end = 0;
    };
    // Sorted by start; spans that overlap or touch joined.
    static std::vector<Span> mergeSpans(std::vector<Span> spans);
    // (hour, seconds) slices of [start, end) by the calendar's hours, at most 64.
    static std::vector<std::pair<int, double>> hourSlices(const platform::Calendar& calendar,
                                                          double start, double end);
};

template <class Key>
std::vector<std::map<Key, double>> MacScreenTime::hourlyUsage(
    const std::vector<MacScreenTimeRecord>& rows, double from, double to,
    const platform::Calendar& calendar, const std::set<std::string>& excluded,
    const std::function<Key(const std::string&)>& keyOf) {
    std::map<std::string, std::vector<Span>> perApp;
    for (const auto& row : rows) {
        if (excluded.count(row.bundleID)) continue;
        double s = std::max(row.start, from), e = std::min(row.end, to);
        if (e > s) perApp[row.bundleID].push_back({s, e});
    }
    std::vector<std::map<Key, double>> hours(24);
    std::vector<double> totals(24, 0.0);
    std::vector<Span> all;
    for (auto& [bundleID, spans] : perApp) {
        Key key = keyOf(bundleID);
        all.insert(all.end(), spans.begin(), spans.end());
        for (const auto& span : mergeSpans(std::move(spans)))
            for (auto [hour, seconds] : hourSlices(calendar, span.start, span.end))
                hours[std::size_t(hour)][key] += seconds;
    }
    for (const auto& span : mergeSpans(std::move(all)))
        for (auto [hour, seconds] : hourSlices(calendar, span.start, span.end))
            totals[std::size_t(hour)] += seconds;
    for (std::size_t h = 0; h < 24; ++h) {
        double sum = 0;
        for (const auto& [key, seconds] : hours[h]) sum += seconds;
        if (sum > 0 && sum > totals[h])
            for (auto& [key, seconds] : hours[h]) seconds *= totals[h] / sum;
    }
    return hours;
}

}  // namespace orrinvel
