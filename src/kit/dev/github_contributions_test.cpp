#include "kit/dev/github_contributions.h"

#include <gtest/gtest.h>

#include "kit/dev/fake_gh.h"
#include "platform/clock.h"
#include "platform/queues.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using Reader = GitHubContributionsReader;

std::string day(const std::string& date, const std::string& weekday, const std::string& count,
                const std::string& level = "null") {
    return "{\"date\":\"" + date + "\",\"weekday\":" + weekday + ",\"contributionCount\":" + count +
           ",\"contributionLevel\":" + level + "}";
}

std::string calendar(const std::vector<std::vector<std::string>>& weeks,
                     const std::string& total = "10",
                     const std::string& url = "\"https://github.com/octocat\"",
                     const std::string& login = "octocat") {
    std::string list;
    for (const auto& w : weeks) {
        std::string days;
        for (const auto& d : w) days += (days.empty() ? "" : ",") + d;
        list +=
            (list.empty() ? "" : ",") +
            (w.size() == 1 && w[0] == "null" ? "null" : "{\"contributionDays\":[" + days + "]}");
    }
    return "{\"data\":{\"viewer\":{\"login\":\"" + login + "\",\"url\":" + url +
           ",\"contributionsCollection\":{\"contributionCalendar\":{\"totalContributions\":" +
           total + ",\"weeks\":[" + list + "]}}}},\"errors\":[null]}";
}

GitHubContributions withCounts(const std::vector<std::int64_t>& counts) {
    GitHubContributions c;
    c.weeks.emplace_back();
    for (std::size_t i = 0; i < counts.size(); ++i)
        c.weeks.back().push_back({"2024-03-0" + std::to_string(i + 1), int(i % 7), counts[i], 1});
    return c;
}

TEST(GitHubContributionsReaderTest, TheQueryIsFixed) {
    EXPECT_EQ(Reader::query().size(), 236u);
    EXPECT_TRUE(Reader::query().starts_with("query=query {\n  viewer {\n    login\n    url\n"));
    EXPECT_EQ(Reader::contributionsArguments().size(), 4u);
}

TEST(GitHubContributionsReaderTest, DaysAreCheckedOneByOne) {
    auto c = Reader::contributions(calendar({
        {day("2024-03-07", "4", "1"), day("2024-03-05", "2", "-3", "\"FIRST_QUARTILE\""),
         day("2024-03-06", "3", "5"), day("2024-03-08", "7", "1"), day("2024-03-09", "-1", "1"),
         day("2024-03", "5", "1"), day("2024--03-04", "1", "0", "\"fourth_quartile\""), "null"},
        {"null"},
        {day("bad", "0", "1")},
        {day("2024-03-10", "0", "2", "\"FOURTH_QUARTILE\"")},
    }));
    ASSERT_TRUE(c.has_value());
    ASSERT_EQ(c->weeks.size(), 2u);  // the null week and the week left empty are gone
    const std::vector<GitHubContributionDay> first = {
        {"2024--03-04", 1, 0, 0},
        {"2024-03-05", 2, 0, 1},
        {"2024-03-06", 3, 5, 1},
        {"2024-03-07", 4, 1, 1},
    };
    EXPECT_EQ(c->weeks[0], first);
    EXPECT_EQ(c->weeks[1], (std::vector<GitHubContributionDay>{{"2024-03-10", 0, 2, 4}}));
    EXPECT_EQ(c->total, 10);
    EXPECT_EQ(c->login, "octocat");
}

TEST(GitHubContributionsReaderTest, UnreadableAnswersAndTheTotal) {
    EXPECT_EQ(Reader::contributions("{\"data\":{\"viewer\":null}}"), std::nullopt);
    EXPECT_EQ(Reader::contributions("{\"data\":{\"viewer\":{\"login\":\"x\"}}}"), std::nullopt);
    EXPECT_EQ(Reader::contributions(calendar({}, "\"10\"")), std::nullopt);
    EXPECT_EQ(Reader::contributions(calendar({{day("2024-03-01", "1.5", "1")}})), std::nullopt);
    EXPECT_EQ(Reader::contributions(calendar({{day("2024-03-01", "1", "\"1\"")}})), std::nullopt);
    EXPECT_EQ(Reader::contributions("[]"), std::nullopt);
    EXPECT_EQ(Reader::contributions(calendar({}, "null"))->total, 0);
    EXPECT_EQ(Reader::contributions(calendar({}, "-4"))->total, 0);
    EXPECT_EQ(Reader::contributions(calendar({}, "10", "null", ""))->login, "");
}

TEST(GitHubContributionsReaderTest, ProfilesAreAcceptedOrFormedFromTheLogin) {
    const struct {
        std::string url;
        std::string login;
        std::string profile;
    } cases[] = {
        {"\"https://github.com/octocat\"", "octocat", "https://github.com/octocat"},
        {"\"http://github.com/octocat\"", "octocat", "https://github.com/octocat"},
        {"\"https://evil.example/octocat\"", "octocat", "https://github.com/octocat"},
        {"\"https://notgithub.com/octocat\"", "octocat", "https://github.com/octocat"},
        {"\"https://enterprise.github.com/octocat\"", "octocat",
         "https://enterprise.github.com/octocat"},
        {"\"HTTPS://github.com/octocat\"", "octocat", "https://github.com/octocat"},
        {"\"not a url\"", "octocat", "https://github.com/octocat"},
        {"null", "a/../b?c", "https://github.com/a%2F..%2Fb%3Fc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto got = Reader::contributions(calendar({}, "1", c.url, c.login));
        ASSERT_TRUE(got.has_value());
        ASSERT_TRUE(got->profile.has_value());
        EXPECT_EQ(got->profile->text, c.profile);
    }
}

TEST(GitHubContributionsTest, StreaksWeeksAndMonthLabels) {
    EXPECT_EQ(withCounts({3, 0, 2, 5, 0}).currentStreak(), 2);
    EXPECT_EQ(withCounts({3, 0, 2, 5, 0}).longestStreak(), 2);
    EXPECT_EQ(withCounts({3, 0, 0}).currentStreak(), 0);
    EXPECT_EQ(withCounts({1, 1, 1, 0, 4}).currentStreak(), 1);
    EXPECT_EQ(withCounts({2, 3}).thisWeek(), 5);
    GitHubContributions none;
    EXPECT_EQ(none.currentStreak(), 0);
    EXPECT_EQ(none.longestStreak(), 0);
    EXPECT_EQ(none.thisWeek(), 0);
    EXPECT_TRUE(none.monthStarts().empty());
    EXPECT_TRUE(none.days().empty());

    using M = GitHubContributions::MonthStart;
    auto weeksFrom = [](std::vector<std::string> dates) {
        GitHubContributions c;
        for (auto& d : dates) c.weeks.push_back({{d, 0, 1, 1}});
        return c;
    };
    EXPECT_EQ(weeksFrom({"2024-03-10", "2024-03-17", "2024-04-07"}).monthStarts(),
              (std::vector<M>{{2, 4}}));
    EXPECT_EQ(weeksFrom({"2024-03-01", "2024-03-08", "2024-04-05"}).monthStarts(),
              (std::vector<M>{{0, 3}, {2, 4}}));
    EXPECT_EQ(weeksFrom({"x", "2024-05-05", "2024-05-12"}).monthStarts(), (std::vector<M>{{1, 5}}));
    EXPECT_EQ(GitHubContributionDay({"2024-03-05", 2, 0, 0}).dayOfMonth(), 5);
    EXPECT_EQ(GitHubContributionDay({"2024-03", 2, 0, 0}).dayOfMonth(), std::nullopt);

    GitHubContributions grid;
    for (int w = 0; w < 53; ++w)
        grid.weeks.push_back({{"2024-01-01", w % 7, 1, 9}, {"2024-01-02", 6, 1, 2}});
    EXPECT_TRUE(grid.levelColumns(0).empty());
    EXPECT_TRUE(grid.levelColumns(-5).empty());
    EXPECT_EQ(grid.levelColumns(100).size(), 53u);
    auto last = grid.levelColumns(1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], (std::vector<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt, 4,
                                                        std::nullopt, std::nullopt, 2}));
}

TEST(GitHubContributionsReaderTest, ReadsThroughTheTool) {
    testing::FakeGh gh;
    gh.answer("contributions", calendar({{day("2024-03-01", "5", "2")}}), 1, "warning");
    auto reading = Reader::read(gh.cli());
    EXPECT_EQ(reading.state, GitHubAccountState::ready);
    ASSERT_TRUE(reading.contributions.has_value());
    ASSERT_EQ(gh.calls().size(), 1u);
    EXPECT_EQ(gh.calls()[0][3], Reader::query());

    gh.answer("contributions", "{\"data\":{\"viewer\":null}}", 0, "");
    EXPECT_EQ(
        Reader::read(gh.cli()),
        (GitHubContributionsReading{
            GitHubAccountState::failure("GitHub CLI stopped without saying why"), std::nullopt}));
    gh.answer("contributions", calendar({}).substr(0, 40), 0,
              "");  // part of the answer, then silence
    gh.delay("contributions", 30);
    EXPECT_EQ(Reader::read(gh.cli(0.3)).state, GitHubAccountState::offline);
}

class GitHubContributionsMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        activity = OrrinvelActivity::make();
        auto cli = gh.cli(5);
        monitor = GitHubContributionsMonitor::make(
            {.read = [cli] { return Reader::read(cli); }, .activity = activity});
        monitor->onLook = [this] { ++looks; };
    }
    void settle() {
        testing::settle([this] { return monitor->isLooking(); });
    }
    void advance(double seconds) {
        testing::advance(seconds, [this] { return monitor->isLooking(); });
    }

    testing::FakeGh gh;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::shared_ptr<OrrinvelActivity> activity;
    std::shared_ptr<GitHubContributionsMonitor> monitor;
    int looks = 0;
};

TEST_F(GitHubContributionsMonitorTest, PollsHalfHourlyAndEveryFiveMinutesWhileOffline) {
    gh.answer("contributions", calendar({{day("2024-03-01", "5", "2")}}));
    monitor->demand("a", true);
    monitor->demand("b", true);
    settle();
    EXPECT_EQ(*monitor->state, GitHubAccountState::ready);
    EXPECT_EQ(monitor->poller().timerInterval(), 1800);
    const auto checked = *monitor->checked;
    const auto shown = *monitor->contributions;

    gh.answer("contributions", "", 1, "connection refused");
    advance(1800);
    EXPECT_EQ(*monitor->state, GitHubAccountState::offline);
    EXPECT_EQ(*monitor->contributions, shown);
    EXPECT_EQ(*monitor->checked, checked);
    EXPECT_EQ(monitor->poller().timerInterval(), 300);
    const double fire = monitor->poller().timerFireDate();

    int notices = 0;
    monitor->observeWillChange([&] { ++notices; });
    advance(300);  // a second offline reading: nothing published, the timer kept
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(monitor->poller().timerFireDate(), fire + 300);

    gh.answer("contributions", calendar({{day("2024-03-01", "5", "2")}}));
    advance(300);
    EXPECT_EQ(*monitor->state, GitHubAccountState::ready);
    EXPECT_EQ(*monitor->checked, platform::wallTime());
    EXPECT_EQ(monitor->poller().timerInterval(), 1800);
    EXPECT_EQ(looks, 4);

    monitor->demand("a", false);
    EXPECT_TRUE(monitor->poller().hasTimer());
    monitor->demand("b", false);
    EXPECT_FALSE(monitor->poller().hasTimer());
}

TEST_F(GitHubContributionsMonitorTest, EqualCalendarsAreNotRewrittenAndSigningOutClears) {
    gh.answer("contributions", calendar({{day("2024-03-01", "5", "2")}}));
    monitor->refresh();
    monitor->refresh();  // a read is under way
    settle();
    EXPECT_EQ(gh.callCount(), 1u);
    int written = 0;
    monitor->contributions.willSet().subscribe([&](const auto&) { ++written; });
    RunLoop::main().advance(10);
    monitor->refresh();
    settle();
    EXPECT_EQ(written, 0);
    EXPECT_EQ(*monitor->checked, platform::wallTime());

    gh.answer("contributions", "", 4);
    monitor->refresh();
    settle();
    EXPECT_EQ(*monitor->state, GitHubAccountState::signedOut);
    EXPECT_EQ(*monitor->contributions, std::nullopt);
    EXPECT_EQ(*monitor->checked, std::nullopt);
}

TEST_F(GitHubContributionsMonitorTest, ProfilesAndDemo) {
    monitor->openProfile();  // nothing read yet: the home page
    gh.answer("contributions", calendar({}, "1", "\"https://github.com/octocat\""));
    monitor->refresh();
    settle();
    monitor->openProfile();
    EXPECT_EQ(desktop->openedURLs(),
              (std::vector<std::string>{"https://github.com", "https://github.com/octocat"}));

    monitor->demand("view", true);
    settle();
    monitor->refresh();  // under way when the demo begins: dropped
    GitHubContributionsReading demo{GitHubAccountState::ready, withCounts({1, 2})};
    monitor->setDemo(demo, 1234.0);
    settle();
    EXPECT_EQ(*monitor->contributions, demo.contributions);
    EXPECT_EQ(*monitor->checked, 1234.0);
    monitor->openProfile();
    EXPECT_EQ(desktop->openedURLs().size(), 2u);  // nothing opens in demo
    gh.forgetCalls();
    monitor->refresh();
    EXPECT_EQ(gh.callCount(), 0u);

    monitor->setDemo(std::nullopt, std::nullopt);  // demanded: a read at once
    EXPECT_EQ(*monitor->state, GitHubAccountState::unknown);
    EXPECT_EQ(*monitor->contributions, std::nullopt);
    EXPECT_TRUE(monitor->isLooking());
    settle();
    EXPECT_EQ(gh.callCount(), 1u);
    EXPECT_EQ(*monitor->state, GitHubAccountState::ready);
}

}  // namespace
}  // namespace orrinvel
