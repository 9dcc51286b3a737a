#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::helperPath;
using testing_support::readLine;
using testing_support::TemporaryFolder;

// The helper's "report" lines that start with `prefix`, without it.
std::vector<std::string> reportLines(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix + " ", 0) == 0) lines.push_back(line.substr(prefix.size() + 1));
    return lines;
}

// The signals 1 to 31 of a mask line of /proc/self/status (the C library keeps the
// ones above for itself).
// A signal mask of the report, every signal up to the real-time ones.
unsigned long long signalMask(const std::vector<std::string>& lines) {
    if (lines.size() != 1) return ~0ull;
    return std::stoull(lines[0], nullptr, 16);
}

SpawnOptions helper(std::vector<std::string> args, std::vector<std::string> env = {}) {
    args.insert(args.begin(), helperPath());
    return SpawnOptions{.executable = helperPath(), .arguments = args, .environment = env};
}

TEST(ProcessTest, ChildGetsOnlyItsStreamsEnvironmentAndDefaultSignals) {
    // Descriptors the child must not inherit, although they lack close-on-exec.
    int stray = ::open("/dev/null", O_RDONLY);
    int strayPipe[2];
    ASSERT_EQ(::pipe(strayPipe), 0);
    // A parent that blocks and ignores termination and real-time signals.
    sigset_t term, oldMask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigaddset(&term, SIGHUP);
    sigaddset(&term, SIGRTMIN + 4);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &oldMask), 0);
    const auto oldInt = ::signal(SIGINT, SIG_IGN);
    const auto oldRealTime = ::signal(SIGRTMIN + 3, SIG_IGN);
    const auto oldLast = ::signal(SIGRTMAX, SIG_IGN);

    struct Case {
        const char* label;
        NewSession session;
        std::vector<std::string> env;
        const char* leader;
    };
    const std::vector<Case> cases = {
        {"plain", NewSession::no, {"A=1", "PATH=/usr/bin:/bin"}, "no"},
        {"new session", NewSession::yes, {}, "yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SpawnOptions options = helper({"report"}, c.env);
        options.standardInput = StandardStream::null();
        options.standardError = StandardStream::null();
        options.newSession = c.session;
        auto run = runAndCapture(options, 1 << 16, 30);
        ASSERT_TRUE(run) << run.error();
        EXPECT_EQ(run->status, ExitStatus::exited(0));
        EXPECT_EQ(reportLines(run->output, "fds"), std::vector<std::string>{"0 1 2"});
        EXPECT_EQ(signalMask(reportLines(run->output, "sigblk")), 0u);
        EXPECT_EQ(signalMask(reportLines(run->output, "sigign")), 0u);
        EXPECT_EQ(reportLines(run->output, "leader"), std::vector<std::string>{c.leader});
        EXPECT_EQ(reportLines(run->output, "env"), c.env);
    }
    ::close(stray);
    ::close(strayPipe[0]);
    ::close(strayPipe[1]);
    ::signal(SIGINT, oldInt);
    ::signal(SIGRTMIN + 3, oldRealTime);
    ::signal(SIGRTMAX, oldLast);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
}

TEST(ProcessTest, ChildOfAParentWithSigtermBlockedStillDiesOfIt) {
    sigset_t term, oldMask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &oldMask), 0);
    const auto oldTerm = ::signal(SIGTERM, SIG_IGN);

    auto input = makePipe();
    ASSERT_TRUE(input);
    auto child =
        ChildProcess::spawn({.executable = "/bin/cat",
                             .arguments = {"cat"},
                             .environment = {},
                             .standardInput = StandardStream::descriptor(input->readEnd.get()),
                             .standardOutput = StandardStream::null()});
    ASSERT_TRUE(child) << child.error();
    EXPECT_TRUE(isProcessAlive(child->pid()));
    EXPECT_EQ(child->waitFor(0), std::nullopt) << "cat waits for input we never send";
    ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
    EXPECT_EQ(child->waitFor(30), ExitStatus::signalled(SIGTERM));
    ::signal(SIGTERM, oldTerm);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
}

TEST(ProcessTest, StreamsCanBeFiles) {
    TemporaryFolder temp;
    const auto in = temp.path() / "in.txt", out = temp.path() / "out.txt";
    std::ofstream(in) << "hello\n";
    for (auto mode : {StandardStream::FileMode::truncate, StandardStream::FileMode::append}) {
        auto child = ChildProcess::spawn(
            {.executable = "/bin/cat",
             .arguments = {"cat"},
             .environment = {},
             .standardInput = StandardStream::file(in, StandardStream::FileMode::read),
             .standardOutput = StandardStream::file(out, mode)});
        ASSERT_TRUE(child) << child.error();
        EXPECT_EQ(child->waitOrTerminate(30), ExitStatus::exited(0));
    }
    std::stringstream got;
    got << std::ifstream(out).rdbuf();
    EXPECT_EQ(got.str(), "hello\nhello\n");
}

TEST(ProcessTest, SpawnFailuresAreReasons) {
    struct Case {
        const char* label;
        SpawnOptions options;
        int code;
    };
    const std::vector<Case> cases = {
        {"missing executable", {.executable = "/nonexistent/tool", .arguments = {"tool"}}, ENOENT},
        {"no argument vector", {.executable = "/bin/cat", .arguments = {}}, EINVAL},
        {"bad descriptor",
         {.executable = "/bin/cat",
          .arguments = {"cat"},
          .standardInput = StandardStream::descriptor(-1)},
         EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto child = ChildProcess::spawn(c.options);
        ASSERT_FALSE(child);
        EXPECT_EQ(child.error().code, c.code) << child.error();
    }
}

TEST(ProcessTest, CaptureKeepsAtMostTheLimit) {
    auto run = runAndCapture({.executable = "/bin/sh",
                              .arguments = {"sh", "-c", "yes | head -c 100000"},
                              .environment = {"PATH=/usr/bin:/bin"}},
                             1000, 30);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->output.size(), 1000u);
    EXPECT_EQ(run->output.substr(0, 4), "y\ny\n");
    EXPECT_TRUE(run->truncated);
    EXPECT_FALSE(run->timedOut);
    EXPECT_EQ(run->status, ExitStatus::exited(0));
}

TEST(ProcessTest, ChildStartsInTheWorkingFolderAskedFor) {
    auto run = runAndCapture({.executable = "/bin/sh",
                              .arguments = {"sh", "-c", "pwd"},
                              .environment = {"PATH=/usr/bin:/bin"},
                              .workingDirectory = "/usr"},
                             1000, 30);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->output, "/usr\n");
    auto missing = ChildProcess::spawn({.executable = "/bin/true",
                                        .arguments = {"true"},
                                        .workingDirectory = "/no/such/folder"});
    EXPECT_FALSE(missing);
}

TEST(ProcessTest, OverdueChildrenAreTerminatedThenKilled) {
    struct Case {
        const char* label;
        const char* script;
        double grace;
        ExitStatus expected;
    };
    const std::vector<Case> cases = {
        {"ends at SIGTERM", "echo ready; read x", 30, ExitStatus::signalled(SIGTERM)},
        {"ignores SIGTERM", "trap '' TERM; echo ready; read x", 0, ExitStatus::signalled(SIGKILL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto input = makePipe();
        auto output = makePipe();
        ASSERT_TRUE(input && output);
        auto child = ChildProcess::spawn(
            {.executable = "/bin/sh",
             .arguments = {"sh", "-c", c.script},
             .environment = {},
             .standardInput = StandardStream::descriptor(input->readEnd.get()),
             .standardOutput = StandardStream::descriptor(output->writeEnd.get())});
        ASSERT_TRUE(child) << child.error();
        output->writeEnd.reset();
        ASSERT_EQ(readLine(output->readEnd.get()), "ready");
        EXPECT_EQ(child->waitOrTerminate(0, c.grace), c.expected);
        EXPECT_FALSE(isProcessAlive(child->pid()));
    }
}

TEST(ProcessTest, CaptureEndsAChildPastItsTimeOut) {
    auto input = makePipe();
    ASSERT_TRUE(input);
    auto run = runAndCapture({.executable = "/bin/cat",
                              .arguments = {"cat"},
                              .environment = {},
                              .standardInput = StandardStream::descriptor(input->readEnd.get())},
                             100, 0);
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->timedOut);
    EXPECT_EQ(run->status, ExitStatus::signalled(SIGTERM));
}

TEST(ProcessTest, AliveMeansTheProcessExists) {
    EXPECT_TRUE(isProcessAlive(::getpid()));
    EXPECT_TRUE(isProcessAlive(1));
    EXPECT_FALSE(isProcessAlive(0));
    EXPECT_FALSE(isProcessAlive(-1));
    auto child = ChildProcess::spawn({.executable = "/bin/true", .arguments = {"true"}});
    ASSERT_TRUE(child);
    const pid_t pid = child->pid();
    EXPECT_EQ(child->waitOrTerminate(30), ExitStatus::exited(0));
    EXPECT_FALSE(isProcessAlive(pid));
}

}  // namespace
}  // namespace platform
