#include "app/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/test_support.h"

namespace kesta {
namespace {

using platform::testing_support::TemporaryFolder;

TEST(ScenarioParsing, ReadsStepsAndNamesTheFirstBadLine) {
    const auto steps = parseScenario(
        "# a comment\n\nscreen Main 1440 900\napp Notes\nwindow Notes \"A title with blanks\" 1 2 3 4  # note\n");
    ASSERT_TRUE(steps.hasValue());
    ASSERT_EQ(steps->size(), 3u);
    EXPECT_EQ((*steps)[0].line, 3);
    EXPECT_THAT((*steps)[2].words, testing::ElementsAre("window", "Notes", "A title with blanks", "1", "2", "3", "4"));

    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"app Notes\nfly away\n", 2, "unknown step \"fly\""},
        {"app\n", 1, "expected: app NAME [BUNDLE-ID]"},
        {"app A\nwindow A \"open 1 2 3 4\n", 2, "a quoted text is not closed"},
        {"expect Notes 1 2 3\n", 1, "expected: expect APP[/TITLE] X Y W H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto bad = parseScenario(c.text);
        ASSERT_FALSE(bad.hasValue());
        EXPECT_EQ(bad.error().line, c.line);
        EXPECT_EQ(bad.error().message, c.message);
    }
}

class ScenarioPlay : public testing::Test {
  protected:
    ScenarioOutcome play(const std::string& text, bool pictures = false) {
        auto steps = parseScenario(text);
        EXPECT_TRUE(steps.hasValue());
        if (!steps) return {};
        ScenarioOptions options;
        options.outputFolder = temp_.path();
        options.preferencesFolder = temp_.path() / "preferences";
        options.pictures = pictures;
        std::filesystem::create_directories(options.preferencesFolder);
        return playScenario(*steps, options);
    }
    TemporaryFolder temp_;
};

TEST_F(ScenarioPlay, TheShippedTourPlaysToTheEndWithEveryExpectationMet) {
    std::ifstream file(KESTA_DEMO_TOUR);
    std::stringstream text;
    text << file.rdbuf();
    const auto steps = parseScenario(text.str());
    ASSERT_TRUE(steps.hasValue()) << steps.error().line << ": " << steps.error().message;
    int expectations = 0;
    for (const auto& s : *steps) expectations += s.words[0] == "expect";
    EXPECT_GT(expectations, 0);
    std::ofstream(temp_.path() / "step-999.png") << "left from an earlier, longer play";
    const ScenarioOutcome outcome = play(text.str(), true);
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "step-999.png"));
    ASSERT_FALSE(outcome.failure) << "line " << outcome.failure->line << ": " << outcome.failure->message;
    EXPECT_EQ(outcome.stepsPlayed, int(steps->size()));
    EXPECT_EQ(outcome.pictures.size(), steps->size());
    for (const auto& p : outcome.pictures) EXPECT_GT(std::filesystem::file_size(p), 1000u) << p;
    std::ifstream index(temp_.path() / "index.html");
    std::stringstream html;
    html << index.rdbuf();
    EXPECT_THAT(html.str(), testing::HasSubstr("step-001.png"));
}

TEST_F(ScenarioPlay, AWrongExpectationStopsAtItsLineWithTheDifference) {
    const auto outcome = play(
        "screen Main 1440 900\napp Notes\nwindow Notes Memo 100 100 600 400\n"
        "press leftHalf\nexpect Notes 0 25 720 875\npress rightHalf\nexpect Notes 0 25 720 875\npress leftHalf\n");
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->line, 7);
    EXPECT_EQ(outcome.failure->message, "Notes is at 720 25 720 875, expected 0 25 720 875");
    EXPECT_EQ(outcome.stepsPlayed, 6);
}

TEST_F(ScenarioPlay, StepsThatNameNothingFail) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"screen Main 1440 900\nactivate Ghost\n", "no application named Ghost"},
        {"screen Main 1440 900\npress flyAway\n", "no action or command named flyAway"},
        {"screen Main 1440 900\nkey hyper+left\n", "cannot read the key combination hyper+left"},
        {"screen Main 1440 900\nrestore-layout Nothing\n", "no saved layout named Nothing"},
        {"screen Main 1440 900\nunplug Other\n", "no screen named Other"},
        {"screen Main 1440 900\nwait soon\n", "\"soon\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto outcome = play(c.text);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->line, 2);
        EXPECT_EQ(outcome.failure->message, c.message);
    }
}

}  // namespace
}  // namespace kesta
