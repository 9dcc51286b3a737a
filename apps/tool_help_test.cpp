// Every command-line tool answers --help with its usage on standard output and success,
// and a wrong argument with its usage on standard error and failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::TemporaryFolder;

using testing_support::ToolRun;

ToolRun run(const char* executable, std::vector<std::string> args, const TemporaryFolder& temp) {
    args.insert(args.begin(), std::filesystem::path(executable).filename().string());
    auto result = testing_support::runTool(
        {.executable = executable,
         .arguments = args,
         .environment = {"PATH=/usr/bin:/bin", "HOME=" + temp.path().string()},
         .standardInput = StandardStream::null()},
        temp.path(), 60);
    EXPECT_TRUE(result);
    return result.value_or(ToolRun{});
}

struct Tool {
    const char* name;
    const char* executable;
};

const Tool kTools[] = {
    {"kesta-aiusage", KESTA_AIUSAGE},   {"kesta-kit-probe", KESTA_KIT_PROBE},
    {"kesta-brand", KESTA_BRAND},       {"kesta-defaults", KESTA_DEFAULTS},
    {"orrinvel-kesta", ORRINVEL_KESTA}, {"kesta-render", KESTA_RENDER},
    {"kesta-docs", KESTA_DOCS},
};

TEST(ToolHelpTest, HelpPrintsTheUsageOnStandardOutputAndSucceeds) {
    for (const Tool& tool : kTools) {
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(tool.name) + " " + flag);
            TemporaryFolder temp;
            ToolRun r = run(tool.executable, {flag}, temp);
            EXPECT_EQ(r.status, ExitStatus::exited(0));
            EXPECT_EQ(r.out.rfind("usage: " + std::string(tool.name), 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(ToolHelpTest, AWrongArgumentPrintsTheUsageOnStandardErrorAndFails) {
    const Tool wrong[] = {{"kesta-aiusage", KESTA_AIUSAGE},
                          {"kesta-kit-probe", KESTA_KIT_PROBE},
                          {"kesta-brand", KESTA_BRAND},
                          {"orrinvel-kesta", ORRINVEL_KESTA},
                          {"kesta-docs", KESTA_DOCS},
                          {"kesta-defaults", KESTA_DEFAULTS}};
    for (const Tool& tool : wrong) {
        SCOPED_TRACE(tool.name);
        TemporaryFolder temp;
        ToolRun r = run(tool.executable, {"bogus"}, temp);
        EXPECT_EQ(r.status.kind, ExitStatus::Kind::exited);
        EXPECT_NE(r.status.value, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: " + std::string(tool.name)), std::string::npos) << r.err;
    }
}

TEST(ToolHelpTest, TheKitProbeSaysWhenARootIsMissing) {
    TemporaryFolder temp;
    std::filesystem::create_directories(temp.path() / "proc");
    std::string missing = (temp.path() / "no-sys").string();
    ToolRun r = run(KESTA_KIT_PROBE,
                    {"battery", "--proc", (temp.path() / "proc").string(), "--sys", missing}, temp);
    EXPECT_EQ(r.status, ExitStatus::exited(0));
    EXPECT_NE(r.err.find("the --sys root " + missing + " is not a folder"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("--proc root"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace platform
