#include "kit/dev/github_cli.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/dev/fake_gh.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

TEST(GitHubCLITest, FailedRunsBecomeAccountStates) {
    using S = GitHubAccountState;
    struct Case {
        int status;
        std::string errors;
        bool timedOut;
        GitHubAccountState expected;
    };
    const std::string twoHundred(200, 'x');
    const std::string oneForty(140, 'y');
    std::string combining;
    for (int i = 0; i < 150; ++i) combining += "e\xCC\x81";
    std::string combiningCut;
    for (int i = 0; i < 139; ++i) combiningCut += "e\xCC\x81";
    const Case cases[] = {
        {4, "", false, S::signedOut},
        {1, "HTTP 401: requires authentication", true, S::offline},
        {1, "gh: BAD CREDENTIALS", false, S::signedOut},
        {1, "error: dial tcp 140.82.112.6:443: connect", false, S::offline},
        {1, "Post \"https://api.github.com/graphql\": CONTEXT DEADLINE EXCEEDED", false,
         S::offline},
        {1, "\n  \n\t\n", false, S::failure("GitHub CLI stopped without saying why")},
        {1, "\n   gh: rate limited  \nsecond line", false, S::failure("rate limited")},
        {1, "\r\n\x0B\xE2\x80\xA8 real line \xC2\x85 next", false, S::failure("real line")},
        {1, "gh: ", false, S::failure("gh:")},  // trimmed first, so no prefix is left to drop
        {1, "  gh:  spaced", false, S::failure(" spaced")},
        {1, twoHundred, false, S::failure(std::string(139, 'x') + "…")},
        {1, oneForty, false, S::failure(oneForty)},
        {1, combining, false, S::failure(combiningCut + "…")},
        {137, "killed", false, S::failure("killed")},  // a signal is no exit status 4
        {2, "\xFF bad byte", false, S::failure("\xEF\xBF\xBD bad byte")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors.substr(0, 40));
        EXPECT_EQ(accountState(c.status, c.errors, c.timedOut), c.expected);
    }
}

TEST(GitHubCLITest, CandidatesAreTheFixedLocationsInOrder) {
    const char* saved = std::getenv("HOME");
    ::setenv("HOME", "/home/tester/", 1);
    auto candidates = ghCandidates();
    if (saved) ::setenv("HOME", saved, 1);
    ASSERT_EQ(candidates.size(), 11u);
    EXPECT_EQ(candidates[0], "/opt/homebrew/bin/gh");
    EXPECT_EQ(candidates[1], "/usr/local/bin/gh");
    EXPECT_EQ(candidates[3], "/home/tester/.local/bin/gh");
    EXPECT_EQ(candidates[9], "/home/tester/.asdf/shims/gh");
    EXPECT_EQ(candidates[10], "/usr/bin/gh");
    EXPECT_EQ(ghEnvironment(),
              (DevTool::Overrides{
                  {"GH_NO_UPDATE_NOTIFIER", "1"}, {"GH_PROMPT_DISABLED", "1"}, {"NO_COLOR", "1"}}));
}

TEST(GitHubCLITest, TheToolInTheHomeFolderIsFoundWithTheDefaultCandidates) {
    platform::testing_support::TemporaryFolder home;
    const char* saved = std::getenv("HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    testing::FakeGh gh(home.path() / ".local/bin/gh");
    GitHubCLI cli;  // the default list, read under this HOME
    if (saved) ::setenv("HOME", saved, 1);
    for (std::size_t i = 0; i < 3; ++i)
        if (std::filesystem::exists(cli.candidates[i]))
            GTEST_SKIP() << "this machine has " << cli.candidates[i];
    EXPECT_EQ(cli.path(), gh.path().string());
    auto outcome = runGitHubCLI(cli, {"api", "graphql", "-f", "query=x"});
    ASSERT_TRUE(std::holds_alternative<DevTool::Run>(outcome));
    EXPECT_EQ(gh.calls(),
              (std::vector<std::vector<std::string>>{{"api", "graphql", "-f", "query=x"}}));
    auto env = gh.environmentOfACall();
    ASSERT_EQ(env.size(), 4u);
    EXPECT_EQ(env[0], "GH_PROMPT_DISABLED=1");
    EXPECT_EQ(env[1], "GH_NO_UPDATE_NOTIFIER=1");
    EXPECT_EQ(env[2], "NO_COLOR=1");
    EXPECT_NE(env[3].find("/opt/homebrew/bin"), std::string::npos) << env[3];
    EXPECT_NE(env[3].find("/usr/local/bin"), std::string::npos) << env[3];
}

TEST(GitHubCLITest, NoToolMeansNoCLIAndAnUnstartableOneFails) {
    platform::testing_support::TemporaryFolder folder;
    GitHubCLI none{{(folder.path() / "gh").string()}, 20};
    auto outcome = runGitHubCLI(none, {"api"});
    ASSERT_TRUE(std::holds_alternative<GitHubAccountState>(outcome));
    EXPECT_EQ(std::get<GitHubAccountState>(outcome), GitHubAccountState::noCLI);
}

TEST(GitHubDateTest, ParsesZonedDatesWithoutFractions) {
    EXPECT_EQ(parseGitHubDate("2001-01-01T00:00:00Z"), 0.0);
    EXPECT_EQ(parseGitHubDate("2001-01-01T01:00:00+01:00"), 0.0);
    EXPECT_EQ(parseGitHubDate("2001-01-01T00:00:00.5Z"), std::nullopt);
    EXPECT_EQ(parseGitHubDate("2001-01-01T00:00:00"), std::nullopt);
    EXPECT_EQ(parseGitHubDate("2001-01-01"), std::nullopt);
    EXPECT_LT(distantPast, -6.3e10);
}

}  // namespace
}  // namespace orrinvel
