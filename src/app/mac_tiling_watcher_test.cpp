// The crash watcher with real processes: a holder program takes the options over and is
// ended from outside; the watcher restores the options with the defaults tool.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/mac_tiling_handover.h"
#include "app/mac_tiling_test_support.h"
#include "platform/defaults.h"
#include "platform/process.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

namespace fs = std::filesystem;
using Values = testing_support::TilingValues;
using platform::ExitStatus;
constexpr auto kEdge = MacTilingKey::edgeDrag;
constexpr auto kTop = MacTilingKey::topEdgeDrag;
constexpr auto kOption = MacTilingKey::optionAccelerator;
constexpr std::string_view kBundleIdentifier = "app.quennorbask.kesta.watchertests";

// Waits up to `seconds` of real time for a process that is not our child to end.
bool waitForExit(pid_t pid, double seconds) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, static_cast<int>(seconds * 1000));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0;
}

// A bundle in a temporary folder with copies of the holder and the defaults tool, and a
// preference store under its own XDG_CONFIG_HOME.
class MacTilingWatcherTest : public testing::Test {
  protected:
    void SetUp() override {
        const fs::path macos = folder.path() / "Kesta.app" / "Contents" / "MacOS";
        fs::create_directories(macos);
        std::ofstream(folder.path() / "Kesta.app" / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>"
            << kBundleIdentifier << "</string></dict></plist>\n";
        holder = macos / "orrinvel-kesta";
        fs::copy_file(KESTA_HOLDER, holder);
        fs::copy_file(KESTA_DEFAULTS_TOOL, macos / "kesta-defaults");
        platform::Defaults::setStoreFolder(configHome() / "orrinvel" / "preferences");
    }
    void TearDown() override { platform::Defaults::setStoreFolder(std::nullopt); }

    fs::path configHome() const { return folder.path() / "config"; }
    platform::Defaults app() const {
        auto d = *platform::Defaults::domain(kBundleIdentifier);
        (void)d.synchronize();
        return d;
    }

    void setWindowManager(const Values& values) {
        testing_support::writeTilingValues(windowManager, values);
        ASSERT_TRUE(windowManager.synchronize());
    }
    Values windowManagerValues() { return testing_support::readTilingValues(windowManager); }
    std::map<std::string, std::string> recordKeys() const {
        return testing_support::tilingRecordKeys(app());
    }

    struct Running {
        platform::ChildProcess process;
        platform::UniqueFd output;
        pid_t watcher = 0;
    };
    // Starts the holder and waits until it holds.
    std::optional<Running> startHolder(std::vector<std::string> arguments = {}) {
        auto pipe = platform::makePipe();
        if (!pipe) return std::nullopt;
        arguments.insert(arguments.begin(), holder.string());
        auto child = platform::ChildProcess::spawn(
            {.executable = holder.string(),
             .arguments = arguments,
             .environment = {"XDG_CONFIG_HOME=" + configHome().string(),
                             "HOME=" + folder.path().string(), "PATH=/usr/bin:/bin"},
             .standardInput = platform::StandardStream::null(),
             .standardOutput = platform::StandardStream::descriptor(pipe->writeEnd.get())});
        if (!child) return std::nullopt;
        pipe->writeEnd.reset();
        auto line = platform::testing_support::readLine(pipe->readEnd.get());
        if (!line || !line->starts_with("held ")) return std::nullopt;
        return Running{std::move(*child), std::move(pipe->readEnd), std::stoi(line->substr(5))};
    }

    platform::testing_support::TemporaryFolder folder;
    fs::path holder;
    PreferencesMacTilingStore windowManager{std::string(kWindowManagerDomain)};
};

const Values kOriginal{{kTop, true}, {kOption, false}};  // unset, true, false
const Values kSwitchedOff{{kEdge, false}, {kTop, false}, {kOption, false}};

TEST_F(MacTilingWatcherTest, KilledHoldersHaveTheirSettingsRestoredByTheirWatcher) {
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        setWindowManager(kOriginal);
        auto running = startHolder();
        ASSERT_TRUE(running);
        ASSERT_GT(running->watcher, 0);
        EXPECT_EQ(windowManagerValues(), kSwitchedOff);
        EXPECT_EQ(app().integerValue("macTiling.owner"), running->process.pid());

        ASSERT_EQ(::kill(running->process.pid(), SIGKILL), 0);
        EXPECT_EQ(running->process.waitFor(30), ExitStatus::signalled(SIGKILL));
        // The watcher wakes on the pipe's end, not on a timer; the bound only keeps a
        // broken watcher from hanging the test.
        ASSERT_TRUE(waitForExit(running->watcher, 60));
        EXPECT_EQ(windowManagerValues(), kOriginal);
        EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
    }
}

TEST_F(MacTilingWatcherTest, ATerminatedHolderGivesBackItselfAndExitsWithZero) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        setWindowManager(kOriginal);
        auto running = startHolder();
        ASSERT_TRUE(running);
        EXPECT_EQ(windowManagerValues(), kSwitchedOff);
        ASSERT_EQ(::kill(running->process.pid(), signal), 0);
        EXPECT_EQ(running->process.waitFor(30), ExitStatus::exited(0));
        EXPECT_EQ(windowManagerValues(), kOriginal);
        EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
        // The watcher finds no record and writes nothing.
        setWindowManager(kSwitchedOff);
        ASSERT_TRUE(waitForExit(running->watcher, 10));
        EXPECT_EQ(windowManagerValues(), kSwitchedOff);
    }
}

TEST_F(MacTilingWatcherTest, TheWatcherStartsWithNoBlockedSignals) {
    setWindowManager(kOriginal);
    auto running = startHolder();
    ASSERT_TRUE(running);
    std::ifstream status("/proc/" + std::to_string(running->watcher) + "/status");
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(status, line);) {
        auto colon = line.find(':');
        if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 1);
    }
    // The holder blocks interrupt, terminate and hang-up; its watcher blocks nothing and
    // ignores only what its own trap ignores.
    EXPECT_EQ(std::stoull(fields["SigBlk"], nullptr, 16), 0u);
    const unsigned long long trapped =
        (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
    EXPECT_EQ(std::stoull(fields["SigIgn"], nullptr, 16), trapped);
    ASSERT_EQ(::kill(running->process.pid(), SIGTERM), 0);
    EXPECT_EQ(running->process.waitFor(30), ExitStatus::exited(0));
}

TEST_F(MacTilingWatcherTest, TheNextCopyProtectsARecordLeftByOneThatDiedUnwatched) {
    setWindowManager(kOriginal);
    auto first = startHolder({"--no-watcher"});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->watcher, 0);
    ASSERT_EQ(::kill(first->process.pid(), SIGKILL), 0);
    first->process.waitFor(30);
    EXPECT_EQ(windowManagerValues(), kSwitchedOff);  // nobody gave back

    auto second = startHolder();
    ASSERT_TRUE(second);
    EXPECT_EQ(app().integerValue("macTiling.owner"), second->process.pid());
    ASSERT_EQ(::kill(second->process.pid(), SIGKILL), 0);
    second->process.waitFor(30);
    ASSERT_TRUE(waitForExit(second->watcher, 10));
    EXPECT_EQ(windowManagerValues(), kOriginal);  // the first copy's recorded values
    EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
}

// A watcher started directly, its pipe closed to stand for the app's end, with a tool
// path and domain names that a shell would split or expand if they were in the script.
class DirectWatcherTest : public MacTilingWatcherTest {
  protected:
    std::optional<pid_t> runWatcher(pid_t owner) {
        const fs::path odd = folder.path() / "a 'b' \"c\" $HOME; d";
        fs::create_directories(odd);
        fs::copy_file(KESTA_DEFAULTS_TOOL, odd / "kesta defaults");
        auto watcher = startMacTilingWatcher({.defaultsTool = odd / "kesta defaults",
                                              .appDomain = std::string(kBundleIdentifier),
                                              .ownerPid = owner,
                                              .configHome = configHome(),
                                              .home = folder.path()});
        if (!watcher) return std::nullopt;
        const pid_t pid = watcher->pid;
        watcher->writeEnd.reset();
        if (!waitForExit(pid, 10)) return std::nullopt;
        return pid;
    }
    void leaveRecord(pid_t owner) {
        KestaMacTiling handover(
            {.appDefaults = *platform::Defaults::domain(kBundleIdentifier), .ownPid = owner});
        handover.hold(true);
    }
};

TEST_F(DirectWatcherTest, RestoresTheRecordOfTheProcessItWatched) {
    setWindowManager(kOriginal);
    leaveRecord(777001);
    ASSERT_TRUE(runWatcher(777001));
    EXPECT_EQ(windowManagerValues(), kOriginal);
    EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
}

TEST_F(DirectWatcherTest, LeavesARecordOfAnotherOwnerAlone) {
    setWindowManager(kOriginal);
    leaveRecord(::getpid());  // a live copy holds it
    const auto before = recordKeys();
    ASSERT_TRUE(runWatcher(777002));
    EXPECT_EQ(windowManagerValues(), kSwitchedOff);
    EXPECT_EQ(recordKeys(), before);
}

TEST(MacTilingWatcherScriptTest, OutsideValuesTravelAsArgumentsOnly) {
    const MacTilingWatcherSetup setup{.defaultsTool = "/opt/x y/kesta-defaults",
                                      .appDomain = "app.x;rm",
                                      .ownerPid = 99,
                                      .configHome = fs::path("/c"),
                                      .home = "/h"};
    const auto arguments = macTilingWatcherArguments(setup);
    EXPECT_EQ(arguments, (std::vector<std::string>{"/bin/sh", "-c", macTilingWatcherScript(), "sh",
                                                   "99", "app.x;rm", "com.apple.WindowManager",
                                                   "/opt/x y/kesta-defaults"}));
    EXPECT_EQ(macTilingWatcherEnvironment(setup),
              (std::vector<std::string>{"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=/h",
                                        "XDG_CONFIG_HOME=/c"}));
    const std::string script = macTilingWatcherScript();
    EXPECT_EQ(script.find("/opt"), std::string::npos);
    EXPECT_TRUE(script.starts_with("trap '' INT HUP TERM\nread -r line\n"));
    EXPECT_NE(script.back(), '\n');
    // Every use of an argument is quoted.
    for (const char* bare : {" $1", " $2", " $3", " $4", "=$4"})
        EXPECT_EQ(script.find(bare), std::string::npos) << bare;
}

}  // namespace
}  // namespace kesta
