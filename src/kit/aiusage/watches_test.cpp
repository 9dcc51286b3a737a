#include "kit/aiusage/watches.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kit/aiusage/test_helpers.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

namespace fs = std::filesystem;
using testing::appendFile;
using testing::writeFile;

void settle() { platform::RunLoop::main().runUntilIdle(); }

TEST(FileWatchTest, CallsOnlyOnRealChanges) {
    platform::testing_support::TemporaryFolder folder;
    fs::path file = folder.path() / "settings.json";
    writeFile(file, "{}");
    int calls = 0;
    AIUsageFileWatch watch(file.string(), [&] { ++calls; });
    watch.start();
    ASSERT_TRUE(watch.isWatchingFile());
    settle();
    EXPECT_EQ(calls, 0);

    // An atomic save: a temporary file renamed over the old one.
    writeFile(folder.path() / "settings.json.tmp", R"({"a": 1})");
    fs::rename(folder.path() / "settings.json.tmp", file);
    settle();
    EXPECT_EQ(calls, 1);
    appendFile(file, " ");  // later writes reach the new file's watch
    settle();
    EXPECT_EQ(calls, 2);

    ::chmod(file.c_str(), 0600);
    settle();
    EXPECT_EQ(calls, 2);
    writeFile(folder.path() / "other.txt", "x");
    settle();
    EXPECT_EQ(calls, 2);

    fs::remove(file);
    settle();
    EXPECT_EQ(calls, 3);
    writeFile(folder.path() / "other.txt", "y");
    settle();
    EXPECT_EQ(calls, 3);
    writeFile(file, "{}");
    settle();
    EXPECT_EQ(calls, 4);
    EXPECT_TRUE(watch.isWatchingFile());
}

TEST(FileWatchTest, PicksUpAFileCreatedLaterAndRestartsFresh) {
    platform::testing_support::TemporaryFolder folder;
    fs::path file = folder.path() / "claude-limits.json";
    int calls = 0;
    AIUsageFileWatch watch(file.string(), [&] { ++calls; });
    watch.start();
    EXPECT_TRUE(watch.isWatching());
    EXPECT_FALSE(watch.stamp());
    writeFile(file, "{}");
    settle();
    EXPECT_EQ(calls, 1);

    watch.stop();
    EXPECT_FALSE(watch.isWatching());
    EXPECT_FALSE(watch.stamp());
    appendFile(file, "x");
    settle();
    watch.start();
    settle();
    EXPECT_EQ(calls, 1);
    appendFile(file, "y");
    settle();
    EXPECT_EQ(calls, 2);

    AIUsageFileWatch orphan((folder.path() / "missing/x.json").string(), [&] { ++calls; });
    orphan.start();
    EXPECT_FALSE(orphan.isWatching());
}

TEST(FolderWatchTest, OneDeliveryPerBatchAfterTheLatency) {
    platform::testing_support::TemporaryFolder folder;
    fs::path root = folder.path() / "projects";
    fs::create_directories(root / "a");
    std::vector<std::vector<std::string>> deliveries;
    std::vector<bool> rescans;
    AIUsageFolderWatch watch({(folder.path() / "missing").string(), root.string()}, 4.0,
                             [&](const std::vector<std::string>& paths, bool rescan) {
                                 deliveries.push_back(paths);
                                 rescans.push_back(rescan);
                             });
    ASSERT_TRUE(watch.start());
    EXPECT_TRUE(watch.start());

    writeFile(root / "a/one.jsonl", "1\n");
    settle();
    platform::RunLoop::main().advance(1.0);
    appendFile(root / "a/one.jsonl", "2\n");
    settle();
    platform::RunLoop::main().advance(2.9);
    EXPECT_TRUE(deliveries.empty());
    platform::RunLoop::main().advance(0.1);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0], std::vector<std::string>{(root / "a/one.jsonl").string()});
    EXPECT_FALSE(rescans[0]);

    // A new folder gets a watch, and what it already holds is reported.
    fs::create_directories(root / "b/c");
    writeFile(root / "b/c/two.jsonl", "x\n");
    settle();
    platform::RunLoop::main().advance(4.0);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_NE(std::find(deliveries[1].begin(), deliveries[1].end(), (root / "b/c/two.jsonl").string()),
              deliveries[1].end());
    appendFile(root / "b/c/two.jsonl", "y\n");
    settle();
    platform::RunLoop::main().advance(4.0);
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[2], std::vector<std::string>{(root / "b/c/two.jsonl").string()});

    watch.stop();
    appendFile(root / "a/one.jsonl", "3\n");
    settle();
    platform::RunLoop::main().advance(10);
    EXPECT_EQ(deliveries.size(), 3u);
}

TEST(FolderWatchTest, MissingFoldersStartNothing) {
    platform::testing_support::TemporaryFolder folder;
    int calls = 0;
    AIUsageFolderWatch watch({(folder.path() / "a").string(), (folder.path() / "b").string()}, 1,
                             [&](const std::vector<std::string>&, bool) { ++calls; });
    EXPECT_FALSE(watch.start());
    EXPECT_FALSE(watch.isRunning());
}

TEST(FolderWatchTest, LostEventsAndADeletedRootAskForARescan) {
    platform::testing_support::TemporaryFolder folder;
    fs::path root = folder.path() / "sessions";
    fs::create_directories(root);
    std::vector<bool> rescans;
    AIUsageFolderWatch watch({root.string()}, 1.0,
                             [&](const std::vector<std::string>&, bool rescan) { rescans.push_back(rescan); });
    ASSERT_TRUE(watch.start());

    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    for (int i = 0; i < limit + 10; ++i) std::ofstream(root / ("f" + std::to_string(i)));
    settle();
    platform::RunLoop::main().advance(1.0);
    ASSERT_EQ(rescans.size(), 1u);
    EXPECT_TRUE(rescans[0]);

    fs::remove_all(root);
    settle();
    platform::RunLoop::main().advance(1.0);
    ASSERT_EQ(rescans.size(), 2u);
    EXPECT_TRUE(rescans[1]);
}

}  // namespace
}  // namespace orrinvel
