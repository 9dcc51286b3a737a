#include "kit/aiusage/tool_counters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "kit/aiusage/test_helpers.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::appendFile;
using testing::writeFile;

AIUsageCounterOptions utcOptions() {
    AIUsageCounterOptions options;
    options.paces = false;
    options.calendar = testing::calendarIn("UTC");
    return options;
}

// Wednesday; the week (Sunday first) began on 3 March, the cut-off.
const Time kNow = at("2024-03-06T12:00:00Z");

std::string geminiMessage(const std::string& id, const std::string& time, const std::string& tokens,
                          const std::string& type = "gemini") {
    return R"({"id":")" + id + R"(","type":")" + type + R"(","content":"a \"quoted\" [text]","tokens":)" +
           tokens + R"(,"timestamp":")" + time + R"("})";
}

class GeminiCounterTest : public ::testing::Test {
  protected:
    platform::testing_support::TemporaryFolder home;
    fs::path root = home.path() / ".gemini/tmp";
    fs::path chats = root / "abc123/chats";
    std::unique_ptr<AIUsageGeminiCounter> counter;
    void SetUp() override {
        fs::create_directories(chats);
        counter = std::make_unique<AIUsageGeminiCounter>(root.string(), AIUsageFiles::system(), utcOptions());
    }
    std::optional<std::set<std::string>> changed(const fs::path& p) { return std::set<std::string>{p.string()}; }
};

TEST_F(GeminiCounterTest, TokenObjects) {
    struct Case {
        std::string tokens;
        int64_t counted;
    } cases[] = {
        {R"({"input":10,"output":5,"cached":100,"thoughts":2})", 17},
        {R"({"input":10,"output":5,"cached":100,"thoughts":2,"total":40})", 40},
        {R"({"input":3,"tool":4.9,"total":0})", 7},
        {R"({})", 0},
        {R"("12")", 0},
        {R"({"input":10, output:5})", 0},
        // Parts that together pass the largest number stop there, to be flagged.
        {R"({"input":9000000000000000000,"output":9000000000000000000})", INT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        AIUsageGeminiCounter fresh(root.string(), AIUsageFiles::system(), utcOptions());
        fresh.decodeDocument(R"({"messages":[)" + geminiMessage("m", "2024-03-05T10:00:00Z", c.tokens) + "]}",
                             unixSeconds(at("2024-03-03T00:00:00Z")));
        auto minutes = AIUsageReplies(fresh.replies()).minutes(0);
        int64_t total = 0;
        for (const auto& [_, t] : minutes) total += t;
        EXPECT_EQ(total, c.counted);
    }
}

TEST_F(GeminiCounterTest, LineFilesAndDocuments) {
    fs::path lines = chats / "session.jsonl";
    std::string set = R"({"$set":{"title":"x","messages":[)" +
                      geminiMessage("a", "2024-03-05T10:00:00Z", R"({"input":1})") + "," +
                      geminiMessage("b", "2024-03-05T10:01:00Z", R"({"input":2})") + ",17," +
                      geminiMessage("c", "2024-03-05T10:02:00Z", R"({"input":4})") + "," +
                      geminiMessage("u", "2024-03-05T10:02:00Z", R"({"input":50})", "user") + "," +
                      geminiMessage("z", "2024-03-05T10:02:00Z", R"({"input":0})") + "]}}\n";
    writeFile(lines, set + geminiMessage("d", "2024-03-05T10:03:00Z", R"({"output":8})") + "\n" +
                         geminiMessage("old", "2024-03-02T10:03:00Z", R"({"output":1000})") + "\n");
    writeFile(chats / "other.json", R"({"sessionId":"s","messages":[)" +
                                        geminiMessage("e", "2024-03-05T11:00:00Z", R"({"total":16})") + "]}");
    writeFile(root / "abc123/logs.json", R"({"messages":[)" +
                                             geminiMessage("f", "2024-03-05T11:00:00Z", R"({"total":999})") + "]}");
    EXPECT_EQ(counter->count(std::nullopt, kNow).week, 1 + 2 + 4 + 8 + 16);
    EXPECT_EQ(counter->marks().size(), 2u);

    // Growth is read from the old offset; a rewritten message replaces its record.
    appendFile(lines, geminiMessage("d", "2024-03-05T10:03:00Z", R"({"output":9})") + "\n");
    EXPECT_EQ(counter->count(changed(lines), kNow).week, 1 + 2 + 4 + 9 + 16);
    // Replaced by a shorter file: read from its start, the same ids counted once.
    writeFile(chats / "session.tmp", set);
    fs::rename(chats / "session.tmp", lines);
    EXPECT_EQ(counter->count(changed(lines), kNow).week, 1 + 2 + 4 + 9 + 16);

    // A line whose member cannot be read keeps what its "$set" recorded.
    appendFile(lines, R"({"$set":{"messages":[)" + geminiMessage("g", "2024-03-05T10:05:00Z", R"({"input":32})") +
                          R"(]}, broken: 1, "id":"h","type":"gemini","tokens":{"input":64},"timestamp":"2024-03-05T10:05:00Z"})" +
                          "\n");
    EXPECT_EQ(counter->count(changed(lines), kNow).week, 1 + 2 + 4 + 9 + 16 + 32);
}

TEST_F(GeminiCounterTest, HostileFilesInAChatsPlaceCountNothing) {
    writeFile(chats / "good.jsonl", geminiMessage("a", "2024-03-05T10:00:00Z", R"({"input":3})") + "\n");
    for (const char* name : {"bad.jsonl", "bad.json"}) {
        for (const auto& place : testing::hostilePlaces()) {
            SCOPED_TRACE(std::string(name) + " as " + place.name);
            fs::path bad = chats / name;
            testing::removePlace(bad);
            place.make(bad);
            AIUsageGeminiCounter fresh(root.string(), AIUsageFiles::system(), utcOptions());
            EXPECT_EQ(fresh.count(std::nullopt, kNow).week, 3);
            EXPECT_EQ(fresh.count(changed(bad), kNow).week, 3);
            testing::removePlace(bad);
        }
    }
}

TEST_F(GeminiCounterTest, FilesOlderThanTheCutOffGetNoMark) {
    fs::path lines = chats / "old.jsonl";
    writeFile(lines, geminiMessage("a", "2024-03-05T10:00:00Z", R"({"input":1})") + "\n");
    testing::setModified(lines, at("2024-03-01T00:00:00Z"));
    EXPECT_EQ(counter->count(std::nullopt, kNow).week, 0);
    EXPECT_TRUE(counter->marks().empty());
}

class DatabaseFixture : public ::testing::Test {
  public:

    static void exec(const fs::path& path, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    static int64_t ms(const std::string& iso) { return static_cast<int64_t>(unixSeconds(at(iso)) * 1000); }

  protected:
    platform::testing_support::TemporaryFolder home;
};

TEST_F(DatabaseFixture, OpenCodeCountsFullThenIncrementally) {
    fs::path db = home.path() / ".local/share/opencode/opencode.db";
    fs::create_directories(db.parent_path());
    auto message = [](const std::string& id, const std::string& session, int64_t created, const std::string& data) {
        return "INSERT INTO message VALUES ('" + id + "', '" + session + "', " + std::to_string(created) + ", '" +
               data + "');";
    };
    std::string assistant = R"({"role":"assistant","tokens":{"input":10,"output":5,"reasoning":1,"cache":{"read":100,"write":4}}})";
    exec(db, "CREATE TABLE session (id TEXT, time_updated INTEGER);"
             "CREATE TABLE message (id TEXT, session_id TEXT, time_created INTEGER, data TEXT);"
             "INSERT INTO session VALUES ('old', " + std::to_string(ms("2024-03-04T00:00:00Z")) + ");"
             "INSERT INTO session VALUES ('live', " + std::to_string(ms("2024-03-06T11:59:00Z")) + ");" +
                 message("m1", "old", ms("2024-03-04T00:00:00Z"), assistant) +
                 message("m2", "live", ms("2024-03-06T11:00:00Z"), assistant) +
                 message("bad", "live", ms("2024-03-06T11:00:00Z"), "{not json") +
                 message("u1", "live", ms("2024-03-06T11:00:00Z"), R"({"role":"user","tokens":{"input":7}})") +
                 message("early", "live", ms("2024-03-01T11:00:00Z"), assistant));
    AIUsageOpenCodeCounter counter(db.string(), AIUsageFiles::system(), utcOptions());
    // Changed paths but no complete query yet: a full count.
    EXPECT_EQ(counter.count(std::set<std::string>{db.string()}, kNow).week, 240);
    EXPECT_EQ(counter.lastAsked(), ms("2024-03-06T12:00:00Z"));

    // The old session is not asked again, yet its record stays.
    exec(db, "UPDATE message SET data = '{\"role\":\"assistant\",\"tokens\":{\"input\":1}}' WHERE id = 'm1';" +
                 message("m3", "live", ms("2024-03-06T11:30:00Z"), R"({"role":"assistant","tokens":{"output":30}})"));
    EXPECT_EQ(counter.count(std::set<std::string>{db.string()}, kNow + 60).week, 270);
    EXPECT_EQ(counter.count(std::nullopt, kNow + 60).week, 1 + 120 + 30);

    // Locked by another program: nothing complete, so lastAsked stays.
    int64_t asked = *counter.lastAsked();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; UPDATE session SET time_updated = 0;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    counter.count(std::set<std::string>{db.string()}, kNow + 120);
    EXPECT_EQ(counter.lastAsked(), asked);
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST_F(DatabaseFixture, CopilotReadsNewRowsAndStartsOverOnARebuiltDatabase) {
    fs::path db = home.path() / ".copilot/session-store.db";
    fs::create_directories(db.parent_path());
    AIUsageCopilotCounter counter(db.string(), AIUsageFiles::system(), utcOptions());
    EXPECT_EQ(counter.count(std::nullopt, kNow).week, 0);

    exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE other (id INTEGER);");
    EXPECT_EQ(counter.count(std::nullopt, kNow).week, 0);
    EXPECT_EQ(counter.lastRow(), 0);

    exec(db, "CREATE TABLE assistant_usage_events (id INTEGER PRIMARY KEY, created_at TEXT, input_tokens INTEGER, "
             "output_tokens INTEGER);"
             "INSERT INTO assistant_usage_events VALUES (1, '2024-03-05 10:00:00', 10, 5);"
             "INSERT INTO assistant_usage_events VALUES (2, '2024-03-05 10:00:30', NULL, 7);"
             "INSERT INTO assistant_usage_events VALUES (3, '2024-03-01 10:00:00', 100, 100);"
             "INSERT INTO assistant_usage_events VALUES (4, '2024-03-05 11:00:00', 0, 0);");
    auto use = counter.count(std::nullopt, kNow);
    EXPECT_EQ(use.week, 22);
    EXPECT_EQ(use.days[2], 22);
    EXPECT_EQ(counter.lastRow(), 4);
    exec(db, "INSERT INTO assistant_usage_events VALUES (5, '2024-03-06 09:00:00', 1, 1);");
    EXPECT_EQ(counter.count(std::set<std::string>{db.string()}, kNow).week, 24);

    // The database is made anew with fewer rows.
    fs::remove(db);
    fs::remove(db.string() + "-wal");
    fs::remove(db.string() + "-shm");
    exec(db, "CREATE TABLE assistant_usage_events (id INTEGER PRIMARY KEY, created_at TEXT, input_tokens INTEGER, "
             "output_tokens INTEGER);"
             "INSERT INTO assistant_usage_events VALUES (1, '2024-03-06 10:00:00', 50, 0);");
    EXPECT_EQ(counter.count(std::set<std::string>{db.string()}, kNow).week, 50);
    EXPECT_EQ(counter.lastRow(), 1);
}

// SQLite opens without O_NONBLOCK: a FIFO in a database's place must never reach it.
TEST_F(DatabaseFixture, HostileFilesInADatabasesPlaceCountNothingAndAreLeftAsTheyWere) {
    struct Case {
        const char* tool;
        fs::path database;
        std::function<std::unique_ptr<AIUsageTokenCounter>(const std::string&)> make;
    };
    const Case cases[] = {
        {"opencode", home.path() / ".local/share/opencode/opencode.db",
         [](const std::string& db) {
             return std::make_unique<AIUsageOpenCodeCounter>(db, AIUsageFiles::system(),
                                                             utcOptions());
         }},
        {"copilot", home.path() / ".copilot/session-store.db",
         [](const std::string& db) {
             return std::make_unique<AIUsageCopilotCounter>(db, AIUsageFiles::system(),
                                                            utcOptions());
         }},
    };
    for (const Case& c : cases) {
        fs::create_directories(c.database.parent_path());
        for (const auto& place : testing::hostilePlaces()) {
            SCOPED_TRACE(std::string(c.tool) + " as " + place.name);
            testing::removePlace(c.database);
            place.make(c.database);
            struct stat before {};
            ASSERT_EQ(::lstat(c.database.c_str(), &before), 0);
            auto counter = c.make(c.database.string());
            EXPECT_EQ(counter->count(std::nullopt, kNow).week, 0);
            EXPECT_EQ(counter->count(std::set<std::string>{c.database.string()}, kNow).week, 0);
            struct stat after {};
            ASSERT_EQ(::lstat(c.database.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_FALSE(fs::exists(c.database.string() + "-journal"));
            EXPECT_FALSE(fs::exists(c.database.string() + "-wal"));
        }
        testing::removePlace(c.database);
    }
}

TEST(DroidCounterTest, ATotalThatReachesTheLargestNumberIsFlagged) {
    platform::testing_support::TemporaryFolder home;
    fs::path root = home.path() / ".factory/sessions";
    fs::path file = root / "p/abc.settings.json";
    // Tokens of last week, before the cut-off: remembered, not counted.
    writeFile(file, R"({"tokenUsage":{"inputTokens":100}})");
    testing::setModified(file, at("2024-03-01T10:00:00Z"));
    AIUsageDroidCounter counter(root.string(), AIUsageFiles::system(), utcOptions());
    EXPECT_EQ(counter.count(std::nullopt, kNow).week, 0);
    writeFile(file, R"({"tokenUsage":{"inputTokens":12345678901234567890}})");
    testing::setModified(file, at("2024-03-05T10:00:00Z"));
    EXPECT_TRUE(counter.count(std::set<std::string>{file.string()}, kNow).saturated);
}

TEST(DroidCounterTest, HostileFilesInASettingsPlaceCountNothingAndAreLeftAsTheyWere) {
    platform::testing_support::TemporaryFolder home;
    fs::path root = home.path() / ".factory/sessions";
    fs::path good = root / "p/good.settings.json";
    writeFile(good, R"({"model":"x","tokenUsage":{"inputTokens":30,"outputTokens":12}})");
    testing::setModified(good, at("2024-03-05T10:00:30Z"));
    const fs::path bad = root / "p/bad.settings.json";
    for (const auto& place : testing::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        testing::removePlace(bad);
        place.make(bad);
        struct stat before {};
        ASSERT_EQ(::lstat(bad.c_str(), &before), 0);
        AIUsageDroidCounter counter(root.string(), AIUsageFiles::system(), utcOptions());
        EXPECT_EQ(counter.count(std::nullopt, kNow).week, 42);
        EXPECT_EQ(counter.count(std::set<std::string>{bad.string()}, kNow).week, 42);
        struct stat after {};
        ASSERT_EQ(::lstat(bad.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    testing::removePlace(bad);
}

TEST(DroidCounterTest, GrowthIsBookedAtTheModificationMinute) {
    platform::testing_support::TemporaryFolder home;
    fs::path root = home.path() / ".factory/sessions";
    fs::path file = root / "p/abc.settings.json";
    auto settings = [](int64_t input, int64_t output) {
        return R"({"model":"x","tokenUsage":{"inputTokens":)" + std::to_string(input) + R"(,"outputTokens":)" +
               std::to_string(output) + R"(,"cacheReadTokens":0,"thinkingTokens":99},"after":[)";
    };
    writeFile(file, settings(600, 400));
    testing::setModified(file, at("2024-03-05T10:00:30Z"));
    AIUsageDroidCounter counter(root.string(), AIUsageFiles::system(), utcOptions());
    auto use = counter.count(std::nullopt, kNow);
    EXPECT_EQ(use.week, 1000);
    EXPECT_EQ(use.lastUsed, at("2024-03-05T10:00:00Z"));

    writeFile(file, settings(1000, 500));
    testing::setModified(file, at("2024-03-05T11:20:10Z"));
    use = counter.count(std::set<std::string>{file.string()}, kNow);
    EXPECT_EQ(use.week, 1500);
    EXPECT_EQ(use.lastUsed, at("2024-03-05T11:20:00Z"));

    writeFile(file, settings(100, 0));
    testing::setModified(file, at("2024-03-05T12:00:00Z"));
    EXPECT_EQ(counter.count(std::set<std::string>{file.string()}, kNow).week, 1500);
    writeFile(file, settings(150, 0));
    testing::setModified(file, at("2024-03-05T12:30:00Z"));
    EXPECT_EQ(counter.count(std::set<std::string>{file.string()}, kNow).week, 1550);

    struct Case {
        std::string text;
        std::optional<int64_t> total;
    } cases[] = {{R"({"a":1,"tokenUsage":{}})", 0},
                 {R"({"tokenUsage":7})", 0},
                 {R"({"a":1})", std::nullopt},
                 {R"([{"tokenUsage":{"inputTokens":5}}])", std::nullopt},
                 {R"({"tokenUsage":{"inputTokens":5, x}})", std::nullopt},
                 {R"({"tokenUsage":{"inputTokens":9000000000000000000,"outputTokens":9000000000000000000}})",
                  INT64_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AIUsageDroidCounter::tokenTotal(c.text), c.total);
    }
}

}  // namespace
}  // namespace orrinvel

namespace orrinvel {
namespace {

// The counting window opens at the cut-off (here the week's start): a token stamped at that
// very second counts, one stamped a second earlier does not.
TEST(CountingWindowTest, ATokenAtTheWindowsStartCountsAndOneASecondEarlierDoesNot) {
    const std::string start = "2024-03-03T00:00:00Z", before = "2024-03-02T23:59:59Z";
    ASSERT_EQ(AIUsageTokenUse::countingStart(kNow, testing::calendarIn("UTC")), unixSeconds(at(start)));
    struct Case {
        std::string stamp;
        int64_t counted;
    } cases[] = {{start, 7}, {before, 0}};
    for (const auto& c : cases) {
        platform::testing_support::TemporaryFolder home;
        {
            SCOPED_TRACE("Gemini " + c.stamp);
            fs::path root = home.path() / ".gemini/tmp";
            writeFile(root / "p/chats/s.jsonl", geminiMessage("m", c.stamp, R"({"input":7})") + "\n");
            AIUsageGeminiCounter counter(root.string(), AIUsageFiles::system(), utcOptions());
            EXPECT_EQ(counter.count(std::nullopt, kNow).week, c.counted);
        }
        {
            SCOPED_TRACE("OpenCode " + c.stamp);
            fs::path db = home.path() / "opencode.db";
            int64_t ms = static_cast<int64_t>(unixSeconds(at(c.stamp)) * 1000);
            DatabaseFixture::exec(db, "CREATE TABLE session (id TEXT, time_updated INTEGER);"
                                      "CREATE TABLE message (id TEXT, session_id TEXT, time_created INTEGER, data TEXT);"
                                      "INSERT INTO session VALUES ('s', " + std::to_string(ms) + ");"
                                      "INSERT INTO message VALUES ('m', 's', " + std::to_string(ms) +
                                      R"(, '{"role":"assistant","tokens":{"input":7}}');)");
            AIUsageOpenCodeCounter counter(db.string(), AIUsageFiles::system(), utcOptions());
            EXPECT_EQ(counter.count(std::nullopt, kNow).week, c.counted);
        }
        {
            SCOPED_TRACE("Copilot " + c.stamp);
            fs::path db = home.path() / "session-store.db";
            std::string created = c.stamp.substr(0, 10) + " " + c.stamp.substr(11, 8);
            DatabaseFixture::exec(db, "CREATE TABLE assistant_usage_events (id INTEGER PRIMARY KEY, created_at TEXT, "
                                      "input_tokens INTEGER, output_tokens INTEGER);"
                                      "INSERT INTO assistant_usage_events VALUES (1, '" + created + "', 3, 4);");
            AIUsageCopilotCounter counter(db.string(), AIUsageFiles::system(), utcOptions());
            EXPECT_EQ(counter.count(std::nullopt, kNow).week, c.counted);
        }
        {
            SCOPED_TRACE("Droid " + c.stamp);
            fs::path root = home.path() / ".factory/sessions";
            fs::path file = root / "p/abc.settings.json";
            writeFile(file, R"({"tokenUsage":{"inputTokens":7}})");
            testing::setModified(file, at(c.stamp));
            AIUsageDroidCounter counter(root.string(), AIUsageFiles::system(), utcOptions());
            EXPECT_EQ(counter.count(std::nullopt, kNow).week, c.counted);
        }
    }
}

}  // namespace
}  // namespace orrinvel
