#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing_support::helperPath;
using testing_support::readLine;
using testing_support::ScopedEnvironment;
using testing_support::TemporaryFolder;

// Every test gets its own runtime folder through the environment, as a child would.
class DistributedNotificationTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(runtime_.path().empty());
        environment_.set("XDG_RUNTIME_DIR", runtime_.path().string());
        folder_ = runtime_.path() / "orrinvel" / "notify";
    }

    std::vector<std::string> environment() const {
        return {"XDG_RUNTIME_DIR=" + runtime_.path().string()};
    }
    std::vector<std::string> socketsInFolder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A helper observing `name` that reads nothing until its gate closes, then
    // counts what arrives up to the post whose "i" is `last` (see notify-count).
    struct SlowReceiver {
        std::optional<ChildProcess> child;
        Pipe output, gate;
    };
    void startSlowReceiver(SlowReceiver& r, const std::string& name, int last) {
        auto output = makePipe();
        auto gate = makePipe();
        ASSERT_TRUE(output && gate);
        r.output = std::move(*output);
        r.gate = std::move(*gate);
        auto child = ChildProcess::spawn(
            {.executable = helperPath(),
             .arguments = {helperPath(), "notify-count", name, std::to_string(last)},
             .environment = environment(),
             .standardInput = StandardStream::descriptor(r.gate.readEnd.get()),
             .standardOutput = StandardStream::descriptor(r.output.writeEnd.get())});
        ASSERT_TRUE(child) << child.error();
        r.child = std::move(*child);
        r.output.writeEnd.reset();
        r.gate.readEnd.reset();
        ASSERT_EQ(readLine(r.output.readEnd.get()), "ready");
    }

    TemporaryFolder runtime_;
    ScopedEnvironment environment_;  // restored before runtime_ goes
    std::filesystem::path folder_;
};

TEST_F(DistributedNotificationTest, PostReachesAnObserverInAnotherProcess) {
    auto output = makePipe();
    ASSERT_TRUE(output);
    auto child = ChildProcess::spawn(
        {.executable = helperPath(),
         .arguments = {helperPath(), "notify-observe", "app.quennorbask.shared.changed"},
         .environment = environment(),
         .standardInput = StandardStream::null(),
         .standardOutput = StandardStream::descriptor(output->writeEnd.get())});
    ASSERT_TRUE(child) << child.error();
    output->writeEnd.reset();
    ASSERT_EQ(readLine(output->readEnd.get()), "ready");

    DistributedNotificationCenter center;
    center.post("some.other.name");  // not observed there: ignored
    ASSERT_TRUE(center.send(
        {"app.quennorbask.shared.changed", "notes", {{"revision", PlistValue::integer(3)}}}));
    EXPECT_EQ(readLine(output->readEnd.get()), "got notes {\"revision\" = 3}");
    EXPECT_EQ(child->waitOrTerminate(30), ExitStatus::exited(0));
}

TEST_F(DistributedNotificationTest, PostFromAnotherProcessArrivesOnTheMainLoop) {
    DistributedNotificationCenter center;
    std::vector<Notification> seen;
    center.addObserver("app.quennorbask.shared.changed", std::nullopt, mainQueue(),
                       [&](const Notification& n) {
                           EXPECT_TRUE(isMainThread());
                           seen.push_back(n);
                       });
    ASSERT_TRUE(center.socketPath());
    auto poster = ChildProcess::spawn(
        {.executable = helperPath(),
         .arguments = {helperPath(), "notify-post", "app.quennorbask.shared.changed", "shelf"},
         .environment = environment()});
    ASSERT_TRUE(poster) << poster.error();
    ASSERT_EQ(poster->waitOrTerminate(30), ExitStatus::exited(0));
    // The datagram waits in this process's socket; one pass of the main loop delivers it.
    EXPECT_TRUE(seen.empty());
    RunLoop::main().runUntilIdle();
    const Notification expected{
        "app.quennorbask.shared.changed", "shelf", {{"from", PlistValue::string("helper")}}};
    EXPECT_EQ(seen, std::vector<Notification>{expected});
}

TEST_F(DistributedNotificationTest, PostReachesThisProcessToo) {
    DistributedNotificationCenter center;
    std::vector<std::string> seen;
    center.addObserver("changed", "notes", DeliveryTarget::postingThread(),
                       [&](const Notification& n) { seen.push_back(*n.object); });
    center.post("changed", "shelf");
    center.post("changed", "notes");
    EXPECT_TRUE(seen.empty()) << "delivery waits for the main loop";
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"notes"});
}

TEST_F(DistributedNotificationTest, StaleSocketsAndNoObserversDoNoHarm) {
    DistributedNotificationCenter center;
    ASSERT_TRUE(center.send({"nobody.listens", std::nullopt, {}})) << "no socket at all";

    // A socket whose process died without removing it, and a file that is no socket.
    const auto stale = folder_ / "999999-deadbeef.sock";
    {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, stale.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    std::ofstream(folder_ / "notes.sock") << "not a socket";
    int calls = 0;
    center.addObserver("ping", std::nullopt, {}, [&](const Notification&) { ++calls; });

    ASSERT_TRUE(center.send({"ping", std::nullopt, {}}));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "notes.sock"));
    EXPECT_EQ(socketsInFolder().size(), 2u);  // this process's socket and the plain file
}

TEST_F(DistributedNotificationTest, BadDatagramsAreDroppedAndOversizedPostsRefused) {
    DistributedNotificationCenter center;
    std::vector<Notification> seen;
    center.addObserver("", std::nullopt, {}, [&](const Notification& n) { seen.push_back(n); });
    const auto socket = center.socketPath();
    ASSERT_TRUE(socket);

    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket->c_str());
    const std::vector<std::string> junk = {
        "garbage",
        toXMLPropertyList(PlistValue::array({})),
        toXMLPropertyList(PlistValue::dictionary({{"name", PlistValue::integer(1)}})),
        toXMLPropertyList(PlistValue::dictionary(
            {{"name", PlistValue::string("n")}, {"userInfo", PlistValue::string("x")}})),
        std::string(DistributedNotificationCenter::maxPayloadBytes + 100, 'x'),
    };
    for (const auto& j : junk)
        ASSERT_GE(::sendto(fd, j.data(), j.size(), 0, reinterpret_cast<sockaddr*>(&address),
                           sizeof address),
                  0);
    ::close(fd);

    Logger::setSink([](const LogRecord&) {});
    PlistValue::Dictionary big{{"blob", PlistValue::data(PlistValue::Data(
                                            DistributedNotificationCenter::maxPayloadBytes))}};
    auto refused = center.send({"big", std::nullopt, big});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), DistributedNotificationError::payloadTooLarge);
    center.post("fine");
    RunLoop::main().runUntilIdle();
    Logger::setSink(nullptr);
    const Notification fine{"fine", std::nullopt, {}};
    EXPECT_EQ(seen, std::vector<Notification>{fine});
}

TEST_F(DistributedNotificationTest, RuntimeFolderMustBeTheUsersOwn) {
    auto made = DistributedNotificationCenter::runtimeFolder();
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, folder_);
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without XDG_RUNTIME_DIR: a folder of the user's own under the temporary directory.
    environment_.unset("XDG_RUNTIME_DIR");
    environment_.set("TMPDIR", runtime_.path().string());
    auto fallback = DistributedNotificationCenter::runtimeFolder();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(*fallback, runtime_.path() / ("orrinvel-" + std::to_string(::getuid())) / "notify");

    // A folder others can enter, or a link in place of the folder, is refused.
    ::chmod(fallback->c_str(), 0755);
    EXPECT_FALSE(DistributedNotificationCenter::runtimeFolder());
    std::filesystem::remove(*fallback);
    std::filesystem::create_directory_symlink(folder_, *fallback);
    EXPECT_FALSE(DistributedNotificationCenter::runtimeFolder());
    DistributedNotificationCenter center;
    auto status = center.send({"x", std::nullopt, {}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), DistributedNotificationError::noRuntimeFolder);
}

TEST_F(DistributedNotificationTest, PostsToAReceiverThatFallsBehindAreDeliveredOrCounted) {
    constexpr int kPosts = 5000;
    SlowReceiver receiver;
    ASSERT_NO_FATAL_FAILURE(
        startSlowReceiver(receiver, "app.quennorbask.shared.changed", kPosts - 1));

    std::vector<std::string> logged;
    Logger::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    {
        DistributedNotificationCenter center;
        for (int i = 0; i < kPosts; ++i)
            ASSERT_TRUE(center.send(
                {"app.quennorbask.shared.changed", "notes", {{"i", PlistValue::integer(i)}}}));
        const auto waiting = center.deliveryCounts();
        EXPECT_GT(waiting.queued + waiting.coalesced, 0u) << "the receiver's socket never filled";
        EXPECT_LE(waiting.queued, DistributedNotificationCenter::maxQueuedPosts);

        receiver.gate.writeEnd.reset();  // the receiver starts reading
        EXPECT_TRUE(center.flush(30));
        const auto counts = center.deliveryCounts();
        EXPECT_EQ(counts.queued, 0u);
        EXPECT_EQ(counts.dropped, 0u);

        auto line = readLine(receiver.output.readEnd.get());
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, "got " + std::to_string(kPosts - counts.coalesced) + " in order");
        EXPECT_EQ(receiver.child->waitOrTerminate(30), ExitStatus::exited(0));
        if (counts.coalesced > 0) {
            EXPECT_FALSE(logged.empty()) << "coalescing is logged";
        }
    }
    Logger::setSink(nullptr);
}

TEST_F(DistributedNotificationTest, TheRunLoopSendsWhatWaitsOnceTheReceiverReads) {
    Logger::setSink([](const LogRecord&) {});
    DistributedNotificationCenter receiver;
    std::vector<std::int64_t> got;
    std::optional<Notification> unusual;
    receiver.addObserver("tick", std::nullopt, {}, [&](const Notification& n) {
        got.push_back(n.userInfo.at("i").integerValue().value_or(-1));
    });
    receiver.addObserver("unusual", std::nullopt, {}, [&](const Notification& n) { unusual = n; });
    DistributedNotificationCenter sender;
    constexpr int kPosts = 3000;
    for (int i = 0; i < kPosts; ++i)
        ASSERT_TRUE(sender.send({"tick", std::nullopt, {{"i", PlistValue::integer(i)}}}));
    // User info XML cannot hold still arrives whole.
    const Notification nul{
        "unusual", "a\x01", {{"text", PlistValue::string(std::string("x\0y", 3))}}};
    ASSERT_TRUE(sender.send(nul));
    ASSERT_GT(sender.deliveryCounts().queued, 0u) << "the receiver's socket never filled";
    for (int pass = 0; pass < 10000 && !unusual; ++pass) RunLoop::main().runUntilIdle();
    const auto counts = sender.deliveryCounts();
    EXPECT_EQ(counts.queued, 0u);
    EXPECT_EQ(counts.dropped, 0u);
    EXPECT_EQ(got.size() + counts.coalesced, std::size_t(kPosts));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), kPosts - 1);
    EXPECT_EQ(unusual, nul);
    Logger::setSink(nullptr);
}

TEST_F(DistributedNotificationTest, PostsFromSeveralThreadsKeepEachThreadsOrder) {
    Logger::setSink([](const LogRecord&) {});
    DistributedNotificationCenter receiver;
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::vector<std::int64_t>> got(kThreads);
    int finished = 0;
    receiver.addObserver("", std::nullopt, {}, [&](const Notification& n) {
        const auto t = n.userInfo.at("t").integerValue().value_or(0);
        const auto i = n.userInfo.at("i").integerValue().value_or(-1);
        got[std::size_t(t)].push_back(i);
        if (i == kPerThread - 1) ++finished;
    });
    DistributedNotificationCenter sender;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_TRUE(
                    sender.send({"thread " + std::to_string(t),
                                 std::nullopt,
                                 {{"t", PlistValue::integer(t)}, {"i", PlistValue::integer(i)}}}));
        });
    // The main loop reads and sends what waits while the threads post.
    for (int pass = 0; pass < 100000 && finished < kThreads; ++pass) RunLoop::main().runUntilIdle();
    for (auto& p : posters) p.join();
    for (int pass = 0; pass < 100000 && finished < kThreads; ++pass) RunLoop::main().runUntilIdle();
    const auto counts = sender.deliveryCounts();
    EXPECT_EQ(counts.dropped, 0u);
    std::size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(std::is_sorted(got[t].begin(), got[t].end()));
        ASSERT_FALSE(got[t].empty());
        EXPECT_EQ(got[t].back(), kPerThread - 1);
        total += got[t].size();
    }
    EXPECT_EQ(total + counts.coalesced, std::size_t(kThreads * kPerThread));
    Logger::setSink(nullptr);
}

TEST_F(DistributedNotificationTest, PostsWaitingForAProcessThatDiesAreCountedAndLogged) {
    SlowReceiver receiver;
    ASSERT_NO_FATAL_FAILURE(startSlowReceiver(receiver, "n", 999));
    const auto sockets = socketsInFolder();
    ASSERT_EQ(sockets.size(), 1u);

    std::vector<std::string> logged;
    Logger::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    DistributedNotificationCenter center;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(center.send({"n", std::nullopt, {{"i", PlistValue::integer(i)}}}));
    const std::size_t waiting = center.deliveryCounts().queued;
    ASSERT_GT(waiting, 0u) << "the receiver's socket never filled";

    ASSERT_EQ(::kill(receiver.child->pid(), SIGKILL), 0);
    EXPECT_EQ(receiver.child->waitFor(30), ExitStatus::signalled(SIGKILL));
    ASSERT_TRUE(center.send({"n", std::nullopt, {}}));
    const auto counts = center.deliveryCounts();
    Logger::setSink(nullptr);
    EXPECT_EQ(counts.queued, 0u);
    EXPECT_EQ(counts.dropped, waiting);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& m) {
        return m.find("its process is gone") != std::string::npos;
    })) << testing::PrintToString(logged);
    EXPECT_TRUE(socketsInFolder().empty()) << "the dead process's socket is removed";
}

TEST_F(DistributedNotificationTest, ObserverWithoutASocketIsRefused) {
    std::filesystem::create_directories(runtime_.path() / "shared");
    ::chmod((runtime_.path() / "shared").c_str(), 0755);  // others may enter: refused
    Logger::setSink([](const LogRecord&) {});
    DistributedNotificationCenter center(runtime_.path() / "shared");
    auto token = center.addObserver("x", std::nullopt, {}, [](const Notification&) {});
    Logger::setSink(nullptr);
    EXPECT_FALSE(token.isValid());
    EXPECT_EQ(center.observerCount(), 0u);
    EXPECT_EQ(center.socketPath(), std::nullopt);
}

}  // namespace
}  // namespace platform
