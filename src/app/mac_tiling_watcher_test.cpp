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
#include <random>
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
// preference store in a folder of its own, as the demo's --out makes one (the default
// folder under XDG_CONFIG_HOME stays empty).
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
        platform::Defaults::setStoreFolder(storeFolder());
    }
    void TearDown() override { platform::Defaults::setStoreFolder(std::nullopt); }

    fs::path configHome() const { return folder.path() / "config"; }
    fs::path storeFolder() const { return folder.path() / "out" / "preferences"; }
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
        pid_t watcher = 0;  // the first one
        bool held = false;  // it printed "held" (it was not ended at a write)
    };
    // Starts the holder and reads its output until it holds or has ended.
    std::optional<Running> launchHolder(std::vector<std::string> arguments = {},
                                        bool untilWatcher = false) {
        auto pipe = platform::makePipe();
        if (!pipe) return std::nullopt;
        arguments.insert(arguments.begin(), {holder.string(), "--store", storeFolder().string()});
        auto child = platform::ChildProcess::spawn(
            {.executable = holder.string(),
             .arguments = arguments,
             .environment = {"XDG_CONFIG_HOME=" + configHome().string(),
                             "HOME=" + folder.path().string(), "PATH=/usr/bin:/bin"},
             .standardInput = platform::StandardStream::null(),
             .standardOutput = platform::StandardStream::descriptor(pipe->writeEnd.get())});
        if (!child) return std::nullopt;
        pipe->writeEnd.reset();
        Running running{std::move(*child), std::move(pipe->readEnd)};
        while (auto line = platform::testing_support::readLine(running.output.get())) {
            if (line->starts_with("watcher ") && running.watcher == 0) {
                running.watcher = std::stoi(line->substr(8));
                if (untilWatcher) break;
            } else if (line->starts_with("held ")) {
                running.held = true;
                if (running.watcher == 0) running.watcher = std::stoi(line->substr(5));
                break;
            }
        }
        return running;
    }
    // Starts the holder and returns as soon as its first watcher runs.
    std::optional<Running> launchHolderUntilWatcher() {
        auto running = launchHolder({}, true);
        if (!running || running->watcher == 0) return std::nullopt;
        return running;
    }
    std::optional<Running> startHolder(std::vector<std::string> arguments = {}) {
        auto running = launchHolder(std::move(arguments));
        if (!running || !running->held) return std::nullopt;
        return running;
    }
    // The holder's next line "watcher <pid>": a watcher started after one ended.
    static std::optional<pid_t> nextWatcher(Running& running) {
        auto line = platform::testing_support::readLine(running.output.get());
        if (!line || !line->starts_with("watcher ")) return std::nullopt;
        return std::stoi(line->substr(8));
    }
    // Kills the holder if it still runs, then waits for it and its watcher to end.
    void killAndWait(Running& running, pid_t watcher) {
        ::kill(running.process.pid(), SIGKILL);
        EXPECT_EQ(running.process.waitFor(30), ExitStatus::signalled(SIGKILL));
        // The watcher wakes on the pipe's end, not on a timer; the bound only keeps a
        // broken watcher from hanging the test.
        ASSERT_TRUE(waitForExit(watcher, 60));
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

const MacTilingRecord kOriginalRecord{
    {kEdge, MacTilingSavedValue::unset}, {kTop, MacTilingSavedValue::on}, {kOption, MacTilingSavedValue::off}};

TEST_F(MacTilingWatcherTest, AHolderKilledAtAnyWriteHasTheOriginalValuesRestored) {
    for (const char* phase : {"take-over", "give-back"}) {
        for (int write = 1; write <= 12; ++write) {
            SCOPED_TRACE(std::string(phase) + ", killed at write " + std::to_string(write));
            setWindowManager(kOriginal);
            std::vector<std::string> arguments{"--kill-at-write", std::to_string(write)};
            if (std::string_view(phase) == "give-back") arguments.push_back("--give-back");
            auto running = launchHolder(arguments);
            ASSERT_TRUE(running);
            ASSERT_GT(running->watcher, 0);
            killAndWait(*running, running->watcher);
            EXPECT_EQ(windowManagerValues(), kOriginal);
            EXPECT_EQ(app().object("macTiling.saved"), std::nullopt);

            // The next launch records the user's own values, not switched-off ones.
            auto next = startHolder();
            ASSERT_TRUE(next);
            EXPECT_EQ(KestaMacTiling({.appDefaults = app()}).saved(), kOriginalRecord);
            EXPECT_EQ(windowManagerValues(), kSwitchedOff);
            ASSERT_EQ(::kill(next->process.pid(), SIGTERM), 0);  // gives back itself
            EXPECT_EQ(next->process.waitFor(30), ExitStatus::exited(0));
            ASSERT_TRUE(waitForExit(next->watcher, 60));
            EXPECT_EQ(windowManagerValues(), kOriginal);
            EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
        }
    }
}

TEST_F(MacTilingWatcherTest, KilledAtRandomMomentsTheSettingsAreRestoredEveryTime) {
    std::mt19937 random(52);  // seeded, so that a failing run repeats
    for (int trial = 0; trial < 20; ++trial) {
        // A kill at a chosen write of the take-over or of the give-back, or one that races
        // the take-over from outside, or one while held.
        const int kind = std::uniform_int_distribution<int>(0, 3)(random);
        const int write = std::uniform_int_distribution<int>(1, 8)(random);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kind " + std::to_string(kind) +
                     ", write " + std::to_string(write));
        setWindowManager(kOriginal);
        std::vector<std::string> arguments;
        if (kind < 2) arguments = {"--kill-at-write", std::to_string(write)};
        if (kind == 1) arguments.push_back("--give-back");
        std::optional<Running> running;
        if (kind == 2) {
            // Killed as soon as its watcher runs, wherever the take-over has got to.
            running = launchHolderUntilWatcher();
        } else {
            running = launchHolder(arguments);
        }
        ASSERT_TRUE(running);
        ASSERT_GT(running->watcher, 0);
        killAndWait(*running, running->watcher);
        EXPECT_EQ(windowManagerValues(), kOriginal);
        EXPECT_EQ(app().object("macTiling.saved"), std::nullopt);
    }
}

TEST_F(MacTilingWatcherTest, AWatcherThatDiesIsReapedAndReplaced) {
    setWindowManager(kOriginal);
    auto running = startHolder();
    ASSERT_TRUE(running);
    const pid_t first = running->watcher;
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    const auto second = nextWatcher(*running);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, first);
    // Reaped before the new one started: no zombie is left.
    EXPECT_EQ(::kill(first, 0), -1);
    EXPECT_EQ(errno, ESRCH);

    killAndWait(*running, *second);
    EXPECT_EQ(windowManagerValues(), kOriginal);
    EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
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
                                              .storeFolder = storeFolder(),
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

// A watcher ended at any of its own changes (a kill -9, the power going) leaves either the
// options restored or the whole record of them: the next copy then gives back the user's
// own values, not ones a half-removed record would make of them.
TEST_F(DirectWatcherTest, AWatcherEndedAtAnyOfItsChangesLeavesTheValuesToTheNextCopy) {
    // Stands in for the defaults tool: its Nth change ends the watcher that called it.
    const fs::path tool = folder.path() / "ending-defaults";
    const fs::path count = folder.path() / "changes";
    std::ofstream(tool) << "#!/bin/sh\n"
                           "case \"$3\" in write|delete)\n"
                           "  n=$(($(cat '" << count.string() << "') + 1))\n"
                           "  echo $n > '" << count.string() << "'\n"
                           "  [ $n -eq \"$KILL_AT\" ] && { kill -9 $PPID; exit 1; } ;;\n"
                           "esac\n"
                           "exec '" << KESTA_DEFAULTS_TOOL << "' \"$@\"\n";
    fs::permissions(tool, fs::perms::owner_all);
    // Three options, the flag, the owner and three saved values: 8 changes, and one run
    // that is not ended.
    for (int at = 1; at <= 9; ++at) {
        SCOPED_TRACE("ended at change " + std::to_string(at));
        setWindowManager(kOriginal);
        leaveRecord(777003);
        std::ofstream(count) << "0\n";
        MacTilingWatcherSetup setup{.defaultsTool = tool,
                                    .appDomain = std::string(kBundleIdentifier),
                                    .ownerPid = 777003,
                                    .storeFolder = storeFolder(),
                                    .home = folder.path()};
        auto environment = macTilingWatcherEnvironment(setup);
        environment.push_back("KILL_AT=" + std::to_string(at));
        auto pipe = platform::makePipe();
        ASSERT_TRUE(pipe);
        auto watcher = platform::ChildProcess::spawn(
            {.executable = "/bin/sh",
             .arguments = macTilingWatcherArguments(setup),
             .environment = environment,
             .standardInput = platform::StandardStream::descriptor(pipe->readEnd.get()),
             .standardOutput = platform::StandardStream::null(),
             .standardError = platform::StandardStream::null()});
        ASSERT_TRUE(watcher);
        pipe->readEnd.reset();
        pipe->writeEnd.reset();  // the app has ended
        const auto ended = watcher->waitFor(60);
        EXPECT_EQ(ended, at <= 8 ? ExitStatus::signalled(SIGKILL) : ExitStatus::exited(0));

        // The next copy takes over and quits.
        KestaMacTiling next({.appDefaults = app(), .ownPid = 777004});
        next.hold(true);
        EXPECT_EQ(windowManagerValues(), kSwitchedOff);
        next.giveBack(true);
        EXPECT_EQ(windowManagerValues(), kOriginal);
        EXPECT_EQ(recordKeys(), (std::map<std::string, std::string>{}));
    }
}

TEST(MacTilingWatcherScriptTest, OutsideValuesTravelAsArgumentsOnly) {
    const MacTilingWatcherSetup setup{.defaultsTool = "/opt/x y/kesta-defaults",
                                      .appDomain = "app.x;rm",
                                      .ownerPid = 99,
                                      .storeFolder = fs::path("/o $HOME/preferences"),
                                      .home = "/h"};
    const auto arguments = macTilingWatcherArguments(setup);
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"/bin/sh", "-c", macTilingWatcherScript(), "sh", "99",
                                        "app.x;rm", "com.apple.WindowManager",
                                        "/opt/x y/kesta-defaults", "/o $HOME/preferences"}));
    EXPECT_EQ(macTilingWatcherEnvironment(setup),
              (std::vector<std::string>{"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=/h"}));
    const std::string script = macTilingWatcherScript();
    EXPECT_EQ(script.find("/opt"), std::string::npos);
    EXPECT_TRUE(script.starts_with("trap '' INT HUP TERM\nread -r line\n"));
    EXPECT_NE(script.back(), '\n');
    // Every use of an argument is quoted.
    for (const char* bare : {" $1", " $2", " $3", " $4", "=$4", " $5", "=$5", " $s"})
        EXPECT_EQ(script.find(bare), std::string::npos) << bare;
}

}  // namespace
}  // namespace kesta
