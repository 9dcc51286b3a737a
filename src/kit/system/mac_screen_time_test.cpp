#include "kit/system/mac_screen_time.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <future>
#include <string>

#include "platform/clock.h"
#include "platform/outside_places_test_support.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using platform::testing_support::TemporaryFolder;
using Record = MacScreenTimeRecord;

constexpr double kHour = 3600;

// An activity database the test builds: usage rows with an optional source device.
class KnowledgeDB {
  public:
    explicit KnowledgeDB(std::filesystem::path path, bool withSources = true)
        : path_(std::move(path)) {
        std::filesystem::create_directories(path_.parent_path());
        sqlite3_open(path_.c_str(), &db_);
        exec("CREATE TABLE ZOBJECT (Z_PK INTEGER PRIMARY KEY, ZSTREAMNAME TEXT, "
             "ZVALUESTRING TEXT, ZSTARTDATE REAL, ZENDDATE REAL, ZSOURCE INTEGER)");
        if (withSources) {
            exec("CREATE TABLE ZSOURCE (Z_PK INTEGER PRIMARY KEY, ZDEVICEID TEXT)");
            exec("INSERT INTO ZSOURCE VALUES (1, NULL), (2, ''), (3, 'PHONE-1')");
        }
    }
    ~KnowledgeDB() { sqlite3_close(db_); }

    void exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql;
    }
    void add(const std::string& bundleID, double start, double end, int source = 1,
             const std::string& stream = "/app/usage") {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_,
                           "INSERT INTO ZOBJECT (ZSTREAMNAME, ZVALUESTRING, ZSTARTDATE, "
                           "ZENDDATE, ZSOURCE) VALUES (?, ?, ?, ?, ?)",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, stream.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, bundleID.data(), int(bundleID.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(stmt, 3, start);
        sqlite3_bind_double(stmt, 4, end);
        sqlite3_bind_int(stmt, 5, source);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }
    sqlite3* handle() const { return db_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

double berlin(int y, int mo, int d, int h, int mi = 0) {
    auto calendar = platform::Calendar::create("Europe/Berlin");
    return *calendar->date({y, mo, d, h, mi, 0});
}

class ScreenTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MacScreenTime::clearCache();
        MacScreenTime::setDatabaseURL(dbPath);
        MacScreenTime::setAccessOpener({});
        // 2024-06-12 12:00 UTC, well after the rows of most cases.
        platform::VirtualClock::setWallTime(739886400);
    }
    void TearDown() override {
        MacScreenTime::setDatabaseURL(std::nullopt);
        MacScreenTime::setAccessOpener({});
        MacScreenTime::clearCache();
    }

    std::optional<std::vector<Record>> asyncRecords(double from, double to) {
        std::promise<std::optional<std::vector<Record>>> answer;
        MacScreenTime::records(from, to, [&](auto rows) { answer.set_value(std::move(rows)); });
        return answer.get_future().get();
    }
    std::optional<std::vector<MacScreenTimeDay>> recent(int count) {
        std::promise<std::optional<std::vector<MacScreenTimeDay>>> answer;
        MacScreenTime::recentDays(count, [&](auto days) { answer.set_value(std::move(days)); });
        return answer.get_future().get();
    }
    std::optional<MacScreenTimeDay> summaryOf(double date) {
        std::promise<std::optional<MacScreenTimeDay>> answer;
        MacScreenTime::summary(date, [&](auto day) { answer.set_value(std::move(day)); });
        return answer.get_future().get();
    }

    TemporaryFolder folder;
    std::filesystem::path dbPath = folder.path() / "Knowledge" / "knowledgeC.db";
};

TEST_F(ScreenTimeTest, AccessProbeReadsTheHeaderAndTheRefusal) {
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: no file
        int refusal;                          // errno the opener reports, 0: a real open
        MacScreenTimeAccess expected;
    };
    const std::string header("SQLite format 3\0", 16);
    const Case cases[] = {
        {"a SQLite header", header + "rest of the page", 0, MacScreenTimeAccess::granted},
        {"exactly the header", header, 0, MacScreenTimeAccess::granted},
        {"an empty file", "", 0, MacScreenTimeAccess::unavailable},
        {"15 bytes", header.substr(0, 15), 0, MacScreenTimeAccess::unavailable},
        {"another beginning", "SQLite format 4" + std::string(1, '\0'), 0,
         MacScreenTimeAccess::unavailable},
        {"no file", std::nullopt, 0, MacScreenTimeAccess::unavailable},
        {"permission refused", header, EACCES, MacScreenTimeAccess::needsFullDiskAccess},
        {"operation refused", header, EPERM, MacScreenTimeAccess::needsFullDiskAccess},
        {"too many open files", header, EMFILE, MacScreenTimeAccess::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder here;
        auto path = here.path() / "db";
        if (c.contents) std::ofstream(path, std::ios::binary) << *c.contents;
        ScreenTimeFileOpener opener;
        if (c.refusal) opener = [&](const char*, int) {
            errno = c.refusal;
            return -1;
        };
        EXPECT_EQ(screenTimeAccess(path, opener), c.expected);
    }
}

TEST(ScreenTimeAccessTest, AHostileThingInPlaceOfTheDatabaseIsUnavailableAndLeftAsItWas) {
    namespace ts = platform::testing_support;
    TemporaryFolder here;
    const auto path = here.path() / "knowledgeC.db";
    for (const auto& place : ts::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        ts::clearPlace(path);
        place.make(path);
        const auto before = ts::placeState(path);
        EXPECT_EQ(screenTimeAccess(path), MacScreenTimeAccess::unavailable);
        EXPECT_EQ(ts::placeState(path), before);
    }
}

TEST_F(ScreenTimeTest, AccessIsRememberedForFiveSeconds) {
    KnowledgeDB db(dbPath);
    std::atomic<int> opens{0};
    MacScreenTime::setAccessOpener([&](const char* path, int flags) {
        ++opens;
        return ::open(path, flags);
    });
    EXPECT_EQ(MacScreenTime::access(), MacScreenTimeAccess::granted);
    platform::VirtualClock::advanceBy(4.9);
    EXPECT_EQ(MacScreenTime::access(), MacScreenTimeAccess::granted);
    EXPECT_EQ(opens, 1);
    platform::VirtualClock::advanceBy(0.2);
    MacScreenTime::access();
    EXPECT_EQ(opens, 2);
    // A stored check from the future (the clock was set back) is stale.
    platform::VirtualClock::setWallTime(platform::wallTime() - 60);
    MacScreenTime::access();
    EXPECT_EQ(opens, 3);
    MacScreenTime::clearCache();
    MacScreenTime::access();
    EXPECT_EQ(opens, 4);
}

TEST_F(ScreenTimeTest, RowsAreKeptOnlyWhenUsable) {
    KnowledgeDB db(dbPath);
    const double now = platform::wallTime();
    const double t = now - 10 * kHour;
    db.add("com.kept.plain", t, t + 60);
    db.add(std::string(255, 'a'), t, t + 60);
    db.add(std::string(256, 'b'), t, t + 60);
    db.add("", t, t + 60);
    db.add("com.has space", t, t + 60);
    db.add("com.has\ttab", t, t + 60);
    db.add("com.has\nbreak", t, t + 60);
    db.add("com.has\u200Bformat", t, t + 60);  // a zero-width space is a format character
    db.add("com.equal.ends", t, t);
    db.add("com.backwards", t, t - 1);
    db.add("com.before.epoch", -5, t + 60);
    db.add("com.zero.start", 0, t + 60);
    db.add("com.ends.a.day.ahead", t, now + 86400);
    db.add("com.ends.just.within", t, now + 86399);
    db.add("com.other.stream", t, t + 60, 1, "/app/inFocus");
    db.exec("INSERT INTO ZOBJECT (ZSTREAMNAME, ZVALUESTRING, ZSTARTDATE, ZENDDATE, ZSOURCE) "
            "VALUES ('/app/usage', 'com.text.dates', 'soon', 'later', 1),"
            "       ('/app/usage', X'636F6D2E626C6F62', 1000, 2000, 1),"
            "       ('/app/usage', 'com.integer.dates', 1000, 2000, 1)");
    auto rows = readUsageRecords(dbPath, 0, now + 2 * 86400);
    ASSERT_TRUE(rows);
    std::vector<std::string> kept;
    for (const auto& r : *rows) kept.push_back(r.bundleID);
    EXPECT_EQ(kept, (std::vector<std::string>{"com.kept.plain", std::string(255, 'a'),
                                              "com.ends.just.within", "com.integer.dates"}));
}

TEST_F(ScreenTimeTest, RowsOverlappingTheRangeComeBackWholeAndOnlyFromThisMac) {
    KnowledgeDB db(dbPath);
    const double from = 700000000, to = from + kHour;
    db.add("com.spans.all", from - 100, to + 100, 1);
    db.add("com.empty.device", from + 10, from + 20, 2);
    db.add("com.no.source", from + 10, from + 20, 99);
    db.add("com.phone", from + 10, from + 20, 3);
    db.add("com.ends.at.from", from - 100, from, 1);
    db.add("com.starts.at.to", to, to + 100, 1);
    auto rows = readUsageRecords(dbPath, from, to);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<Record>{{"com.spans.all", from - 100, to + 100},
                                         {"com.empty.device", from + 10, from + 20},
                                         {"com.no.source", from + 10, from + 20}}));
}

TEST_F(ScreenTimeTest, WithoutTheSourceTableEveryRowCounts) {
    KnowledgeDB db(dbPath, /*withSources=*/false);
    db.add("com.phone", 1000, 2000, 3);
    auto rows = readUsageRecords(dbPath, 0, 5000);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<Record>{{"com.phone", 1000, 2000}}));
}

TEST_F(ScreenTimeTest, ALockedDatabaseGivesNoneRatherThanOtherDevicesRows) {
    KnowledgeDB db(dbPath);
    db.add("com.mac", 1000, 2000, 1);
    db.add("com.phone", 1000, 2000, 3);
    db.exec("BEGIN EXCLUSIVE");
    db.exec("UPDATE ZOBJECT SET ZENDDATE = 2500");
    EXPECT_EQ(readUsageRecords(dbPath, 0, 5000), std::nullopt);
    db.exec("ROLLBACK");
    auto rows = readUsageRecords(dbPath, 0, 5000);
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<Record>{{"com.mac", 1000, 2000}}));
}

TEST_F(ScreenTimeTest, AtMostTheRowCapComesBack) {
    KnowledgeDB db(dbPath);
    db.exec("BEGIN");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200001) "
            "INSERT INTO ZOBJECT (ZSTREAMNAME, ZVALUESTRING, ZSTARTDATE, ZENDDATE, ZSOURCE) "
            "SELECT '/app/usage', 'com.app', 1000 + i, 1001 + i, 1 FROM n");
    db.exec("COMMIT");
    auto rows = readUsageRecords(dbPath, 0, 1e9);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 200000u);
}

TEST_F(ScreenTimeTest, AFolderNameWithURISyntaxStaysPartOfThePath) {
    auto odd = folder.path() / "a?mode=rwc#b c" / "knowledgeC.db";
    {
        KnowledgeDB db(odd);
        db.add("com.app", 1000, 2000);
    }
    EXPECT_EQ(screenTimeFileURI(odd).find('?'), std::string::npos);
    auto rows = readUsageRecords(odd, 0, 5000);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
    // Read-only: a missing database is not created.
    auto missing = folder.path() / "a?mode=rwc#b c" / "missing.db";
    EXPECT_EQ(readUsageRecords(missing, 0, 5000), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ScreenTimeTest, StreamCountsListTheBusiestFirst) {
    KnowledgeDB db(dbPath);
    db.add("a", 1, 2);
    db.add("b", 1, 2, 1, "/app/inFocus");
    db.add("c", 1, 2, 1, "/app/inFocus");
    auto streams = readStreamCounts(dbPath);
    ASSERT_TRUE(streams);
    EXPECT_EQ(*streams, (std::vector<MacKnowledgeStream>{{"/app/inFocus", 2}, {"/app/usage", 1}}));
    EXPECT_EQ(readStreamCounts(folder.path() / "none.db"), std::nullopt);
}

TEST_F(ScreenTimeTest, RecordsNeedAccess) {
    KnowledgeDB db(dbPath);
    db.add("com.app", 1000, 2000);
    auto rows = asyncRecords(0, 5000);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
    MacScreenTime::clearCache();
    MacScreenTime::setAccessOpener([](const char*, int) {
        errno = EACCES;
        return -1;
    });
    EXPECT_EQ(asyncRecords(0, 5000), std::nullopt);
    EXPECT_EQ(MacScreenTime::access(), MacScreenTimeAccess::needsFullDiskAccess);
}

// --- Day summaries ---

TEST(ScreenTimeDayTest, AppsOverlapsAndExclusions) {
    auto utc = platform::Calendar::utc();
    const double day = 739843200;  // 2024-06-12 00:00 UTC
    const double ten = day + 10 * kHour;
    std::vector<Record> rows = {
        {"com.same", ten, ten + 1800},
        {"com.same", ten + 900, ten + 2700},
        {"com.a", ten + 3 * kHour, ten + 3 * kHour + 1800},
        {"com.b", ten + 3 * kHour, ten + 3 * kHour + 1800},
        {"com.apple.loginwindow", ten + 6 * kHour, ten + 7 * kHour},
    };
    auto summary = MacScreenTime::summarizeDay(rows, day, day + 86400, utc,
                                               MacScreenTime::excludedBundleIDs());
    EXPECT_EQ(summary.apps, (std::vector<MacScreenTimeApp>{
                                {"com.same", 2700}, {"com.a", 1800}, {"com.b", 1800}}));
    EXPECT_EQ(summary.totalSeconds, 2700 + 1800);
    EXPECT_EQ(summary.hourlySeconds[10], 3600 - 900);
    EXPECT_EQ(summary.hourlySeconds[13], 1800);
    EXPECT_EQ(summary.hourlySeconds[16], 0);
    EXPECT_EQ(summary.lastRecorded, ten + 3 * kHour + 1800);

    auto top = summary.top(1);
    EXPECT_EQ(top.apps.size(), 1u);
    EXPECT_EQ(top.otherCount, 2);
    EXPECT_EQ(top.otherSeconds, 3600);
    auto none = summary.top(-1);
    EXPECT_TRUE(none.apps.empty());
    EXPECT_EQ(none.otherCount, 3);
    EXPECT_EQ(none.otherSeconds, 2700 + 3600);

    MacScreenTimeDay empty;
    EXPECT_EQ(MacScreenTime::averageSeconds({summary, empty, summary}), summary.totalSeconds);
    EXPECT_EQ(MacScreenTime::averageSeconds({empty}), std::nullopt);
    EXPECT_EQ(MacScreenTime::averageSeconds({}), std::nullopt);
}

TEST(ScreenTimeDayTest, HoursFollowTheCalendarAcrossDaylightSavingChanges) {
    auto calendar = *platform::Calendar::create("Europe/Berlin");
    // Spring: 02:00 becomes 03:00, the day has 23 hours.
    double spring = berlin(2024, 3, 31, 0);
    auto s = MacScreenTime::summarizeDay({{"com.app", berlin(2024, 3, 31, 1, 30),
                                           berlin(2024, 3, 31, 3, 30)}},
                                         spring, spring + 23 * kHour, calendar, {});
    EXPECT_EQ(s.hourlySeconds[1], 1800);
    EXPECT_EQ(s.hourlySeconds[2], 0);
    EXPECT_EQ(s.hourlySeconds[3], 1800);
    EXPECT_EQ(s.totalSeconds, 3600);
    // Autumn: 02:00-03:00 comes twice and adds into one entry.
    double autumn = berlin(2024, 10, 27, 0);
    double first = berlin(2024, 10, 27, 2);  // the earlier 02:00 (summer time)
    auto a = MacScreenTime::summarizeDay({{"com.app", first, first + 2 * kHour}}, autumn,
                                         autumn + 25 * kHour, calendar, {});
    EXPECT_EQ(a.hourlySeconds[2], 2 * kHour);
    EXPECT_EQ(a.hourlySeconds[3], 0);
}

TEST_F(ScreenTimeTest, ARowAcrossMidnightCountsInBothDays) {
    platform::testing_support::ScopedEnvironment env;
    env.set("TZ", "Europe/Berlin");
    KnowledgeDB db(dbPath);
    platform::VirtualClock::setWallTime(berlin(2024, 6, 20, 12));
    db.add("com.app", berlin(2024, 6, 18, 23, 30), berlin(2024, 6, 19, 0, 30));
    auto days = recent(3);
    ASSERT_TRUE(days);
    ASSERT_EQ(days->size(), 3u);
    EXPECT_EQ((*days)[0].day, berlin(2024, 6, 18, 0));
    EXPECT_EQ((*days)[0].hourlySeconds[23], 1800);
    EXPECT_EQ((*days)[0].totalSeconds, 1800);
    EXPECT_EQ((*days)[1].hourlySeconds[0], 1800);
    EXPECT_EQ((*days)[1].totalSeconds, 1800);
    EXPECT_TRUE((*days)[2].isEmpty());
    EXPECT_EQ((*days)[2].day, berlin(2024, 6, 20, 0));
}

TEST_F(ScreenTimeTest, RecentDaysClampTheCountAndEndWithToday) {
    platform::testing_support::ScopedEnvironment env;
    env.set("TZ", "Europe/Berlin");
    KnowledgeDB db(dbPath);
    platform::VirtualClock::setWallTime(berlin(2024, 6, 20, 12));
    struct Case {
        int count;
        std::size_t days;
    };
    for (auto c : {Case{0, 1}, Case{1, 1}, Case{7, 7}, Case{40, 28}}) {
        SCOPED_TRACE(c.count);
        auto days = recent(c.count);
        ASSERT_TRUE(days);
        ASSERT_EQ(days->size(), c.days);
        EXPECT_EQ(days->back().day, berlin(2024, 6, 20, 0));
        EXPECT_EQ(days->front().day,
                  *platform::Calendar::create("Europe/Berlin")
                       ->startOfDay(platform::Calendar::addingDays({2024, 6, 20},
                                                                   1 - int64_t(c.days))));
    }
}

TEST_F(ScreenTimeTest, ASummaryIsReadAgainOnlyAfterThirtySeconds) {
    KnowledgeDB db(dbPath);
    const double now = platform::wallTime();
    db.add("com.app", now - 600, now - 300);
    auto first = summaryOf(now);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->totalSeconds, 300);
    db.add("com.more", now - 200, now - 100);
    platform::VirtualClock::advanceBy(29);
    EXPECT_EQ(summaryOf(now), first);
    platform::VirtualClock::advanceBy(1);
    auto second = summaryOf(now);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->totalSeconds, 400);
    // Lost access is stored, and the next call answers without a read.
    MacScreenTime::clearCache();
    MacScreenTime::setAccessOpener([](const char*, int) {
        errno = EPERM;
        return -1;
    });
    EXPECT_EQ(summaryOf(now), std::nullopt);
    EXPECT_EQ(ScreenTimeCache::shared().freshAccess(platform::wallTime()),
              MacScreenTimeAccess::needsFullDiskAccess);
}

// --- Hourly usage and breaks ---

TEST(ScreenTimeHourlyTest, OverlappingGroupsShareTheHour) {
    auto utc = platform::Calendar::utc();
    const double day = 739843200;
    auto at = [&](int h, int m) { return day + h * kHour + m * 60; };
    std::vector<Record> rows = {
        {"com.a", at(9, 0), at(9, 20)},
        {"com.b", at(9, 10), at(9, 30)},
        {"com.c", at(10, 50), at(11, 10)},
        {"com.apple.ScreenSaver.Engine", at(12, 0), at(13, 0)},
    };
    auto hours = MacScreenTime::hourlyUsage<std::string>(
        rows, day, day + 86400, utc, MacScreenTime::excludedBundleIDs(),
        [](const std::string& id) { return id == "com.c" ? std::string("c") : id; });
    ASSERT_EQ(hours.size(), 24u);
    EXPECT_DOUBLE_EQ(hours[9]["com.a"], 15 * 60);
    EXPECT_DOUBLE_EQ(hours[9]["com.b"], 15 * 60);
    EXPECT_EQ(hours[9].size(), 2u);
    EXPECT_DOUBLE_EQ(hours[10]["c"], 10 * 60);
    EXPECT_DOUBLE_EQ(hours[11]["c"], 10 * 60);
    EXPECT_TRUE(hours[12].empty());
    auto nothing = MacScreenTime::hourlyUsage<int>({}, day, day + 86400, utc, {},
                                                   [](const std::string&) { return 0; });
    for (const auto& h : nothing) EXPECT_TRUE(h.empty());
}

TEST(ScreenTimeBreaksTest, RunsBreaksAndPresence) {
    const double day = 739843200;
    auto at = [&](int h, int m) { return day + h * kHour + m * 60; };
    using Interval = MacScreenTimeBreaks::Interval;
    const std::set<std::string> excluded = {"com.apple.ScreenSaver.Engine"};
    struct Case {
        const char* name;
        std::vector<Record> rows;
        double to, idle;
        MacScreenTimeBreaks expected;
    };
    const Case cases[] = {
        {"a 9-minute gap is bridged",
         {{"a", at(9, 0), at(9, 20)}, {"b", at(9, 29), at(9, 40)}},
         at(9, 40), 0,
         {at(9, 0), {{at(9, 0), at(9, 40)}}, {}, at(9, 0), std::nullopt}},
        {"a 10-minute gap is a break",
         {{"a", at(9, 0), at(9, 20)}, {"b", at(9, 30), at(9, 40)}},
         at(9, 40), 0,
         {at(9, 0),
          {{at(9, 0), at(9, 20)}, {at(9, 30), at(9, 40)}},
          {{at(9, 20), at(9, 30)}},
          at(9, 30),
          std::nullopt}},
        {"present: use runs up to now",
         {{"a", at(11, 0), at(11, 50)}},
         at(12, 0), 30,
         {at(11, 0), {{at(11, 0), at(12, 0)}}, {}, at(11, 0), std::nullopt}},
        {"away: use runs up to the last input",
         {{"a", at(11, 0), at(11, 40)}},
         at(12, 0), 900,
         {at(11, 0), {{at(11, 0), at(11, 45)}}, {}, std::nullopt, at(11, 45)}},
        {"away, an excluded app past the last input",
         {{"a", at(11, 0), at(11, 20)}, {"com.apple.ScreenSaver.Engine", at(11, 20), at(11, 55)}},
         at(12, 0), 900,
         {at(11, 0), {{at(11, 0), at(11, 20)}}, {}, std::nullopt, at(11, 45)}},
        {"an excluded last row moves the start of the added span",
         {{"a", at(11, 0), at(11, 20)}, {"com.apple.ScreenSaver.Engine", at(11, 20), at(11, 35)}},
         at(12, 0), 0,
         {at(11, 0),
          {{at(11, 0), at(11, 20)}, {at(11, 35), at(12, 0)}},
          {{at(11, 20), at(11, 35)}},
          at(11, 35),
          std::nullopt}},
        {"nothing, present", {}, at(12, 0), 0, {}},
        {"nothing, away", {}, at(12, 0), 900,
         {std::nullopt, {}, {}, std::nullopt, at(11, 45)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = MacScreenTime::breaks(c.rows, day, c.to, excluded, c.idle,
                                         MacScreenTimeBreaks::standardBreak);
        EXPECT_EQ(got, c.expected);
    }
    MacScreenTimeBreaks two{at(9, 0), {{at(9, 0), at(9, 1)}, {at(9, 20), at(9, 21)}, {at(10, 0), at(10, 1)}},
                            {{at(9, 1), at(9, 20)}, {at(9, 21), at(10, 0)}}, std::nullopt,
                            std::nullopt};
    EXPECT_EQ(two.longestBreak(), 39 * 60);
    EXPECT_EQ(MacScreenTimeBreaks{}.longestBreak(), std::nullopt);
    (void)Interval{};
}

}  // namespace
}  // namespace orrinvel
