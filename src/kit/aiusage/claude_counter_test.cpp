#include "kit/aiusage/claude_counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>

#include "kit/aiusage/test_helpers.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::appendFile;
using testing::writeFile;

// The system's files, with creation dates the test chooses (the distant past unless
// set) and a count of the bytes read.
class TestFiles : public AIUsageFiles {
  public:
    std::map<std::string, Time> created;
    mutable std::atomic<int64_t> bytesRead{0};
    std::set<std::string> refused;  // opened as if without permission

    Time creationDate(const std::string& path) const override {
        auto it = created.find(path);
        return it == created.end() ? kDistantPast : it->second;
    }
    platform::UniqueFd open(const std::string& path) const override {
        if (refused.count(path)) return platform::UniqueFd();
        return AIUsageFiles::open(path);
    }
    ssize_t pread(int fd, void* buffer, size_t size, int64_t offset) const override {
        ssize_t n = AIUsageFiles::pread(fd, buffer, size, offset);
        if (n > 0) bytesRead += n;
        return n;
    }
};

std::string assistant(const std::string& id, const std::string& request, const std::string& time,
                      int64_t input, int64_t output = 0, int64_t cacheRead = 0,
                      int64_t cacheCreation = 0) {
    std::string line = R"({"parentUuid":"p","type":"assistant","message":{"id":")" + id +
                       R"(","role":"assistant","content":[{"type":"text","text":"hi \"there\" }"}],)" +
                       R"("usage":{"input_tokens":)" + std::to_string(input) +
                       R"(,"output_tokens":)" + std::to_string(output) +
                       R"(,"cache_read_input_tokens":)" + std::to_string(cacheRead) +
                       R"(,"cache_creation_input_tokens":)" + std::to_string(cacheCreation) +
                       R"(,"service_tier":"standard"}},"timestamp":")" + time + "\"";
    if (!request.empty()) line += R"(,"requestId":")" + request + "\"";
    return line + "}\n";
}

class ClaudeCounterTest : public ::testing::Test {
  protected:
    // Wednesday; the week (Sunday first) began on 3 March, the cut-off.
    const Time now = at("2024-03-06T12:00:00Z");
    platform::testing_support::TemporaryFolder home;
    fs::path projects = home.path() / ".claude/projects";
    TestFiles files;

    std::unique_ptr<AIUsageClaudeCounter> counter(bool seeks = true) {
        AIUsageClaudeCounter::Options options;
        options.paces = false;
        options.seeksOldParts = seeks;
        options.calendar = testing::calendarIn("UTC");
        fs::create_directories(projects);
        return std::make_unique<AIUsageClaudeCounter>(projects.string(), files, options);
    }
    static std::optional<std::set<std::string>> changed(const fs::path& p) {
        return std::set<std::string>{p.string()};
    }
};

TEST_F(ClaudeCounterTest, RepeatedMessagesCountOnceAtTheirGreatestTotal) {
    fs::path file = projects / "p1/session.jsonl";
    writeFile(file, assistant("m1", "r1", "2024-03-05T10:00:10Z", 100) +
                        assistant("m1", "r1", "2024-03-05T10:03:00Z", 150) +
                        assistant("m1", "r1", "2024-03-05T10:04:00Z", 150) +
                        assistant("m1", "r2", "2024-03-05T10:05:00Z", 7) +
                        assistant("m2", "", "2024-03-05T10:06:00Z", 3, 5, 100, 20));
    auto use = counter()->count(std::nullopt, now);
    EXPECT_EQ(use.week, 150 + 7 + 128);
    EXPECT_EQ(use.windowStart, at("2024-03-05T10:00:00Z"));
    EXPECT_EQ(use.days[2], 285);
    EXPECT_EQ(use.lastUsed, at("2024-03-05T10:06:00Z"));
}

TEST_F(ClaudeCounterTest, LinesThatDoNotCount) {
    std::string padding(4100, 'x');
    struct Case {
        std::string name, line;
    } cases[] = {
        {"user", R"({"type":"user","message":{"id":"u","role":"assistant","usage":{"input_tokens":5}},"timestamp":"2024-03-05T10:00:00Z"})"
                 "\n"},
        {"no usage", R"({"type":"assistant","message":{"id":"a","role":"assistant"},"timestamp":"2024-03-05T10:00:00Z"})"
                     "\n"},
        {"role too late", R"({"type":"assistant","pad":")" + padding +
                              R"(","message":{"id":"a","role":"assistant","usage":{"input_tokens":5}},"timestamp":"2024-03-05T10:00:00Z"})"
                              "\n"},
        {"before the cut-off", assistant("a", "", "2024-03-02T23:59:00Z", 5)},
        {"no timestamp", R"({"type":"assistant","message":{"id":"a","role":"assistant","usage":{"input_tokens":5}}})"
                         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = projects / (c.name + ".jsonl");
        writeFile(file, c.line);
        auto use = counter()->count(std::nullopt, now);
        EXPECT_EQ(use.week, 0);
        EXPECT_EQ(use.window, 0);
        fs::remove(file);
    }
}

TEST_F(ClaudeCounterTest, CountsThatReachTheLargestNumberAreFlaggedNotShown) {
    struct Case {
        std::string name, lines;
        bool saturated;
    } cases[] = {
        {"twenty digits",
         R"({"type":"assistant","message":{"id":"m","role":"assistant","usage":{"input_tokens":12345678901234567890}},"timestamp":"2024-03-05T10:00:00Z"})"
         "\n",
         true},
        {"a week of huge replies",
         assistant("a", "", "2024-03-04T10:00:00Z", INT64_MAX / 2 + 1) +
             assistant("b", "", "2024-03-05T10:00:00Z", INT64_MAX / 2 + 1),
         true},
        {"parts that together pass it", assistant("a", "", "2024-03-05T10:00:00Z", INT64_MAX, 1), true},
        {"ordinary", assistant("a", "", "2024-03-05T10:00:00Z", 5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = projects / "s.jsonl";
        writeFile(file, c.lines);
        AIUsageTokenUse use = counter()->count(std::nullopt, now);
        EXPECT_EQ(use.saturated, c.saturated);
        fs::remove(file);
    }
}

TEST_F(ClaudeCounterTest, ALineLongerThanTheCarryIsSkippedWholeAndTheNextCounts) {
    // Lines cut by the 1 MiB chunks: one that fits the 16 MiB carry, one that does not.
    std::string fits = assistant("fits", "", "2024-03-05T10:00:00Z", 7);
    fits.insert(fits.size() - 2, ",\"pad\":\"" + std::string(3 << 20, 'p') + "\"");
    std::string tooLong = assistant("long", "", "2024-03-05T10:00:00Z", 1000);
    tooLong.insert(tooLong.size() - 2, ",\"pad\":\"" + std::string(17 << 20, 'p') + "\"");
    writeFile(projects / "long.jsonl", fits + tooLong + assistant("after", "", "2024-03-05T10:01:00Z", 5));
    EXPECT_EQ(counter()->count(std::nullopt, now).week, 12);
}

TEST_F(ClaudeCounterTest, HostileFilesInATranscriptsPlaceCountNothingAndAreLeftAsTheyWere) {
    writeFile(projects / "p/good.jsonl", assistant("m", "r", "2024-03-05T10:00:00Z", 40));
    for (const auto& place : testing::hostilePlaces()) {
        SCOPED_TRACE(place.name);
        fs::path bad = projects / "p/bad.jsonl";
        testing::removePlace(bad);
        place.make(bad);
        files.bytesRead = 0;
        auto c = counter();
        EXPECT_EQ(c->count(std::nullopt, now).week, 40);
        EXPECT_EQ(c->count(changed(bad), now).week, 40);
        EXPECT_LT(files.bytesRead.load(), 1 << 20);
        if (place.name == std::string("huge sparse")) EXPECT_EQ(fs::file_size(bad), std::uintmax_t(64) << 30);
    }
    testing::removePlace(projects / "p/bad.jsonl");
}

TEST_F(ClaudeCounterTest, AMessageBegunBeforeTheCutOffAddsNothingLater) {
    writeFile(projects / "old.jsonl", assistant("m", "r", "2024-03-02T23:59:00Z", 10) +
                                          assistant("m", "r", "2024-03-03T00:01:00Z", 90));
    EXPECT_EQ(counter()->count(std::nullopt, now).week, 0);
}

TEST_F(ClaudeCounterTest, APartialLastLineCountsOnceWhenComplete) {
    fs::path file = projects / "p/live.jsonl";
    std::string second = assistant("m2", "r", "2024-03-05T11:00:00Z", 40);
    writeFile(file, assistant("m1", "r", "2024-03-05T10:00:00Z", 10) + second.substr(0, 30));
    auto c = counter();
    EXPECT_EQ(c->count(std::nullopt, now).week, 10);
    appendFile(file, second.substr(30));
    EXPECT_EQ(c->count(changed(file), now).week, 50);
    appendFile(file, assistant("m2", "r", "2024-03-05T11:00:05Z", 45));
    EXPECT_EQ(c->count(changed(file), now).week, 55);
    EXPECT_EQ(c->count(changed(file), now).week, 55);  // nothing changed
    EXPECT_EQ(c->count(std::nullopt, now).week, 55);   // a full count of unchanged files
}

TEST_F(ClaudeCounterTest, AReplacedFileIsReadAgainWithFreshState) {
    fs::path file = projects / "p/s.jsonl";
    writeFile(file, assistant("m", "r", "2024-03-05T10:00:00Z", 100));
    auto c = counter();
    EXPECT_EQ(c->count(std::nullopt, now).week, 100);
    // Same path, new inode: the same message is now a message of a new file.
    writeFile(projects / "p/s.tmp", assistant("m", "r", "2024-03-05T10:00:00Z", 150));
    fs::rename(projects / "p/s.tmp", file);
    EXPECT_EQ(c->count(changed(file), now).week, 250);
    // Truncated below the offset: read again from the start.
    writeFile(file, assistant("n", "r", "2024-03-05T10:30:00Z", 1));
    EXPECT_EQ(c->count(changed(file), now).week, 251);
}

TEST_F(ClaudeCounterTest, AFileRewrittenInPlaceIsCountedAgainFromItsStart) {
    struct Case {
        const char* name;
        std::string before, after;
        int64_t expected;
    } cases[] = {
        {"larger, with new tokens", assistant("m1", "r", "2024-03-05T10:00:00Z", 100),
         assistant("m1", "r", "2024-03-05T10:00:00Z", 2000) + assistant("m2", "r", "2024-03-05T10:05:00Z", 100),
         2100},
        {"same size, other figures", assistant("m1", "r", "2024-03-05T10:00:00Z", 100) +
                                         assistant("m2", "r", "2024-03-05T10:05:00Z", 900),
         assistant("m1", "r", "2024-03-05T10:00:00Z", 100) + assistant("m3", "r", "2024-03-05T10:05:00Z", 500),
         600},
        {"grown by appending only", assistant("m1", "r", "2024-03-05T10:00:00Z", 100),
         assistant("m1", "r", "2024-03-05T10:00:00Z", 100) + assistant("m2", "r", "2024-03-05T10:05:00Z", 7),
         107},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = projects / "p/s.jsonl";
        writeFile(file, c.before);
        auto counting = counter();
        // Another transcript's tokens stay as they were.
        writeFile(projects / "p/other.jsonl", assistant("o", "r", "2024-03-05T10:00:00Z", 1));
        counting->count(std::nullopt, now);
        writeFile(file, c.after);  // truncates and writes the same inode
        ASSERT_EQ(counting->marks().at(file.string()).inode, files.info(file.string())->inode);
        testing::setModified(file, now - 60);
        EXPECT_EQ(counting->count(changed(file), now).week, c.expected + 1);
        EXPECT_EQ(counting->count(std::nullopt, now).week, c.expected + 1);
        fs::remove_all(projects / "p");
    }
}

TEST_F(ClaudeCounterTest, AnUnreadableTranscriptIsReportedAndReadOnceItCanBe) {
    fs::path file = projects / "p/locked.jsonl";
    writeFile(file, assistant("m", "r", "2024-03-05T10:00:00Z", 40));
    writeFile(projects / "p/open.jsonl", assistant("n", "r", "2024-03-05T10:00:00Z", 2));
    files.refused.insert(file.string());  // as a file without read permission
    auto c = counter();
    AIUsageTokenUse use = c->count(std::nullopt, now);
    EXPECT_EQ(use.week, 2);
    EXPECT_EQ(use.unreadableFiles, 1);
    files.refused.clear();  // permission given: no date of the file changes
    use = c->count(std::nullopt, now);
    EXPECT_EQ(use.week, 42);
    EXPECT_EQ(use.unreadableFiles, 0);
}

TEST_F(ClaudeCounterTest, LinesOlderThanAResumedFileCountNothing) {
    fs::path file = projects / "p/resumed.jsonl";
    writeFile(file, assistant("old", "r", "2024-03-05T09:59:56Z", 1000) +
                        assistant("edge", "r", "2024-03-05T09:59:58Z", 20) +
                        assistant("new", "r", "2024-03-05T10:05:00Z", 3));
    files.created[file.string()] = at("2024-03-05T10:00:00Z");
    EXPECT_EQ(counter()->count(std::nullopt, now).week, 23);
}

TEST_F(ClaudeCounterTest, IncrementalCountsFollowOnlyRelevantPaths) {
    fs::path a = projects / "p/a.jsonl", tool = projects / "p/tool-results/t.jsonl";
    writeFile(a, assistant("a1", "r", "2024-03-05T10:00:00Z", 5));
    writeFile(tool, assistant("t1", "r", "2024-03-05T10:00:00Z", 700));
    auto c = counter();
    // Paths before any full count still make a full count.
    EXPECT_EQ(c->count(changed(tool), now).week, 5);
    appendFile(tool, assistant("t2", "r", "2024-03-05T10:01:00Z", 700));
    appendFile(a, assistant("a2", "r", "2024-03-05T10:01:00Z", 6));
    EXPECT_EQ(c->count(changed(tool), now).week, 5);
    EXPECT_EQ(c->count(std::set<std::string>{tool.string(), a.string()}, now).week, 11);
    EXPECT_EQ(c->count(std::nullopt, now).week, 11);
    EXPECT_EQ(c->marks().size(), 1u);
    fs::remove(a);
    EXPECT_EQ(c->count(std::nullopt, now).week, 11);
    EXPECT_TRUE(c->marks().empty());
    c->reset();
    EXPECT_EQ(c->count(std::nullopt, now).week, 0);
}

TEST_F(ClaudeCounterTest, GarbledLinesLeaveTheGoodOnesIntact) {
    std::vector<std::string> good;
    int64_t goodTotal = 0;
    for (int i = 0; i < 40; ++i) {
        good.push_back(assistant("g" + std::to_string(i), "r", "2024-03-05T10:00:00Z", i + 1));
        goodTotal += i + 1;
    }
    std::mt19937 random(7);
    const char garble[] = {'"', '\\', '{', '}', '[', ']', ':', ',', '\xff', '\x80', '5'};
    std::vector<std::string> bad;
    for (int i = 0; i < 40; ++i) {
        std::string line = assistant("b" + std::to_string(i), "q", "2024-03-05T10:00:00Z", 1000);
        line.pop_back();
        if (i % 2) {
            line.resize(random() % line.size());  // truncated
        } else {
            for (int f = 0; f < 3; ++f) line[random() % line.size()] = garble[random() % sizeof garble];
        }
        std::replace(line.begin(), line.end(), '\n', ' ');
        bad.push_back(line + "\n");
    }
    // What each bad line counts on its own.
    int64_t badAlone = 0;
    for (size_t i = 0; i < bad.size(); ++i) {
        platform::testing_support::TemporaryFolder other;
        writeFile(other.path() / "x.jsonl", bad[i]);
        AIUsageClaudeCounter::Options options;
        options.paces = false;
        options.calendar = testing::calendarIn("UTC");
        AIUsageClaudeCounter alone(other.path().string(), files, options);
        badAlone += alone.count(std::nullopt, now).week;
    }
    std::string text;
    for (size_t i = 0; i < good.size(); ++i) text += good[i] + bad[i];
    writeFile(projects / "mixed.jsonl", text);
    EXPECT_EQ(counter()->count(std::nullopt, now).week, goodTotal + badAlone);
}

TEST_F(ClaudeCounterTest, ALargeOldFileIsEnteredByBisection) {
    fs::path file = projects / "big.jsonl";
    std::string text;
    Time t = at("2024-02-01T00:00:00Z");
    int i = 0;
    while (text.size() < (9u << 20)) {
        text += assistant("old" + std::to_string(i++), "r", platform::formatInternetDateTime(t), 9);
        t += 60;
    }
    int64_t expected = 0;
    for (int k = 0; k < 50; ++k) {
        text += assistant("new" + std::to_string(k), "r", "2024-03-05T10:00:00Z", k);
        expected += k;
    }
    writeFile(file, text);
    files.created[file.string()] = at("2024-02-01T00:00:00Z");
    EXPECT_EQ(counter()->count(std::nullopt, now).week, expected);
    EXPECT_LT(files.bytesRead.load(), static_cast<int64_t>(text.size()) / 2);

    files.bytesRead = 0;
    EXPECT_EQ(counter(false)->count(std::nullopt, now).week, expected);
    EXPECT_GE(files.bytesRead.load(), static_cast<int64_t>(text.size()));
}

}  // namespace
}  // namespace orrinvel
