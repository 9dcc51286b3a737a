#include "kit/system/top_apps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "kit/system/fixture_tree.h"
#include "platform/process.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

using testing::FixtureTree;
using Kind = TopAppsOwner::Kind;

TEST(TopAppsGroupingTest, OwnerOfAPath) {
    const std::set<std::string> running = {"/Applications/Outer.app/Contents/Helpers/Inner.app"};
    struct Case {
        const char* path;
        TopAppsOwner expected;
    };
    const Case cases[] = {
        {"/Applications/Safari.app/Contents/MacOS/Safari", {Kind::app, "/Applications/Safari.app"}},
        {"/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/inner",
         {Kind::app, "/Applications/Outer.app/Contents/Helpers/Inner.app"}},
        {"/Applications/Other.app/Contents/Helpers/Nested.app/Contents/MacOS/nested",
         {Kind::app, "/Applications/Other.app"}},
        {"/Applications/Mail.app/Contents/Frameworks/Kit.framework/XPCServices/"
         "Fetch.xpc/Contents/MacOS/Fetch",
         {Kind::app, "/Applications/Mail.app"}},
        {"/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
         "com.apple.WebKit.WebContent.xpc/Contents/MacOS/WebContent",
         {Kind::framework, "WebKit"}},
        {"/Library/PlugIns/Share.appex/Contents/MacOS/Share",
         {Kind::bundle, "/Library/PlugIns/Share.appex"}},
        {"/usr/bin/sleep", {Kind::program, "sleep"}},
        {"//usr//sbin//cron", {Kind::program, "cron"}},
        {"", {Kind::program, ""}},
        {"///", {Kind::program, "///"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TopAppsGrouping::owner(c.path, running), c.expected);
    }
    EXPECT_EQ(TopAppsOwner::system().key(), "system:System");
}

TEST(TopAppsGroupingTest, WhatCountsAsAnApplication) {
    const std::set<std::string> running = {"/System/Library/CoreServices/Finder.app"};
    struct Case {
        const char* path;
        bool expected;
    };
    const Case cases[] = {
        {"/System/Library/CoreServices/Finder.app", true},
        {"/System/Library/CoreServices/Dock.app", false},
        {"/System/Applications/Utilities/Terminal.app", true},
        {"/Applications/Utilities/Console.app", true},
        {"/Users/me/Library/Developer/CoreSimulator/Devices/X/App.app", false},
        {"/usr/libexec/Thing.app", false},
        {"/private/var/folders/Tool.app", false},
        {"/Library/Apple/Updater.app", false},
        {"/home/me/Fake.app", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TopAppsGrouping::countsAsApp(c.path, running), c.expected);
    }
}

TEST(TopAppsGroupingTest, NamesAreShortenedAndMatchedAsWholeWords) {
    EXPECT_EQ(TopAppsGrouping::cleanName("com.example.Editor"), "Editor");
    EXPECT_EQ(TopAppsGrouping::cleanName("app.quennorbask.kesta"), "kesta");
    EXPECT_EQ(TopAppsGrouping::cleanName("com.example"), "com.example");
    EXPECT_EQ(TopAppsGrouping::cleanName("de.example.Editor"), "de.example.Editor");
    EXPECT_EQ(TopAppsGrouping::cleanName("com.example.My Editor"), "com.example.My Editor");

    const std::vector<std::string> apps = {"Code", "Code Helper", "Xcode", "", "Beta", "Alfa"};
    EXPECT_EQ(TopAppsGrouping::bestAppName("Code Helper (Renderer)", apps), "Code Helper");
    EXPECT_EQ(TopAppsGrouping::bestAppName("Xcodes", apps), std::nullopt);
    EXPECT_EQ(TopAppsGrouping::bestAppName("Xcode", apps), "Xcode");
    // Equal lengths: the name that sorts first, whatever the order given.
    EXPECT_EQ(TopAppsGrouping::bestAppName("Beta Alfa", apps), "Alfa");
    EXPECT_EQ(TopAppsGrouping::bestAppName("Beta Alfa", {"Beta", "Alfa"}),
              TopAppsGrouping::bestAppName("Beta Alfa", {"Alfa", "Beta"}));
}

TEST(TopAppsRankingTest, OrderFractionsAndTexts) {
    auto row = [](std::string name, double cpu, std::uint64_t memory) {
        return TopAppsUsage{"app:" + name, name, std::nullopt, cpu, memory, 1};
    };
    std::vector<TopAppsUsage> rows = {row("Tool 10", 0.1, 500), row("Tool 2", 0.1, 500),
                                      row("Big", 0.05, 900), row("Busy", 0.3, 100),
                                      row("Broken", std::nan(""), 700)};
    auto names = [](const std::vector<TopAppsUsage>& rs) {
        std::vector<std::string> out;
        for (const auto& r : rs) out.push_back(r.name);
        return out;
    };
    EXPECT_EQ(names(TopAppsRanking::top(rows, TopAppsSort::cpu, 10)),
              (std::vector<std::string>{"Busy", "Tool 2", "Tool 10", "Big", "Broken"}));
    EXPECT_EQ(names(TopAppsRanking::top(rows, TopAppsSort::memory, 3)),
              (std::vector<std::string>{"Big", "Broken", "Tool 2"}));
    EXPECT_TRUE(TopAppsRanking::top(rows, TopAppsSort::cpu, -1).empty());
    // Many not-a-number rows still sort (a strict weak order).
    std::vector<TopAppsUsage> many;
    for (int i = 0; i < 100; ++i) many.push_back(row("n" + std::to_string(i), i % 3 ? std::nan("") : 0.01 * i, 1));
    EXPECT_EQ(TopAppsRanking::top(many, TopAppsSort::cpu, 100).size(), 100u);

    EXPECT_EQ(TopAppsRanking::fractions({0, 0}, 0), (std::vector<double>{0, 0}));
    EXPECT_EQ(TopAppsRanking::fractions({2, 4}, 8), (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(TopAppsRanking::fractions({2, 4}, 1), (std::vector<double>{0.5, 1}));
    EXPECT_EQ(TopAppsRanking::fractions({-1, std::nan("")}, 1), (std::vector<double>{0, 0}));
    EXPECT_TRUE(TopAppsRanking::fractions({}, 1).empty());

    EXPECT_EQ(TopAppsText::cpu(0.0004, "en_US"), "0%");
    EXPECT_EQ(TopAppsText::cpu(-1, "en_US"), "0%");
    EXPECT_EQ(TopAppsText::cpu(0.05, "en_US"), "5.0%");
    EXPECT_EQ(TopAppsText::cpu(0.0994, "en_US"), "9.9%");
    EXPECT_EQ(TopAppsText::cpu(0.0995, "en_US"), "10%");
    EXPECT_EQ(TopAppsText::cpu(0.5, "en_US"), "50%");
    EXPECT_EQ(TopAppsText::cpu(0.05, "de_DE"), "5,0\u00a0%");
    EXPECT_EQ(TopAppsText::memory(0, "en_US"), "Zero KB");
    EXPECT_EQ(TopAppsText::memory(1536ull << 20, "en_US"), "1.5 GB");
    EXPECT_EQ(TopAppsText::memory(300ull << 20, "en_US"), "300 MB");
    EXPECT_EQ(TopAppsText::memory(std::numeric_limits<std::uint64_t>::max(), "en_US"), "8,192 PB");
}

// A /proc of the test's own: processes with their parent, ticks, start and executable.
class FakeProc {
  public:
    void process(int pid, int parent, std::string exe, std::uint64_t ticks = 0,
                 std::uint64_t started = 1, int uid = 501, std::uint64_t pssKB = 100) {
        auto dir = std::to_string(pid);
        tree.write(dir + "/status", "Name:\tx\nUmask:\t0022\nUid:\t" + std::to_string(uid) + "\t" +
                                         std::to_string(uid) + "\t0\t0\n");
        std::string stat = dir + " (some (odd) name) S " + std::to_string(parent) +
                           " 0 0 0 -1 0 0 0 0 0 " + std::to_string(ticks) + " 0 0 0 20 0 1 0 " +
                           std::to_string(started) + " 1000 10\n";
        tree.write(dir + "/stat", stat);
        tree.write(dir + "/smaps_rollup", "00400000-ff [rollup]\nRss: 900 kB\nPss: " +
                                              std::to_string(pssKB) + " kB\n");
        tree.link(dir + "/exe", exe);
    }
    TopAppsRoots roots() {
        return {.proc = tree.root(),
                .uid = 501,
                .clock = [this] { return now; },
                .cores = 2,
                .applications = applications};
    }
    FixtureTree tree;
    std::uint64_t now = 1'000'000'000'000;
    std::shared_ptr<const DesktopEntryCatalog> applications =
        std::make_shared<const DesktopEntryCatalog>();
};

// Processes mapped through the desktop entries of native, Flatpak and Snap
// applications (entries as their packages install them).
TEST(TopAppsProbeTest, DesktopEntriesNameTheApplications) {
    FakeProc proc;
    const std::filesystem::path data = KESTA_DESKTOP_ENTRIES;
    proc.applications = std::make_shared<const DesktopEntryCatalog>(
        DesktopEntryCatalog::load({data / "native", data / "flatpak", data / "snap"}));
    auto facts = [&](int pid, const std::string& comm, const std::string& cgroup) {
        proc.tree.write(std::to_string(pid) + "/comm", comm + "\n");
        proc.tree.write(std::to_string(pid) + "/cgroup", cgroup + "\n");
    };
    const std::string user = "0::/user.slice/user-501.slice/user@501.service/";
    proc.process(1, 0, "/usr/lib/systemd/systemd");
    proc.process(900, 1, "/usr/lib/systemd/systemd");  // the user's service manager
    facts(900, "systemd", user + "init.scope");
    proc.process(910, 900, "/usr/bin/pipewire");
    facts(910, "pipewire", user + "session.slice/pipewire.service");
    proc.process(1000, 900, "/usr/bin/konsole");
    facts(1000, "konsole", user + "app.slice/app-org.kde.konsole-1d3c.scope");
    proc.process(1001, 1000, "/usr/bin/bash");  // the terminal's shell
    facts(1001, "bash", user + "app.slice/app-org.kde.konsole-1d3c.scope");
    proc.process(1002, 1001, "/usr/bin/vim.basic");  // vim's entry, by the name it was run as
    facts(1002, "vim", user + "app.slice/app-org.kde.konsole-1d3c.scope");
    proc.process(1003, 1001, "/usr/bin/python3.11");  // a script: the terminal's
    facts(1003, "python3", user + "app.slice/app-org.kde.konsole-1d3c.scope");
    proc.process(2000, 900, "/usr/share/code/code");
    facts(2000, "code", user + "app.slice/app-code-8a1f.scope");
    proc.process(2001, 2000, "/usr/share/code/chrome_crashpad_handler");
    facts(2001, "chrome_crashpa", user + "app.slice/app-code-8a1f.scope");
    proc.process(3000, 900, "/app/bin/gnome-calculator");
    facts(3000, "gnome-calculato",
          user + "app.slice/app-flatpak-org.gnome.Calculator-2291.scope");
    proc.process(3001, 900, "/usr/libexec/flatpak-bwrap");  // not the application's own
    facts(3001, "bwrap", user + "app.slice/app-flatpak-org.gnome.Calculator-2291.scope");
    proc.process(4000, 900, "/snap/firefox/3836/usr/lib/firefox/firefox");
    facts(4000, "firefox",
          user + "app.slice/snap.firefox.firefox-6e7a7b3c-4d5e-4f60-9a1b-2c3d4e5f6a7b.scope");
    proc.process(4001, 4000, "/snap/firefox/3836/usr/lib/firefox/firefox");
    facts(4001, "Isolated Web Co",
          user + "app.slice/snap.firefox.firefox-6e7a7b3c-4d5e-4f60-9a1b-2c3d4e5f6a7b.scope");

    TopAppsProbe probe(proc.roots());
    auto sample = probe.sampleTopApps({}, {});
    struct Row {
        std::string key, name;
        std::optional<std::string> icon;
        int processes;
    };
    std::vector<Row> rows;
    for (const auto& u : sample.usages) rows.push_back({u.key, u.name, u.icon, u.processes});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    const std::string native = (data / "native").string() + "/";
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>, int>> want = {
        {"app:" + (data / "flatpak/org.gnome.Calculator.desktop").string(), "Calculator",
         "org.gnome.Calculator", 2},
        {"app:" + native + "code.desktop", "Visual Studio Code", "vscode", 2},
        {"app:" + native + "org.kde.konsole.desktop", "Konsole", "utilities-terminal", 3},
        {"app:" + native + "vim.desktop", "Vim", "gvim", 1},
        {"app:" + (data / "snap/firefox_firefox.desktop").string(), "Firefox Web Browser",
         "/snap/firefox/3836/default256.png", 2},
        {"system:System", "System", std::nullopt, 3},
    };
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(rows[i].key, std::get<0>(want[i]));
        EXPECT_EQ(rows[i].name, std::get<1>(want[i]));
        EXPECT_EQ(rows[i].icon, std::get<2>(want[i]));
        EXPECT_EQ(rows[i].processes, std::get<3>(want[i]));
    }
}

const TopAppsUsage* find(const TopAppsSample& s, const std::string& key) {
    for (const auto& u : s.usages)
        if (u.key == key) return &u;
    return nullptr;
}

TEST(TopAppsProbeTest, ProcessesAreAttributedAndMeasured) {
    FakeProc proc;
    const std::string app = "/Applications/Editor.app";
    proc.process(1, 0, "/sbin/init");
    proc.process(100, 1, app + "/Contents/MacOS/Editor", 100);
    proc.process(101, 100, "/usr/bin/python3", 50);           // a child of the app
    proc.process(102, 101, "/usr/bin/grep", 0);               // a grandchild
    proc.process(200, 1, "/usr/sbin/daemon", 10);             // reaches pid 1: System
    proc.process(300, 1, "/usr/bin/other-user", 10, 1, 0);    // another user's
    proc.process(400, 1, "/opt/Renderer", 0);                 // named like a running app
    TopAppsProbe probe(proc.roots());
    const std::set<std::string> apps = {app};
    const std::vector<TopAppsRunningApp> running = {{100, "Editor"}, {400, "Editor Renderer"}};

    auto first = probe.sampleTopApps(apps, running);
    EXPECT_FALSE(first.hasCPU);
    EXPECT_EQ(first.processCount, 6);
    auto* editor = find(first, "app:" + app);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->processes, 4);
    EXPECT_EQ(editor->memory, 4u * 100 * 1024);
    EXPECT_EQ(editor->name, "Editor");
    EXPECT_EQ(editor->bundlePath, app);
    EXPECT_EQ(editor->cpu, 0);
    auto* system = find(first, "system:System");
    ASSERT_TRUE(system);
    EXPECT_EQ(system->processes, 2);  // init and the daemon
    EXPECT_EQ(system->bundlePath, std::nullopt);

    // 2 s later the app used 100 ticks (1 s at 100 Hz) of 2 processors: a quarter.
    long hz = ::sysconf(_SC_CLK_TCK);
    proc.process(100, 1, app + "/Contents/MacOS/Editor", 100 + std::uint64_t(hz));
    proc.now += 2'000'000'000;
    auto second = probe.sampleTopApps(apps, running);
    EXPECT_TRUE(second.hasCPU);
    EXPECT_DOUBLE_EQ(find(second, "app:" + app)->cpu, 0.25);

    // 50 ms later, and more than a minute later: no processor figures.
    proc.now += 50'000'000;
    EXPECT_FALSE(probe.sampleTopApps(apps, running).hasCPU);
    proc.now += 61'000'000'000;
    EXPECT_FALSE(probe.sampleTopApps(apps, running).hasCPU);
    proc.now += 1'000'000'000;
    EXPECT_TRUE(probe.sampleTopApps(apps, running).hasCPU);
    probe.reset();
    proc.now += 1'000'000'000;
    EXPECT_FALSE(probe.sampleTopApps(apps, running).hasCPU);
}

// Pss in kB whose bytes do not fit in 64 bits is no figure, and a sum that would pass the
// largest number stops there: neither wraps to a small one.
TEST(TopAppsProbeTest, MemoryTooLargeToCountIsNotWrapped) {
    const std::string app = "/Applications/Editor.app/Contents/MacOS/Editor";
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::uint64_t first, second;  // kB
        std::uint64_t memory;
    };
    const Case cases[] = {
        {"one too large", 18014398509481985ull, 100, 100 * 1024},
        {"the largest that fits", 18014398509481983ull, 0, 18014398509481983ull * 1024},
        {"together past the largest", 9007199254740992ull, 9007199254740993ull, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProc proc;
        proc.process(1, 0, "/sbin/init");
        proc.process(100, 1, app, 0, 1, 501, c.first);
        proc.process(101, 100, "/usr/bin/python3", 0, 1, 501, c.second);
        TopAppsProbe probe(proc.roots());
        auto sample = probe.sampleTopApps({"/Applications/Editor.app"}, {});
        auto* editor = find(sample, "app:/Applications/Editor.app");
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->memory, c.memory);
    }
}

TEST(TopAppsProbeTest, AReusedProcessIDIsAttributedAgain) {
    FakeProc proc;
    proc.process(1, 0, "/sbin/init");
    proc.process(500, 1, "/Applications/First.app/Contents/MacOS/first", 10, 7);
    TopAppsProbe probe(proc.roots());
    auto first = probe.sampleTopApps({}, {});
    EXPECT_TRUE(find(first, "app:/Applications/First.app"));
    proc.process(500, 1, "/Applications/Second.app/Contents/MacOS/second", 0, 9);
    proc.now += 1'000'000'000;
    auto second = probe.sampleTopApps({}, {});
    EXPECT_FALSE(find(second, "app:/Applications/First.app"));
    auto* now = find(second, "app:/Applications/Second.app");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->cpu, 0);  // no earlier figure of this process
}

TEST(TopAppsProbeTest, DeepChainsWithoutAnApplicationCountAsSystem) {
    FakeProc proc;
    proc.process(1, 0, "/sbin/init");
    proc.process(10, 1, "/Applications/Deep.app/Contents/MacOS/deep");
    for (int i = 11; i <= 24; ++i) proc.process(i, i - 1, "/usr/bin/sh");
    TopAppsProbe probe(proc.roots());
    auto sample = probe.sampleTopApps({}, {});
    // 11…22 reach the app within 12 steps; 23 and 24 do not.
    EXPECT_EQ(find(sample, "app:/Applications/Deep.app")->processes, 13);
    EXPECT_EQ(find(sample, "system:System")->processes, 3);
}

TEST(TopAppsProbeTest, ALiveApplicationAndItsChildMakeOneRow) {
    platform::testing_support::TemporaryFolder folder;
    auto app = folder.path() / "Fake.app";
    auto exe = app / "Contents" / "MacOS" / "fake";
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::copy_file("/bin/sh", exe);
    auto pipe = platform::makePipe();
    ASSERT_TRUE(pipe);
    platform::SpawnOptions options;
    options.executable = exe.string();
    options.arguments = {exe.string(), "-c", "sleep 30 & echo started; wait"};
    options.standardOutput = platform::StandardStream::descriptor(pipe->writeEnd.get());
    options.standardInput = platform::StandardStream::null();
    options.newSession = platform::NewSession::yes;
    auto child = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(child);
    pipe->writeEnd.reset();
    ASSERT_EQ(platform::testing_support::readLine(pipe->readEnd.get()), "started");

    TopAppsProbe probe;
    auto sample = probe.sampleTopApps({app.string()}, {{child->pid(), "fake"}});
    ::kill(-child->pid(), SIGKILL);
    child->waitFor(10);
    int rows = 0;
    for (const auto& u : sample.usages)
        if (u.key == "app:" + app.string()) {
            ++rows;
            EXPECT_EQ(u.processes, 2);
            EXPECT_EQ(u.name, "Fake");
            EXPECT_GT(u.memory, 0u);
        }
    EXPECT_EQ(rows, 1);
    EXPECT_GE(sample.processCount, 3);
}

}  // namespace
}  // namespace orrinvel
