#include "kit/dev/github_pulls.h"

#include <gtest/gtest.h>

#include "kit/dev/fake_gh.h"
#include "platform/clock.h"
#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;

std::string node(int number, const std::string& url, const std::string& extra = "") {
    return "{\"number\":" + std::to_string(number) + ",\"title\":\"T" + std::to_string(number) +
           "\",\"url\":\"" + url + "\",\"repository\":{\"nameWithOwner\":\"octo/tools\"}" + extra +
           "}";
}

std::string answer(const std::string& reviewSearch, const std::string& mineSearch,
                   const std::string& more = "") {
    return "{\"data\":{\"viewer\":{\"login\":\"octocat\"},\"review\":" + reviewSearch +
           ",\"mine\":" + mineSearch + "}" + more + "}";
}

std::string search(const std::string& issueCount, const std::vector<std::string>& nodes) {
    std::string list;
    for (const auto& n : nodes) list += (list.empty() ? "" : ",") + n;
    return "{" + (issueCount.empty() ? "" : "\"issueCount\":" + issueCount + ",") + "\"nodes\":[" +
           list + "]}";
}

std::vector<std::string> nodes(int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(node(i, "https://github.com/octo/tools/pull/" + std::to_string(i)));
    return out;
}

TEST(GitHubPullsReaderTest, TotalsNeverFallBelowTheList) {
    struct Case {
        std::string issueCount;
        int usable;
        std::int64_t total;
    };
    const Case cases[] = {{"57", 20, 57}, {"", 20, 20}, {"3", 5, 5}, {"null", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issueCount);
        auto reading = GitHubPullsReader::parse(
            answer(search(c.issueCount, nodes(c.usable)), search("0", {})));
        ASSERT_TRUE(reading.has_value());
        EXPECT_EQ(reading->reviewTotal, c.total);
        EXPECT_EQ(reading->reviews.size(), std::size_t(c.usable));
        EXPECT_EQ(reading->mineTotal, 0);
        EXPECT_EQ(reading->login, "octocat");
        EXPECT_EQ(reading->state, GitHubAccountState::ready);
    }
}

TEST(GitHubPullsReaderTest, EntriesAreKeptDroppedAndOrderedByUpdate) {
    auto checks = [](const std::string& state) {
        return ",\"commits\":{\"nodes\":[null,{\"commit\":{\"statusCheckRollup\":{\"state\":\"" +
               state + "\"}}}]}";
    };
    const std::string mine =
        search("6", {
                        node(1, "https://github.com/octo/tools/pull/1",
                             ",\"updatedAt\":\"2024-05-01T09:00:00Z\"" + checks("EXPECTED")),
                        node(2, "http://github.com/octo/tools/pull/2",
                             ",\"updatedAt\":\"2024-05-02T09:00:00Z\""),
                        node(3, "https://github.com/octo/tools/pull/3",
                             checks("success") + ",\"reviewDecision\":\"APPROVED\""),
                        node(4, "https://github.com/octo/tools/pull/4",
                             ",\"updatedAt\":\"2024-05-03T09:00:00Z\",\"isDraft\":true,"
                             "\"reviewDecision\":\"REVIEW_REQUIRED\"" +
                                 checks("FAILURE")),
                        node(5, "https://github.com/octo/tools/pull/5",
                             ",\"updatedAt\":\"2024-05-01T09:00:00Z\"" + checks("ERROR") +
                                 ",\"reviewDecision\":\"CHANGES_REQUESTED\""),
                        "{}",
                        "null",
                    });
    auto reading = GitHubPullsReader::parse(
        answer(search("0", {}), mine, ",\"errors\":[{\"message\":\"x\"}]"));
    ASSERT_TRUE(reading.has_value());
    std::vector<std::int64_t> numbers;
    for (const auto& p : reading->mine) numbers.push_back(p.number);
    // Newest first; equal times keep the answer's order; no time sorts last; http is gone.
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{4, 1, 5, 3}));
    using C = GitHubPullRequest::Checks;
    using D = GitHubPullRequest::Decision;
    EXPECT_EQ(reading->mine[0].checks, C::failing);
    EXPECT_TRUE(reading->mine[0].isDraft);
    EXPECT_EQ(reading->mine[0].decision, std::nullopt);
    EXPECT_EQ(reading->mine[1].checks, C::pending);
    EXPECT_EQ(reading->mine[2].decision, std::optional<D>(D::changesRequested));
    EXPECT_EQ(reading->mine[3].checks, C::none);  // "success" is not "SUCCESS"
    EXPECT_EQ(reading->mine[3].decision, std::optional<D>(D::approved));
    EXPECT_EQ(reading->mine[3].updated, distantPast);
    EXPECT_EQ(reading->mineTotal, 6);
    EXPECT_TRUE(reading->partial);
    EXPECT_EQ(reading->mine[0].reference(), "octo/tools#4");
    EXPECT_EQ(reading->mine[0].shortReference(), "tools#4");
}

TEST(GitHubPullsReaderTest, AnswersThatAreNotUsable) {
    const std::string good = search("1", nodes(1));
    const struct {
        const char* name;
        std::string output;
    } cases[] = {
        {"not JSON", "HTTP 502"},
        {"data null with errors", "{\"data\":null,\"errors\":[{\"message\":\"boom\"}]}"},
        {"no mine", "{\"data\":{\"review\":" + good + "}}"},
        {"mine null", answer(good, "null")},
        {"null in errors", answer(good, good, ",\"errors\":[null]")},
        {"number as text",
         answer(search("1", {"{\"number\":\"1\",\"title\":\"a\",\"url\":\"https://x\"}"}), good)},
        {"number with a fraction", answer(search("1", {"{\"number\":1.5}"}), good)},
        {"issueCount as text", answer(search("\"3\"", {}), good)},
        {"a node that is a number", answer(search("1", {"7"}), good)},
        {"an array", "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GitHubPullsReader::parse(c.output), std::nullopt) << c.name;
    // Both searches there with a null viewer: ready without a login.
    auto noViewer = GitHubPullsReader::parse("{\"data\":{\"viewer\":null,\"review\":" + good +
                                             ",\"mine\":" + good + "}}");
    ASSERT_TRUE(noViewer.has_value());
    EXPECT_EQ(noViewer->login, std::nullopt);
    EXPECT_EQ(noViewer->reviews, noViewer->mine);  // the same pull request in both lists
    auto whole = GitHubPullsReader::parse(answer(good, good, ",\"errors\":[]"));
    ASSERT_TRUE(whole.has_value());
    EXPECT_FALSE(whole->partial);
}

TEST(GitHubPullsReaderTest, ReadsThroughTheToolAndClassifiesFromStandardError) {
    testing::FakeGh gh;
    gh.answer("pulls", "{\"data\":null,\"errors\":[{\"message\":\"x\"}]}", 0,
              "gh: HTTP 401: Bad credentials\n");
    auto reading = GitHubPullsReader::read(gh.cli());
    EXPECT_EQ(reading, GitHubPullsReading::empty(GitHubAccountState::signedOut));
    ASSERT_EQ(gh.callCount(), 1u);
    const auto argv = gh.calls()[0];
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[0], "api");
    EXPECT_EQ(argv[1], "graphql");
    EXPECT_EQ(argv[2], "-f");
    EXPECT_EQ(argv[3],
              "query=query {\n"
              "  viewer { login }\n"
              "  review: search(query: \"is:pr is:open archived:false review-requested:@me "
              "sort:updated-desc\", type: "
              "ISSUE, first: 20) {\n"
              "    issueCount\n"
              "    nodes { ... on PullRequest { number title url updatedAt isDraft repository { "
              "nameWithOwner } author { "
              "login } } }\n"
              "  }\n"
              "  mine: search(query: \"is:pr is:open archived:false author:@me "
              "sort:updated-desc\", type: ISSUE, first: "
              "20) {\n"
              "    issueCount\n"
              "    nodes { ... on PullRequest { number title url updatedAt isDraft reviewDecision "
              "repository { "
              "nameWithOwner }\n"
              "      commits(last: 1) { nodes { commit { statusCheckRollup { state } } } } } }\n"
              "  }\n"
              "}");

    gh.answer("pulls", answer(search("1", nodes(1)), search("0", {})), 1, "ignored");
    auto ready = GitHubPullsReader::read(gh.cli());
    EXPECT_EQ(ready.state, GitHubAccountState::ready);
    EXPECT_EQ(ready.reviews.size(), 1u);

    gh.answer("pulls", "", 1, "");
    EXPECT_EQ(GitHubPullsReader::read(gh.cli()).state,
              GitHubAccountState::failure("GitHub CLI stopped without saying why"));

    platform::testing_support::TemporaryFolder empty;
    EXPECT_EQ(GitHubPullsReader::read(GitHubCLI{{(empty.path() / "gh").string()}, 20, {}}).state,
              GitHubAccountState::noCLI);
}

// The monitor on the virtual clock, reading through the fake tool on the global queue.
class GitHubPullsMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        activity = OrrinvelActivity::make();
        auto cli = gh.cli(5);
        monitor = GitHubPullsMonitor::make(
            {.read = [cli] { return GitHubPullsReader::read(cli); }, .activity = activity});
    }
    // Lets a started reading finish and be applied.
    void settle() {
        testing::settle([this] { return *monitor->refreshing; });
    }
    void advance(double seconds) {
        testing::advance(seconds, [this] { return *monitor->refreshing; });
    }
    void answerReady(int reviews) {
        gh.answer("pulls", answer(search("", nodes(reviews)), search("0", {})));
    }

    testing::FakeGh gh;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::shared_ptr<OrrinvelActivity> activity;
    std::shared_ptr<GitHubPullsMonitor> monitor;
};

TEST_F(GitHubPullsMonitorTest, OfflineKeepsTheListsAndPollsFaster) {
    answerReady(2);
    monitor->demand("view", true);
    EXPECT_TRUE(*monitor->refreshing);
    settle();
    EXPECT_FALSE(*monitor->refreshing);
    EXPECT_EQ(*monitor->state, GitHubAccountState::ready);
    EXPECT_EQ(monitor->reviews->size(), 2u);
    const auto checked = *monitor->checked;
    EXPECT_EQ(checked, platform::wallTime());

    gh.answer("pulls", "", 1, "dial tcp: lookup api.github.com: no such host");
    advance(300);
    EXPECT_EQ(*monitor->state, GitHubAccountState::offline);
    EXPECT_EQ(monitor->reviews->size(), 2u);
    EXPECT_EQ(*monitor->checked, checked);
    EXPECT_EQ(monitor->poller().timerInterval(), 60);

    int notices = 0;
    monitor->observeWillChange([&] { ++notices; });
    gh.forgetCalls();
    advance(60);
    EXPECT_EQ(gh.callCount(), 1u);
    EXPECT_EQ(notices, 2);  // only refreshing on and off: a second offline publishes nothing

    gh.answer("pulls", answer(search("", nodes(2)), search("0", {}),
                              ",\"errors\":[{\"message\":\"partly\"}]"));
    advance(60);
    EXPECT_TRUE(*monitor->partial);
    gh.answer("pulls", "", 4, "");
    advance(300);
    EXPECT_EQ(*monitor->state, GitHubAccountState::signedOut);
    EXPECT_TRUE(monitor->reviews->empty());
    EXPECT_EQ(*monitor->reviewTotal, 0);
    EXPECT_EQ(*monitor->checked, std::nullopt);
    EXPECT_FALSE(*monitor->partial);
    EXPECT_EQ(monitor->poller().timerInterval(), 300);
}

TEST_F(GitHubPullsMonitorTest, AReadyReadingEqualToTheListsOnlyMovesChecked) {
    answerReady(1);
    monitor->refresh();
    settle();
    std::vector<std::string> changed;
    monitor->reviews.willSet().subscribe([&](const auto&) { changed.push_back("reviews"); });
    monitor->checked.willSet().subscribe([&](const auto&) { changed.push_back("checked"); });
    monitor->login.willSet().subscribe([&](const auto&) { changed.push_back("login"); });
    RunLoop::main().advance(5);
    monitor->refresh();
    monitor->refresh();  // already reading: nothing more
    settle();
    EXPECT_EQ(changed, std::vector<std::string>{"checked"});
    EXPECT_EQ(gh.callCount(), 2u);
}

TEST_F(GitHubPullsMonitorTest, OpeningTwiceLooksOnceAMinuteAfterTheSecond) {
    answerReady(1);
    monitor->demand("view", true);
    settle();
    gh.forgetCalls();
    auto page = *platform::URL::parse("https://github.com/octo/tools/pull/1");
    monitor->open(page);
    advance(30);
    monitor->open(page);
    advance(59);
    EXPECT_EQ(gh.callCount(), 0u);
    advance(1);
    EXPECT_EQ(gh.callCount(), 1u);
    EXPECT_EQ(desktop->openedURLs(), (std::vector<std::string>{page.text, page.text}));

    monitor->openLink("http://example.com/phish");
    monitor->openLink("not a link");
    monitor->openLink("https://github.com/octo/tools/pull/2");
    advance(60);
    EXPECT_EQ(desktop->openedURLs().size(), 3u);  // only the https link opened
    EXPECT_EQ(desktop->openedURLs().back(), "https://github.com/octo/tools/pull/2");
    EXPECT_EQ(gh.callCount(), 2u);  // one delayed look after the three
}

TEST_F(GitHubPullsMonitorTest, OpeningWithoutDemandLooksNoMore) {
    monitor->open(*platform::URL::parse("https://github.com/octo/tools/pull/1"));
    advance(120);
    EXPECT_EQ(gh.callCount(), 0u);
    EXPECT_EQ(desktop->openedURLs().size(), 1u);
}

TEST_F(GitHubPullsMonitorTest, DemoDropsTheReadingUnderWayAndLeavingItReadsAgain) {
    answerReady(3);
    monitor->demand("view", true);  // a reading starts
    auto demo = GitHubPullsReading::make(GitHubAccountState::ready, "demo", {}, {}, 7, 1, false);
    monitor->setDemo(demo, std::nullopt);
    settle();
    EXPECT_FALSE(*monitor->refreshing);
    EXPECT_EQ(*monitor->login, "demo");
    EXPECT_EQ(*monitor->reviewTotal, 7);
    EXPECT_EQ(*monitor->checked, platform::wallTime());
    advance(600);  // ticks look at nothing in demo
    EXPECT_EQ(gh.callCount(), 1u);

    monitor->setDemo(std::nullopt, std::nullopt);
    EXPECT_EQ(*monitor->state, GitHubAccountState::unknown);
    EXPECT_EQ(*monitor->login, std::nullopt);
    EXPECT_TRUE(*monitor->refreshing);
    settle();
    EXPECT_EQ(monitor->reviews->size(), 3u);
    EXPECT_EQ(gh.callCount(), 2u);
}

TEST_F(GitHubPullsMonitorTest, DemoComingAndGoingUnderAReadingReadsAfresh) {
    answerReady(3);
    monitor->demand("view", true);  // a reading starts
    monitor->setDemo(GitHubPullsReading::make(GitHubAccountState::ready, "demo", {}, {}, 7, 1,
                                              false),
                     std::nullopt);
    monitor->setDemo(std::nullopt, std::nullopt);
    EXPECT_TRUE(*monitor->refreshing) << "the reading from before the demo is still under way";
    settle();
    EXPECT_EQ(gh.callCount(), 2u) << "that reading was dropped and a fresh one taken";
    EXPECT_EQ(*monitor->state, GitHubAccountState::ready);
    EXPECT_EQ(monitor->reviews->size(), 3u);

    monitor->setDemo(GitHubPullsReading::make(GitHubAccountState::ready, "demo", {}, {}, 7, 1,
                                              false),
                     std::nullopt);
    monitor->demand("view", false);
    monitor->refresh();
    monitor->setDemo(std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(gh.callCount(), 2u) << "nothing is demanded: no reading follows";
}

TEST_F(GitHubPullsMonitorTest, TicksIdleWhilePausedAndAWakeLooksWhenDue) {
    answerReady(1);
    monitor->demand("view", true);
    settle();
    desktop->sleep();
    RunLoop::main().runUntilIdle();
    advance(900);
    EXPECT_EQ(gh.callCount(), 1u);
    desktop->wake();
    RunLoop::main().runUntilIdle();
    settle();
    EXPECT_EQ(gh.callCount(), 2u);
    monitor->demand("view", false);
    EXPECT_FALSE(monitor->poller().hasTimer());
}

}  // namespace
}  // namespace orrinvel
