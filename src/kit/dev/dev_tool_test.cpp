#include "kit/dev/dev_tool.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/test_support.h"

namespace orrinvel {
namespace {

using platform::testing_support::TemporaryFolder;

double realNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string script(const std::filesystem::path& folder, const std::string& name,
                   const std::string& body) {
    auto path = folder / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

// The processes of the group that still live (zombies waiting to be reaped do not).
std::vector<std::string> liveMembers(int group) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0, pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (pgrp == group && state != 'Z') found.push_back(line);
    }
    return found;
}

TEST(DevToolTest, ATimeOutEndsTheWholeGroupEvenWhenSIGTERMIsIgnored) {
    TemporaryFolder folder;
    auto path = script(folder.path(), "stubborn",
                       "trap '' TERM\n/usr/bin/sleep 60 &\nwhile :; do wait; done");
    const double start = realNow();
    auto run = DevTool::run(path, {}, std::nullopt, std::nullopt, 1.0);
    const double took = realNow() - start;
    ASSERT_TRUE(run.has_value());
    EXPECT_TRUE(run->timedOut);
    EXPECT_EQ(run->status, 128 + SIGKILL);
    EXPECT_GE(took, 1.0);
    EXPECT_LT(took, 4.0);
    EXPECT_NE(run->processGroup, ::getpgrp());
    EXPECT_EQ(liveMembers(run->processGroup), std::vector<std::string>{});
}

TEST(DevToolTest, BothStreamsComeBackWholeAndASignalReads128Plus) {
    TemporaryFolder folder;
    // Five MiB on standard error before anything on standard output: a runner that read
    // one stream only would stall the child.
    auto path = script(folder.path(), "chatty",
                       "/usr/bin/head -c 5242880 /dev/zero | /usr/bin/tr '\\0' e >&2\n"
                       "/usr/bin/head -c 5242880 /dev/zero | /usr/bin/tr '\\0' o\n"
                       "exit 3");
    auto run = DevTool::run(path, {}, std::nullopt, std::nullopt, 60);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->status, 3);
    EXPECT_FALSE(run->timedOut);
    EXPECT_EQ(run->output, std::string(5u << 20, 'o'));
    EXPECT_EQ(run->errors, std::string(DevTool::errorHeadBytes, 'e') + "\n…\n" +
                               std::string(DevTool::errorTailBytes, 'e'));
    EXPECT_TRUE(run->errorsOverflowed);

    auto killed = DevTool::run("/bin/sh", {"-c", "kill -TERM $$"}, std::nullopt, std::nullopt, 60);
    ASSERT_TRUE(killed.has_value());
    EXPECT_EQ(killed->status, 128 + SIGTERM);
    EXPECT_FALSE(killed->timedOut);
}

TEST(DevToolTest, AStreamPastTheCapIsReadToItsEndAndMarked) {
    auto run = DevTool::run("/usr/bin/head",
                            {"-c", std::to_string(DevTool::maxStreamBytes + 1), "/dev/zero"},
                            std::nullopt, std::nullopt, 60);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->status, 0);
    EXPECT_TRUE(run->outputOverflowed);
    EXPECT_EQ(run->output.size(), DevTool::maxStreamBytes);
}

TEST(DevToolTest, StandardErrorKeepsItsFirstAndLastWordsAndNoMore) {
    const std::size_t whole = DevTool::errorHeadBytes + DevTool::errorTailBytes;
    struct Case {
        const char* name;
        std::size_t floodBytes;  // between the first and the last line
        bool overflowed;
    };
    const Case cases[] = {
        {"short", 10, false},
        {"exactly both ends", whole - 30, false},
        {"one byte more", whole - 29, true},
        {"flooded", 40u << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 15 bytes before the flood and 15 after it.
        auto run = DevTool::run(
            "/bin/sh",
            {"-c", "printf 'gh: first line\\n' >&2; /usr/bin/head -c " +
                       std::to_string(c.floodBytes) +
                       " /dev/zero | /usr/bin/tr '\\0' x >&2; printf '\\nHTTP 401 last\\n' >&2"},
            std::nullopt, std::nullopt, 60);
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(run->status, 0);
        EXPECT_EQ(run->errorsOverflowed, c.overflowed);
        EXPECT_TRUE(run->errors.starts_with("gh: first line\n"));
        EXPECT_TRUE(run->errors.ends_with("x\nHTTP 401 last\n"));
        if (c.overflowed)
            EXPECT_EQ(run->errors.size(), whole + std::string("\n…\n").size());
        else
            EXPECT_EQ(run->errors.size(), c.floodBytes + 30);
    }
}

TEST(DevToolTest, InputReachesTheChildAndAChildThatNeverReadsEndsNothing) {
    std::string input;
    for (int i = 0; input.size() < (1u << 20); ++i) input += "line " + std::to_string(i) + "\n";
    auto echoed = DevTool::run("/usr/bin/cat", {}, std::nullopt, input, 60);
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(echoed->output, input);

    auto ignoring =
        DevTool::run("/bin/sh", {"-c", "exec 0<&-; echo done"}, std::nullopt, input, 60);
    ASSERT_TRUE(ignoring.has_value());
    EXPECT_EQ(ignoring->status, 0);
    EXPECT_EQ(ignoring->output, "done\n");
    // This process survived the broken pipe and has no SIGPIPE left pending.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);

    auto quiet = DevTool::run("/bin/sh", {"-c", "read line; echo \"[$line]\""}, std::nullopt,
                              std::nullopt, 60);
    ASSERT_TRUE(quiet.has_value());
    EXPECT_EQ(quiet->output, "[]\n");  // no input: /dev/null
}

TEST(DevToolTest, MissingOrUnrunnableExecutablesGiveNone) {
    TemporaryFolder folder;
    EXPECT_FALSE(
        DevTool::run((folder.path() / "missing").string(), {}, std::nullopt, std::nullopt, 5)
            .has_value());
    std::ofstream(folder.path() / "plain") << "#!/bin/sh\necho hi\n";
    EXPECT_FALSE(DevTool::run((folder.path() / "plain").string(), {}, std::nullopt, std::nullopt, 5)
                     .has_value());
}

TEST(DevToolTest, ErrorsAreRepairedUTF8AndTheEnvironmentIsExact) {
    auto run = DevTool::run("/bin/sh", {"-c", "printf 'a\\377b' >&2; echo \"$ONLY:$PATH\""},
                            DevTool::Environment{{"ONLY", "x"}, {"PATH", "/bin"}}, std::nullopt, 5);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->errors,
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(run->output, "x:/bin\n");
}

TEST(DevToolTest, ManyThreadsRunToolsAtOnce) {
    std::vector<std::string> outputs(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            auto run = DevTool::run("/bin/sh", {"-c", "echo $0", std::to_string(i)}, std::nullopt,
                                    std::nullopt, 30);
            if (run) outputs[std::size_t(i)] = run->output;
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(outputs[std::size_t(i)], std::to_string(i) + "\n");
}

TEST(DevToolTest, FirstExecutableIsARegularFileThisProcessMayRun) {
    TemporaryFolder folder;
    const auto dir = folder.path();
    auto exec = script(dir, "tool", "true");
    std::ofstream(dir / "plain") << "x";
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::permissions(dir / "folder", std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(exec, dir / "link");
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    struct Case {
        std::vector<std::string> paths;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{(dir / "plain").string(), (dir / "folder").string(), (dir / "dangling").string(), exec},
         exec},
        {{(dir / "link").string(), exec}, (dir / "link").string()},
        {{(dir / "plain").string(), (dir / "missing").string()}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DevTool::firstExecutable(c.paths), c.expected);
}

TEST(DevToolTest, EnvironmentAppliesOverridesAndCompletesThePath) {
    struct Case {
        DevTool::Environment base;
        DevTool::Overrides overrides;
        DevTool::Environment expected;
    };
    const Case cases[] = {
        {{{"HOME", "/h"}, {"GONE", "1"}},
         {{"GONE", std::nullopt}, {"NO_COLOR", "1"}},
         {{"HOME", "/h"},
          {"NO_COLOR", "1"},
          {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/usr/local/bin"}}},
        {{{"PATH", "/usr/local/bin:/x"}}, {}, {{"PATH", "/usr/local/bin:/x:/opt/homebrew/bin"}}},
        {{{"PATH", "/opt/homebrew/bin:/usr/local/bin"}},
         {},
         {{"PATH", "/opt/homebrew/bin:/usr/local/bin"}}},
        {{{"PATH", "/a"}}, {{"PATH", "/b"}}, {{"PATH", "/b:/opt/homebrew/bin:/usr/local/bin"}}},
        {{{"PATH", "/a"}},
         {{"PATH", std::nullopt}},
         {{"PATH", "/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:/usr/local/bin"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(DevTool::environment(c.overrides, c.base), c.expected);
    auto own = DevTool::environment({});
    ASSERT_TRUE(own.count("PATH"));
}

}  // namespace
}  // namespace orrinvel
