// The store across real processes: concurrent writers, a watcher, and writers
// killed at random points.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kit/shared/shared_documents.h"
#include "kit/shared/shared_json.h"
#include "platform/notifications.h"
#include "platform/process.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using platform::ChildProcess;
using platform::ExitStatus;
using platform::StandardStream;
using platform::testing_support::TemporaryFolder;

std::string readFile(const std::filesystem::path& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Lines from a pipe whose other end is a real process; waits are real time, bounded.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}
    // None at end of input or when `seconds` pass without a whole line.
    std::optional<std::string> next(double seconds) {
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            if (auto at = buffer_.find('\n'); at != std::string::npos) {
                std::string line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return line;
            }
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const double left = seconds - (double(now.tv_sec - start.tv_sec) +
                                           double(now.tv_nsec - start.tv_nsec) / 1e9);
            if (left <= 0 || ended_) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) {
                ended_ = true;
                continue;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

class KestaDocsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        std::filesystem::create_directories(runtime());
        ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    }

    std::filesystem::path runtime() const { return temp_.path() / "run"; }
    std::filesystem::path base() const { return temp_.path() / "base"; }
    std::filesystem::path folder() const { return base() / "Orrinvel" / "Shared"; }

    platform::SpawnOptions tool(std::vector<std::string> args) const {
        std::vector<std::string> argv = {"kesta-docs", "--base", base().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return {.executable = KESTA_DOCS_TOOL,
                .arguments = argv,
                .environment = {"XDG_RUNTIME_DIR=" + runtime().string(),
                                "HOME=" + temp_.path().string()},
                .standardInput = StandardStream::null()};
    }
    ChildProcess spawn(std::vector<std::string> args, StandardStream output) const {
        auto options = tool(std::move(args));
        options.standardOutput = std::move(output);
        auto child = ChildProcess::spawn(options);
        EXPECT_TRUE(child) << child.error();
        return std::move(*child);
    }
    platform::CapturedOutput run(std::vector<std::string> args) const {
        auto result = platform::runAndCapture(tool(std::move(args)), 1 << 20, 60);
        EXPECT_TRUE(result);
        return result ? *result : platform::CapturedOutput{};
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder())) {
            const auto n = e.path().filename().string();
            if (n != ".counter.lock" && n != "counter.json") names.push_back(n);
        }
        return names;
    }

    TemporaryFolder temp_;
};

TEST_F(KestaDocsTest, ShowAndSet) {
    EXPECT_EQ(run({"show", "notes"}).status, ExitStatus::exited(1));
    auto set = run({"set", "notes", "b", R"("a/b")"});
    EXPECT_EQ(set.status, ExitStatus::exited(0));
    EXPECT_EQ(set.output, "ok 1\n");
    ASSERT_EQ(run({"set", "notes", "a", "[1]"}).output, "ok 2\n");
    auto shown = run({"show", "notes"});
    EXPECT_EQ(shown.output, "{\"revision\":2,\"value\":{\"a\":[1],\"b\":\"a\\/b\"}}\n");
    EXPECT_EQ(shown.output, readFile(folder() / "notes.json") + "\n");
    EXPECT_EQ(run({"increment", "notes", "b"}).status, ExitStatus::exited(1)) << "not a number";
    EXPECT_EQ(run({"set", "notes", "x", "{"}).status, ExitStatus::exited(2));
    EXPECT_EQ(run({"show", "../notes"}).status, ExitStatus::exited(2));
}

TEST_F(KestaDocsTest, HelpIsUsageOnStandardOutput) {
    auto options = tool({"--help"});
    options.arguments = {"kesta-docs", "--help"};
    auto captured = platform::runAndCapture(options, 1 << 20, 60);
    ASSERT_TRUE(captured);
    const auto& help = *captured;
    EXPECT_EQ(help.status, ExitStatus::exited(0));
    EXPECT_EQ(help.output.rfind("usage: kesta-docs", 0), 0u) << help.output;
    // After the options as well, where the command would stand.
    auto afterOptions = run({"--scope", "user", "-h"});
    EXPECT_EQ(afterOptions.status, ExitStatus::exited(0));
    EXPECT_EQ(afterOptions.output, help.output);
    EXPECT_EQ(run({"bogus"}).status, ExitStatus::exited(2));
}

// show changes nothing: no folder is made, an undecodable file is not set aside,
// and no notification socket is opened.
TEST_F(KestaDocsTest, ShowOnlyReads) {
    EXPECT_EQ(run({"show", "notes"}).status, ExitStatus::exited(1));
    EXPECT_FALSE(std::filesystem::exists(base())) << "no folder made";

    std::filesystem::create_directories(folder());
    std::ofstream(folder() / "notes.json") << "{broken";
    EXPECT_EQ(run({"show", "notes"}).status, ExitStatus::exited(1));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.json"})) << "nothing set aside";
    EXPECT_EQ(readFile(folder() / "notes.json"), "{broken");
    EXPECT_FALSE(std::filesystem::exists(runtime() / "orrinvel")) << "no socket opened";
}

// Another process that does not read its notifications is its own affair: a run
// whose every update was written reports no error about it.
TEST_F(KestaDocsTest, ASuccessfulRunReportsNoErrorsAboutOtherProcessesSockets) {
    const auto notify = runtime() / "orrinvel" / "notify";
    std::filesystem::create_directories(notify);
    std::filesystem::permissions(runtime() / "orrinvel", std::filesystem::perms::owner_all);
    std::filesystem::permissions(notify, std::filesystem::perms::owner_all);
    // A receiver that never reads: its socket fills and posts wait for it.
    const int deaf = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (notify / "1-deaf.sock").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(deaf, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const auto errors = temp_.path() / "errors.txt";
    auto options = tool({"increment", "counter", "n", "--times", "40"});
    options.standardOutput = StandardStream::null();
    options.standardError = StandardStream::file(errors, StandardStream::FileMode::truncate);
    auto child = ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ(child->waitOrTerminate(120), ExitStatus::exited(0));
    ::close(deaf);
    const std::string logged = readFile(errors);
    EXPECT_EQ(logged.find("error"), std::string::npos) << logged;
    EXPECT_EQ(readFile(folder() / "counter.json"), R"({"revision":40,"value":{"n":40}})");
}

// Two writers increment their own key of one document 1,000 times each at once;
// no update is lost and a watcher ends on the final value. The watcher does not
// rely on every notification arriving: when it falls silent the test posts the
// change once more, and any notification after the burst makes it read the file.
TEST_F(KestaDocsTest, ConcurrentWritersLoseNothingAndAWatcherEndsOnTheLastValue) {
    auto pipe = platform::makePipe();
    ASSERT_TRUE(pipe);
    auto watcher = spawn({"watch", "counter"}, StandardStream::descriptor(pipe->writeEnd.get()));
    pipe->writeEnd.reset();
    LineReader watched(pipe->readEnd.get());
    ASSERT_EQ(watched.next(30), "{}");

    const auto outA = temp_.path() / "a.txt", outB = temp_.path() / "b.txt";
    auto a = spawn({"increment", "counter", "a", "--times", "1000"},
                   StandardStream::file(outA, StandardStream::FileMode::truncate));
    auto b = spawn({"increment", "counter", "b", "--times", "1000"},
                   StandardStream::file(outB, StandardStream::FileMode::truncate));
    EXPECT_EQ(a.waitOrTerminate(120), ExitStatus::exited(0));
    EXPECT_EQ(b.waitOrTerminate(120), ExitStatus::exited(0));

    EXPECT_EQ(readFile(folder() / "counter.json"),
              R"({"revision":2000,"value":{"a":1000,"b":1000}})");
    std::vector<std::int64_t> acknowledged;
    for (const auto& file : {outA, outB}) {
        const auto got = lines(readFile(file));
        EXPECT_EQ(got.size(), 1000u);
        for (const auto& l : got) {
            ASSERT_EQ(l.rfind("ok ", 0), 0u) << l;
            acknowledged.push_back(std::stoll(l.substr(3)));
        }
    }
    std::sort(acknowledged.begin(), acknowledged.end());
    std::vector<std::int64_t> every(2000);
    std::iota(every.begin(), every.end(), 1);
    EXPECT_EQ(acknowledged, every) << "every revision acknowledged exactly once";

    platform::DistributedNotificationCenter nudger;
    const std::string final = R"({"a":1000,"b":1000})";
    std::string last;
    timespec start{}, now{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (last != final) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        ASSERT_LT(now.tv_sec - start.tv_sec, 60) << "the watcher stopped at " << last;
        if (auto line = watched.next(1.0)) {
            last = *line;
        } else {
            (void)nudger.send({std::string(SharedDocuments::changed), "counter", {}});
        }
    }
    ::kill(watcher.pid(), SIGTERM);
    watcher.waitOrTerminate(30);
}

// A writer killed at a random point never leaves a torn or unreadable file, and the
// next writer goes on at once from where it stopped.
TEST_F(KestaDocsTest, WritersKilledAtRandomLeaveAWholeDocument) {
    std::mt19937 random(20261226);
    std::int64_t expected = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto pipe = platform::makePipe();
        ASSERT_TRUE(pipe);
        auto writer = spawn({"increment", "counter", "n", "--times", "1000000"},
                            StandardStream::descriptor(pipe->writeEnd.get()));
        pipe->writeEnd.reset();
        LineReader acks(pipe->readEnd.get());
        const int before = std::uniform_int_distribution<int>(1, 25)(random);
        std::int64_t lastAck = expected;
        for (int i = 0; i < before; ++i) {
            auto line = acks.next(30);
            ASSERT_TRUE(line);
            lastAck = std::stoll(line->substr(3));
        }
        ASSERT_EQ(::kill(writer.pid(), SIGKILL), 0);
        EXPECT_EQ(writer.waitOrTerminate(30), ExitStatus::signalled(SIGKILL));
        while (auto line = acks.next(30)) lastAck = std::stoll(line->substr(3));

        auto stored = shared_json::parse(readFile(folder() / "counter.json"));
        ASSERT_TRUE(stored) << "the file decodes";
        const auto revision = shared_json::int64Value((*stored)["revision"]);
        ASSERT_TRUE(revision);
        EXPECT_EQ((*stored)["value"]["n"], *revision) << "count equals revision";
        EXPECT_TRUE(*revision == lastAck || *revision == lastAck + 1)
            << *revision << " after acknowledging " << lastAck;
        for (const auto& name : leftovers())
            EXPECT_EQ(name.find("unreadable"), std::string::npos) << name;

        auto next = run({"increment", "counter", "n"});
        EXPECT_EQ(next.status, ExitStatus::exited(0));
        EXPECT_FALSE(next.timedOut);
        EXPECT_EQ(next.output, "ok " + std::to_string(*revision + 1) + "\n");
        EXPECT_TRUE(leftovers().empty()) << "no temporary file is left";
        expected = *revision + 1;
    }
}

}  // namespace
}  // namespace orrinvel
