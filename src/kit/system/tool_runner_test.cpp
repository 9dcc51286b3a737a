#include "kit/system/tool_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <string>

#include "platform/test_support.h"

namespace orrinvel {
namespace {

double realSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string script(const std::filesystem::path& folder, const std::string& name,
                   const std::string& body) {
    auto path = folder / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
}

TEST(ToolRunnerTest, OutputOnlyFromAToolThatSucceedsInTime) {
    platform::testing_support::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"prints its arguments", "printf '%s|' \"$@\"", {"a b", "$HOME", "--x"},
         std::string("a b|$HOME|--x|")},
        {"errors only, exit 0", "echo oops >&2", {}, std::string()},
        {"fails after printing", "echo partial; exit 3", {}, std::nullopt},
        {"reads no input", "cat; echo done", {}, std::string("done\n")},
        {"killed by a signal", "kill -9 $$", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runTool(script(folder.path(), "tool", c.body), c.arguments, 5), c.expected);
    }
    EXPECT_EQ(runTool((folder.path() / "missing").string(), {}, 5), std::nullopt);
}

TEST(ToolRunnerTest, LargeOutputComesBackWhole) {
    platform::testing_support::TemporaryFolder folder;
    auto tool = script(folder.path(), "big", "head -c 1048576 /dev/zero | tr '\\0' 'x'");
    auto out = runTool(tool, {}, 10);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), 1048576u);
    EXPECT_EQ(out->find_first_not_of('x'), std::string::npos);
    auto huge = script(folder.path(), "huge", "head -c 34000000 /dev/zero");
    EXPECT_EQ(runTool(huge, {}, 20), std::nullopt);
}

TEST(ToolRunnerTest, AToolPastItsLimitCannotHoldTheCaller) {
    platform::testing_support::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"sleeps", "exec sleep 30", std::nullopt},
        {"ignores the request, a grandchild holds the output",
         "trap '' TERM\n(sleep 30; echo late) &\nwhile :; do wait; done", std::nullopt},
        // It succeeded in time; what it wrote before it exited is its answer.
        {"exits, a grandchild holds the output", "(trap '' TERM; sleep 30) &\necho early",
         std::string("early\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double start = realSeconds();
        EXPECT_EQ(runTool(script(folder.path(), "slow", c.body), {}, 1), c.expected);
        EXPECT_LT(realSeconds() - start, 4.0);
    }
}

}  // namespace
}  // namespace orrinvel
