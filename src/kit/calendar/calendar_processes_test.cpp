// The shared keep-awake session and camera use between this process and a second
// app (the helper program) on one shared folder and one runtime folder.

#include <signal.h>

#include <fstream>

#include <gtest/gtest.h>

#include "kit/calendar/calendar_test_support.h"
#include "kit/calendar/family_camera.h"
#include "kit/calendar/keep_awake.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using platform::VirtualClock;

// The other app: a helper process driven line by line.
class OtherApp {
  public:
    OtherApp(const std::filesystem::path& executable, const std::filesystem::path& base) {
        auto in = platform::makePipe();
        auto out = platform::makePipe();
        if (!in || !out) return;
        std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TZ=UTC"};
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            environment.push_back(std::string("XDG_RUNTIME_DIR=") + runtime);
        auto child = platform::ChildProcess::spawn({
            .executable = executable.string(),
            .arguments = {executable.string(), base.string()},
            .environment = environment,
            .standardInput = platform::StandardStream::descriptor(in->readEnd.get()),
            .standardOutput = platform::StandardStream::descriptor(out->writeEnd.get()),
        });
        if (!child) return;
        child_.emplace(std::move(*child));
        toChild_ = std::move(in->writeEnd);
        fromChild_ = std::move(out->readEnd);
    }
    bool running() const { return child_.has_value(); }
    pid_t pid() const { return child_->pid(); }
    // Sends one command; true when the helper answered "ok".
    bool tell(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(toChild_.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return false;
        return platform::testing_support::readLine(fromChild_.get()) == "ok";
    }
    bool setClock(double wall) { return tell("clock " + std::to_string(wall)); }
    // Ends the helper and reaps it.
    void quit() {
        toChild_.reset();
        child_->waitOrTerminate(30);
    }
    void kill() {
        ::kill(child_->pid(), SIGKILL);
        child_->waitOrTerminate(30);
    }

  private:
    std::optional<platform::ChildProcess> child_;
    platform::UniqueFd toChild_;
    platform::UniqueFd fromChild_;
};

class CalendarProcessesTest : public calendar_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        VirtualClock::install();
    }
    void TearDown() override {
        RunLoop::main().resetForTesting();
        VirtualClock::uninstall();
        StoreTest::TearDown();
    }
    std::filesystem::path base() const { return root() / "base"; }
    // A copy of the helper inside a bundle of the maker's.
    std::filesystem::path bundledHelper() const {
        const auto contents = root() / "Vardel.app" / "Contents";
        std::filesystem::create_directories(contents / "MacOS");
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>CFBundleIdentifier</key><string>app.quennorbask.vardel</string></dict></"
               "plist>\n";
        const auto exe = contents / "MacOS" / "Vardel";
        std::filesystem::copy_file(KESTA_CALENDAR_HELPER, exe);
        return exe;
    }
    std::shared_ptr<KeepAwakeShare> makeShare() {
        return KeepAwakeShare::create(
            {.activity = OrrinvelActivity::make({.isLocked = [] { return false; }})});
    }
    std::int64_t cameraRevision() {
        return SharedDocument<FamilyCameraUse>::create("camera-use", {})->revision();
    }
};

TEST_F(CalendarProcessesTest, AnotherAppsSessionIsPublishedUntilItsEnd) {
    auto share = makeShare();
    OtherApp other(KESTA_CALENDAR_HELPER, base());
    ASSERT_TRUE(other.running());
    ASSERT_TRUE(other.setClock(platform::wallTime()));
    ASSERT_TRUE(other.tell("keepawake 1"));
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(share->session->has_value());
    EXPECT_EQ((*share->session)->minutes, 1);
    EXPECT_EQ((*share->session)->mode, SharedKeepAwake::Mode::display);
    RunLoop::main().advance(60.2);
    EXPECT_FALSE(share->session->has_value());
    EXPECT_FALSE(share->document().value().session);
    EXPECT_FALSE(SharedDocument<SharedKeepAwake>::create("keepawake", {})->value().session);
    other.quit();
}

TEST_F(CalendarProcessesTest, TheSessionOutlivesThisAppWhileAnotherMakerAppRuns) {
    // The process list shows the helper's real entry only: other programs of this
    // machine's user stay out of the test.
    const auto proc = root() / "proc";
    std::filesystem::create_directories(proc);
    auto share = KeepAwakeShare::create(
        {.procRoot = proc, .activity = OrrinvelActivity::make({.isLocked = [] { return false; }})});
    ASSERT_TRUE(share->start(std::nullopt, SharedKeepAwake::Mode::system));
    OtherApp vardel(bundledHelper(), base());
    ASSERT_TRUE(vardel.running());
    ASSERT_TRUE(vardel.tell("clock 0"));  // it runs: the executable is loaded
    const auto pid = std::to_string(vardel.pid());
    std::filesystem::create_directory_symlink("/proc/" + pid, proc / pid);
    share->stopIfLastApp();
    EXPECT_TRUE(share->session->has_value());
    vardel.quit();
    share->stopIfLastApp();
    EXPECT_FALSE(share->session->has_value());
    EXPECT_FALSE(share->document().value().session);
}

TEST_F(CalendarProcessesTest, AnotherAppsCameraClaim) {
    auto watcher = FamilyCamera::create();
    OtherApp vardel(KESTA_CALENDAR_HELPER, base());
    ASSERT_TRUE(vardel.running());
    ASSERT_TRUE(vardel.setClock(platform::wallTime()));
    ASSERT_TRUE(vardel.tell("claim vardel"));
    EXPECT_TRUE(watcher->check());
    ASSERT_TRUE(vardel.tell("release vardel"));
    RunLoop::main().runUntilIdle();
    const auto released = cameraRevision();
    RunLoop::main().advance(2.9);
    EXPECT_EQ(*watcher->claimants, std::set<std::string>{"vardel"});
    RunLoop::main().advance(0.2);
    EXPECT_TRUE(watcher->claimants->empty());
    EXPECT_EQ(cameraRevision(), released);

    // Killed while it holds a claim: the claim lapses 12 s after it was made.
    ASSERT_TRUE(vardel.setClock(platform::wallTime()));
    ASSERT_TRUE(vardel.tell("claim vardel"));
    EXPECT_TRUE(watcher->check());
    vardel.kill();
    RunLoop::main().advance(11.9);
    EXPECT_FALSE(watcher->claimants->empty());
    RunLoop::main().advance(0.2);
    EXPECT_TRUE(watcher->claimants->empty());
}

}  // namespace
}  // namespace orrinvel
