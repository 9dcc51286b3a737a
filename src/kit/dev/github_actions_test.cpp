#include "kit/dev/github_actions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kit/dev/fake_gh.h"
#include "platform/clock.h"
#include "platform/internet_date.h"
#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using Reader = GitHubActionsReader;
using Status = GitHubWorkflowRun::Status;

std::string iso(double wall) {
    return platform::formatInternetDateTime(wall);
}

std::string runJSON(std::int64_t id, const std::string& status, const std::string& conclusion,
                    double updated, const std::string& repo = "octo/tools") {
    return "{\"id\":" + std::to_string(id) + ",\"name\":\"CI\",\"status\":\"" + status +
           "\",\"conclusion\":" + (conclusion.empty() ? "null" : "\"" + conclusion + "\"") +
           ",\"html_url\":\"https://github.com/" + repo + "/actions/runs/" + std::to_string(id) +
           "\",\"run_started_at\":\"" + iso(updated - 60) + "\",\"updated_at\":\"" + iso(updated) +
           "\",\"repository\":{\"full_name\":\"" + repo + "\"}}";
}

std::string runsAnswer(const std::vector<std::string>& runs) {
    std::string list;
    for (const auto& r : runs) list += (list.empty() ? "" : ",") + r;
    return "{\"total_count\":" + std::to_string(runs.size()) + ",\"workflow_runs\":[" + list + "]}";
}

TEST(GitHubActionsReaderTest, RepositoryNames) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"octo/tools", true},
        {"my-org/tool_kit.v2", true},
        {"octo/tools/extra", false},
        {"octo/", false},
        {"/tools", false},
        {"./tools", false},
        {"octo/..", false},
        {std::string(101, 'o') + "/tools", false},
        {std::string(100, 'o') + "/tools", true},
        {"octo/tóols", false},
        {"octo/tools?per_page=1", false},
        {"octo", false},
        {"octo/to ols", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Reader::isRepositoryName(c.name), c.ok) << c.name;
    EXPECT_EQ(Reader::runsPath("octo/tools"), "repos/octo/tools/actions/runs?per_page=10");
}

TEST(GitHubActionsReaderTest, RecentRepositoriesAreTheFirstPushedWithinThirtyDays) {
    const double now = 800'000'000;
    auto repo = [](const std::string& name, const std::string& pushed,
                   const std::string& extra = "") {
        return "{\"full_name\":\"" + name + "\",\"pushed_at\":\"" + pushed + "\"" + extra + "}";
    };
    std::string list = "[" + repo("o/exactly", iso(now - Reader::recentWindow)) + "," +
                       repo("o/old", iso(now - Reader::recentWindow - 1)) + "," +
                       repo("o/archived", iso(now - 3600), ",\"archived\":true") + "," +
                       repo("o/nullarchived", iso(now - 3600), ",\"archived\":null") + "," +
                       repo("o/future", iso(now + 3600)) + "," + repo("bad name", iso(now)) + "," +
                       repo("o/nodate", "yesterday") + "," +
                       repo("o/disabled", iso(now), ",\"disabled\":true") + "," +
                       repo("o/a", iso(now)) + "," + repo("o/b", iso(now)) + "," +
                       repo("o/c", iso(now)) + "," + repo("o/d", iso(now)) + "]";
    EXPECT_EQ(
        Reader::recentRepositories(list, now, 6),
        (std::vector<std::string>{"o/exactly", "o/nullarchived", "o/future", "o/a", "o/b", "o/c"}));
    EXPECT_EQ(Reader::recentRepositories("{}", now, 6), std::nullopt);
    EXPECT_EQ(Reader::recentRepositories("[{\"archived\":\"yes\"}]", now, 6), std::nullopt);
    EXPECT_EQ(Reader::recentRepositories("[null]", now, 6), std::nullopt);
}

TEST(GitHubActionsReaderTest, RunStatusFromStatusAndConclusion) {
    const struct {
        std::optional<std::string> status, conclusion;
        Status expected;
    } cases[] = {
        {"completed", "success", Status::passed},
        {"completed", std::nullopt, Status::skipped},
        {"in_progress", "failure", Status::running},
        {std::nullopt, std::nullopt, Status::queued},
        {"completed", "startup_failure", Status::failed},
        {"completed", "stale", Status::skipped},
        {"requested", std::nullopt, Status::queued},
        {"waiting", "success", Status::waiting},
        {"completed", "cancelled", Status::cancelled},
        {"completed", "action_required", Status::actionRequired},
        {"completed", "mystery", Status::skipped},
        {"Completed", "Success", Status::queued},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.value_or("-") + "/" + c.conclusion.value_or("-"));
        EXPECT_EQ(Reader::status(c.status, c.conclusion), c.expected);
    }
    EXPECT_EQ(Status(Status::actionRequired).label(), "Needs approval");
    EXPECT_EQ(Status::fromRaw("actionRequired"), std::optional<Status>(Status::actionRequired));
    EXPECT_EQ(Status::fromRaw("Running"), std::nullopt);
}

TEST(GitHubActionsReaderTest, RunsAnswersAndTheirFallbacks) {
    EXPECT_EQ(Reader::runs("{}"), std::nullopt);
    EXPECT_EQ(Reader::runs("{\"workflow_runs\":[]}"), std::vector<GitHubWorkflowRun>{});
    EXPECT_EQ(Reader::runs("{\"workflow_runs\":[{\"id\":\"7\"}]}"), std::nullopt);
    EXPECT_EQ(Reader::runs("{\"workflow_runs\":[{\"id\":7.5}]}"), std::nullopt);
    EXPECT_EQ(Reader::runs("not json"), std::nullopt);
    auto runs = Reader::runs(
        "{\"workflow_runs\":["
        "{\"id\":1,\"html_url\":\"https://github.com/octo/tools/actions/runs/"
        "1\",\"created_at\":\"2024-05-01T09:30:00Z\"},"
        "{\"id\":2,\"html_url\":\"http://github.com/octo/tools/actions/runs/2\"},"
        "{\"id\":3},"
        "{\"id\":4,\"html_url\":\"https://github.com/solo\"},"
        "{\"id\":5,\"html_url\":\"https://github.com/a/b/actions/runs/"
        "5\",\"actor\":{\"login\":\"ada\"},"
        "\"updated_at\":\"nonsense\",\"display_title\":\"Fix\",\"head_branch\":\"main\",\"name\":"
        "\"Build\"}"
        "]}");
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->size(), 2u);
    const auto& first = (*runs)[0];
    EXPECT_EQ(first.repository, "octo/tools");
    EXPECT_EQ(first.workflow, "Workflow");
    EXPECT_EQ(first.started, *platform::parseInternetDateTime("2024-05-01T09:30:00Z"));
    EXPECT_EQ(first.updated, first.started);
    EXPECT_EQ(first.status, Status::queued);
    const auto& second = (*runs)[1];
    EXPECT_EQ(second.repository, "a/b");
    EXPECT_EQ(second.started, distantPast);
    EXPECT_EQ(second.actor, "ada");
    EXPECT_EQ(second.title, "Fix");
    EXPECT_EQ(second.workflow, "Build");
    EXPECT_EQ(second.repositoryShortName(), "b");
}

TEST(GitHubActionsReaderTest, ArrangePutsActiveRunsFirstThenTheLatestFinished) {
    std::vector<GitHubWorkflowRun> runs;
    for (int i = 0; i < 13; ++i) {
        GitHubWorkflowRun r;
        r.id = i;
        r.status = Status::passed;
        r.updated = 1000 + i;
        runs.push_back(r);
    }
    for (int i = 0; i < 2; ++i) {
        GitHubWorkflowRun r;
        r.id = 100 + i;
        r.status = Status::running;
        r.started = 10 + i;  // older than every finished run
        r.updated = 10 + i;
        runs.push_back(r);
    }
    runs.push_back(runs[12]);  // the same run from a second answer
    runs.back().title = "duplicate";
    auto arranged = Reader::arrange(runs, Reader::runLimit);
    std::vector<std::int64_t> ids;
    for (const auto& r : arranged) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{101, 100, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
    EXPECT_EQ(arranged[2].title, "");

    GitHubActionsReading offline{GitHubAccountState::offline, {arranged[0]}, {}, false};
    EXPECT_EQ(Reader::pollInterval(offline), 60);
    GitHubWorkflowRun queued;
    queued.status = Status::queued;
    EXPECT_EQ(Reader::pollInterval({GitHubAccountState::ready, {queued}, {}, false}), 30);
    EXPECT_EQ(Reader::pollInterval({GitHubAccountState::ready, {}, {}, false}), 180);
}

TEST(GitHubActionsReaderTest, ReadsEachRepositoryAndKeepsGoingPastFailures) {
    testing::FakeGh gh;
    const double now = platform::wallTime();
    gh.answer("runs-octo_a", runsAnswer({runJSON(1, "completed", "success", now, "octo/a")}));
    gh.answer("runs-octo_b", "", 1, "HTTP 404: Not Found");
    gh.answer("runs-octo_c", "{}");
    auto reading =
        Reader::read({"octo/a", "not a name", "octo/b", "octo/c"}, std::nullopt, gh.cli());
    EXPECT_EQ(reading.state, GitHubAccountState::ready);
    EXPECT_TRUE(reading.partial);
    EXPECT_EQ(reading.repositories, (std::vector<std::string>{"octo/a", "octo/b", "octo/c"}));
    ASSERT_EQ(reading.runs.size(), 1u);
    EXPECT_EQ(reading.runs[0].id, 1);
    auto calls = gh.calls();
    ASSERT_EQ(calls.size(), 3u);  // no discovery
    for (const auto& argv : calls) {
        ASSERT_EQ(argv.size(), 4u);
        EXPECT_EQ(argv[1], "-H");
        EXPECT_EQ(argv[2], "Accept: application/vnd.github+json");
        EXPECT_TRUE(argv[3].starts_with("repos/octo/") &&
                    argv[3].ends_with("/actions/runs?per_page=10"))
            << argv[3];
    }

    // One repository whose tool would not start counts neither way.
    auto cli = gh.cli();
    cli.runner = [](const std::string& path, const std::vector<std::string>& arguments,
                    const DevTool::Environment& environment,
                    double limit) -> std::optional<DevTool::Run> {
        if (arguments.back().starts_with("repos/octo/c/")) return std::nullopt;
        return DevTool::run(path, arguments, environment, std::nullopt, limit);
    };
    auto skipping = Reader::read({"octo/a", "octo/b", "octo/c"}, std::nullopt, cli);
    EXPECT_EQ(skipping.state, GitHubAccountState::ready);
    EXPECT_TRUE(skipping.partial);
    EXPECT_EQ(skipping.runs.size(), 1u);
    auto onlyUnstartable = Reader::read({"octo/c"}, std::nullopt, cli);
    EXPECT_EQ(onlyUnstartable.state, GitHubAccountState::failure("GitHub CLI couldn’t start"));

    // Every repository failing: the first failure decides, the list stays.
    auto failing = Reader::read({"octo/c", "octo/b"}, std::nullopt, gh.cli());
    EXPECT_EQ(failing.state, GitHubAccountState::failure("GitHub CLI stopped without saying why"));
    EXPECT_EQ(failing.repositories, (std::vector<std::string>{"octo/c", "octo/b"}));
    EXPECT_FALSE(failing.partial);

    // An empty remembered list: nothing run at all.
    gh.forgetCalls();
    EXPECT_EQ(Reader::read({}, std::vector<std::string>{}, gh.cli()),
              (GitHubActionsReading{GitHubAccountState::ready, {}, {}, false}));
    EXPECT_EQ(gh.callCount(), 0u);
}

TEST(GitHubActionsReaderTest, TimeOutsUnstartableToolsAndDiscovery) {
    testing::FakeGh gh;
    gh.delay("runs-octo_a", 30);
    gh.delay("runs-octo_b", 30);
    auto timedOut = Reader::read({"octo/a", "octo/b"}, std::nullopt, gh.cli(0.3));
    EXPECT_EQ(timedOut.state, GitHubAccountState::offline);
    EXPECT_EQ(timedOut.repositories, (std::vector<std::string>{"octo/a", "octo/b"}));
    EXPECT_TRUE(timedOut.runs.empty());

    // A tool that is executable but cannot be started for any repository.
    platform::testing_support::TemporaryFolder folder;
    auto broken = folder.path() / "gh";
    std::ofstream(broken) << "#!/nonexistent/interpreter\n";
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    auto unstartable = Reader::read({"octo/a"}, std::nullopt, GitHubCLI{{broken.string()}, 5, {}});
    EXPECT_EQ(unstartable.state, GitHubAccountState::failure("GitHub CLI couldn’t start"));
    EXPECT_EQ(unstartable.repositories, std::vector<std::string>{"octo/a"});

    const double now = platform::wallTime();
    gh.answer("repos", "[{\"full_name\":\"octo/d\",\"pushed_at\":\"" + iso(now - 10) + "\"}]");
    gh.answer("runs-octo_d", runsAnswer({runJSON(9, "in_progress", "", now, "octo/d")}));
    auto discovered = Reader::read({}, std::nullopt, gh.cli());
    EXPECT_EQ(discovered.repositories, std::vector<std::string>{"octo/d"});
    ASSERT_EQ(discovered.runs.size(), 1u);
    EXPECT_EQ(discovered.runs[0].status, Status::running);

    gh.answer("repos", "", 4);
    EXPECT_EQ(Reader::read({}, std::nullopt, gh.cli()).state, GitHubAccountState::signedOut);
    gh.answer("repos", "{\"message\":\"odd\"}", 0, "");
    EXPECT_EQ(Reader::read({}, std::nullopt, gh.cli()).state,
              GitHubAccountState::failure("GitHub CLI stopped without saying why"));
}

class GitHubActionsMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        activity = OrrinvelActivity::make();
        auto cli = gh.cli(5);
        monitor = GitHubActionsMonitor::make(
            {.read = [cli](const auto& picked,
                           const auto& found) { return Reader::read(picked, found, cli); },
             .activity = activity});
    }
    void settle() {
        testing::settle([this] { return *monitor->refreshing; });
    }
    void advance(double seconds) {
        testing::advance(seconds, [this] { return *monitor->refreshing; });
    }
    std::size_t discoveries() const {
        std::size_t n = 0;
        for (const auto& argv : gh.calls())
            n += argv.size() == 4 && argv[3].starts_with("user/repos?");
        return n;
    }
    void recentRepository(const std::string& name) {
        gh.answer("repos", "[{\"full_name\":\"" + name + "\",\"pushed_at\":\"" +
                               iso(platform::wallTime()) + "\"}]");
    }

    testing::FakeGh gh;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::shared_ptr<OrrinvelActivity> activity;
    std::shared_ptr<GitHubActionsMonitor> monitor;
};

TEST_F(GitHubActionsMonitorTest, TheDiscoveredListIsReusedForTenMinutes) {
    recentRepository("octo/a");
    gh.answer("runs-octo_a", runsAnswer({}));
    monitor->refresh();
    settle();
    EXPECT_EQ(discoveries(), 1u);
    EXPECT_EQ(*monitor->recent, std::vector<std::string>{"octo/a"});
    EXPECT_EQ(*monitor->repositories, std::vector<std::string>{"octo/a"});
    RunLoop::main().advance(599);
    monitor->refresh();
    settle();
    EXPECT_EQ(discoveries(), 1u);
    RunLoop::main().advance(1);
    monitor->refresh();
    settle();
    EXPECT_EQ(discoveries(), 2u);

    gh.answer("runs-octo_a", "", 4);  // signed out: everything cleared, the list forgotten
    monitor->refresh();
    settle();
    EXPECT_EQ(*monitor->state, GitHubAccountState::signedOut);
    EXPECT_TRUE(monitor->recent->empty());
    EXPECT_FALSE(monitor->found().has_value());
    EXPECT_EQ(*monitor->checked, std::nullopt);
}

TEST_F(GitHubActionsMonitorTest, TheIntervalFollowsTheRunsAndRestartsOnlyOnChange) {
    const double now = platform::wallTime();
    monitor->setPicked({"octo/a"});
    gh.answer("runs-octo_a", runsAnswer({runJSON(1, "completed", "success", now, "octo/a")}));
    monitor->demand("view", true);
    settle();
    EXPECT_EQ(monitor->poller().timerInterval(), 180);
    const double firstFire = monitor->poller().timerFireDate();
    monitor->refresh();  // the same answer: the timer is left alone
    settle();
    EXPECT_EQ(monitor->poller().timerFireDate(), firstFire);

    gh.answer("runs-octo_a", runsAnswer({runJSON(2, "in_progress", "", now, "octo/a")}));
    RunLoop::main().advance(10);
    monitor->refresh();
    settle();
    EXPECT_TRUE(monitor->hasActiveRuns());
    EXPECT_EQ(monitor->poller().timerInterval(), 30);
    EXPECT_EQ(monitor->poller().timerFireDate(), platform::mediaTime() + 30);

    gh.answer("runs-octo_a", runsAnswer({runJSON(2, "completed", "failure", now + 5, "octo/a")}));
    advance(30);
    EXPECT_EQ(monitor->runs->front().status, Status::failed);
    EXPECT_EQ(monitor->poller().timerInterval(), 180);
}

TEST_F(GitHubActionsMonitorTest, APickedChangeDuringAReadReadsOnceMore) {
    gh.answer("runs-octo_a", runsAnswer({}));
    gh.answer("runs-octo_b", runsAnswer({}));
    monitor->setPicked({"octo/a"});
    monitor->demand("view", true);   // a read of octo/a starts
    monitor->setPicked({"octo/b"});  // ignored for now: a read is under way
    monitor->setPicked({"octo/b"});  // the same list: nothing
    settle();
    EXPECT_EQ(*monitor->repositories, std::vector<std::string>{"octo/b"});
    EXPECT_EQ(gh.callCount(), 2u);
    EXPECT_EQ(discoveries(), 0u);
}

TEST_F(GitHubActionsMonitorTest, OfflineKeepsTheRunsAndOpeningLooksTwentySecondsLater) {
    const double now = platform::wallTime();
    monitor->setPicked({"octo/a"});
    gh.answer("runs-octo_a", runsAnswer({runJSON(1, "completed", "success", now, "octo/a")}));
    monitor->demand("view", true);
    settle();
    const auto checked = *monitor->checked;
    gh.answer("runs-octo_a", "", 1, "error connecting to api.github.com");
    advance(180);
    EXPECT_EQ(*monitor->state, GitHubAccountState::offline);
    EXPECT_EQ(monitor->runs->size(), 1u);
    EXPECT_EQ(*monitor->checked, checked);
    EXPECT_EQ(monitor->poller().timerInterval(), 60);

    gh.forgetCalls();
    const auto run = monitor->runs->front();
    monitor->open(run);
    advance(10);
    monitor->open(run);
    advance(19);
    EXPECT_EQ(gh.callCount(), 0u);
    advance(1);
    EXPECT_EQ(gh.callCount(), 1u);
    EXPECT_EQ(desktop->openedURLs(), (std::vector<std::string>{run.url.text, run.url.text}));
}

TEST_F(GitHubActionsMonitorTest, DemoShowsItsDataAndLeavingItReadsAtOnce) {
    monitor->setPicked({"octo/a"});
    gh.answer("runs-octo_a", runsAnswer({}));
    monitor->demand("view", true);
    GitHubWorkflowRun demoRun;
    demoRun.id = 77;
    monitor->setDemo(GitHubActionsReading{GitHubAccountState::ready, {demoRun}, {"demo/x"}, false},
                     {"demo/x"});
    settle();  // the read under way is dropped
    EXPECT_EQ(monitor->runs->size(), 1u);
    EXPECT_EQ(*monitor->recent, std::vector<std::string>{"demo/x"});
    EXPECT_EQ(*monitor->checked, platform::wallTime());
    monitor->setDemo(std::nullopt, {});
    EXPECT_EQ(*monitor->state, GitHubAccountState::unknown);
    EXPECT_TRUE(monitor->runs->empty());
    EXPECT_TRUE(*monitor->refreshing);
    settle();
    EXPECT_EQ(*monitor->state, GitHubAccountState::ready);
    EXPECT_EQ(gh.callCount(), 2u);
}

}  // namespace
}  // namespace orrinvel
