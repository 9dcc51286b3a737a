#include "scenario/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST(ScenarioParsing, RefusesWhatCouldNeverPlayAndKeepsWhatItEchoesShort) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const std::string huge(1 << 20, 'x');
    const Case cases[] = {
        {"screen Main -1440 900\n", 1, "a screen needs a width and height above 0"},
        {"screen Main 1440 0\n", 1, "a screen needs a width and height above 0"},
        {"app A\nwindow A T 0 0 600 -1\n", 2, "a window needs a width and height above 0"},
        {"screen Main 1440 900\nscreen Main 800 600\n", 2, "a screen named Main is plugged in already"},
        {"app Notes\napp Mail\napp Notes com.other\n", 3, "an application named Notes runs already"},
        {"app Notes\nquit Notes\nquit Notes\napp Mail\napp Mail\n", 5,
         "an application named Mail runs already"},
        {std::string("app Notes\nwait 1") + '\0' + " 2\n", 2, "a NUL character at column 7"},
        {huge + "\n", 1, "unknown step \"" + std::string(80, 'x') + "…\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const auto bad = parseScenario(c.text);
        ASSERT_FALSE(bad.hasValue());
        EXPECT_EQ(bad.error().line, c.line);
        EXPECT_EQ(bad.error().message, c.message);
    }
    // A name is free again once its screen is unplugged or its application has quit.
    const auto again = parseScenario(
        "screen Main 1440 900\nunplug Main\nscreen Main 1440 900\napp Notes\nquit Notes\napp Notes\n");
    EXPECT_TRUE(again.hasValue());
}

TEST(ScenarioParsing, AStepEndingInMidAnimationIsPicturedAtOnce) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
        bool settles;
    };
    const Case cases[] = {
        {"mouse-up\n", {"mouse-up"}, true},
        {"mouse-up mid-animation\n", {"mouse-up"}, false},
        {"mouse-up ctrl+opt mid-animation  # a comment\n", {"mouse-up", "ctrl+opt"}, false},
        {"snapshot \"mid-animation\"\n", {"snapshot", "mid-animation"}, true},  // a label, quoted
        {"snapshot mid-animation\n", {"snapshot"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto steps = parseScenario(c.text);
        ASSERT_TRUE(steps.hasValue()) << steps.error().message;
        ASSERT_EQ(steps->size(), 1u);
        EXPECT_EQ((*steps)[0].words, c.words);
        EXPECT_EQ((*steps)[0].settles, c.settles);
    }
    // Taken off before the step's words are counted.
    const auto bad = parseScenario("unlock now mid-animation\n");
    ASSERT_FALSE(bad.hasValue());
    EXPECT_EQ(bad.error().message, "expected: unlock");
}

class ScenarioPlay : public testing::Test {
  protected:
    ScenarioOutcome play(const std::string& text, bool pictures = false,
                         std::filesystem::path resources = {}, bool largePictures = true) {
        auto steps = parseScenario(text);
        EXPECT_TRUE(steps.hasValue());
        if (!steps) return {};
        ScenarioOptions options;
        options.outputFolder = temp_.path();
        options.preferencesFolder = temp_.path() / "preferences";
        options.pictures = pictures;
        options.largePictures = largePictures;
        options.resourcesFolder = std::move(resources);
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
    // The 2× pictures are left out: they take most of the time, and a small play below
    // shows them.
    const ScenarioOutcome outcome =
        play(text.str(), true, std::filesystem::path(KESTA_DEMO_TOUR).parent_path(),
             /*largePictures=*/false);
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

TEST_F(ScenarioPlay, TheFirstRunOffersToMoveTheProgramOutOfDownloads) {
    struct Case {
        const char* name;
        const char* answer;  // the set-up line, if any
        bool moved;
        bool declined;
    };
    const Case cases[] = {
        {"unscripted: not now", "", false, false},
        {"not now, never again", "alert-answer \"Not Now\" ticked\n", false, true},
        {"moved", "alert-answer \"Move to Applications\"\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(temp_.path() / "preferences");
        const auto outcome = play(std::string("screen Main 1440 900\n") + c.answer + "wait 1\n");
        ASSERT_FALSE(outcome.failure) << outcome.failure->message;
        const auto home = temp_.path() / "preferences" / "home";
        EXPECT_EQ(std::filesystem::exists(home / "Downloads" / "OrrinvelKesta.app"), !c.moved);
        EXPECT_EQ(std::filesystem::exists(home / "Applications" / "OrrinvelKesta.app" / "Contents" / "Info.plist"),
                  c.moved);
        const auto domains = [&] {
            std::string all;
            for (const auto& e : std::filesystem::recursive_directory_iterator(temp_.path() / "preferences"))
                if (e.is_regular_file() && e.path().extension() == ".plist" &&
                    e.path().filename().string().starts_with("app.quennorbask.kesta.scenario")) {
                    std::ifstream in(e.path());
                    all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                }
            return all;
        }();
        EXPECT_EQ(domains.find("installLocation.declinedMove") != std::string::npos, c.declined) << domains;
    }
    const auto refused = parseScenario("screen Main 1440 900\nalert-answer Yes please maybe\n");
    EXPECT_FALSE(refused.hasValue());
}

TEST_F(ScenarioPlay, AWrongExpectationStopsAtItsLineWithTheDifference) {
    // A first run: the welcome comes to the front 0.6 s in, so Notes is brought back.
    const auto outcome = play(
        "screen Main 1440 900\napp Notes\nwindow Notes Memo 100 100 600 400\n"
        "press leftHalf\nexpect Notes 0 25 720 875\nactivate Notes\npress rightHalf\nexpect Notes 0 25 720 875\n"
        "press leftHalf\n");
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->line, 8);
    EXPECT_EQ(outcome.failure->message, "Notes is at 720 25 720 875, expected 0 25 720 875");
    EXPECT_EQ(outcome.stepsPlayed, 7);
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
        {"screen Main 1440 900\nmouse-down 1 2 hyper\n", "cannot read the modifiers hyper"},
        {"screen Main 1440 900\nsettings-menu none\n", "no menu is open"},
        {"screen Main 1440 900\nscroll 10 20 soon\n", "\"soon\" is not a number"},
        {"screen Main 1440 900\nscroll 10 20 3 sideways\n", "scroll with a wheel, trackpad or momentum, not sideways"},
        {"screen Main 1440 900\nscroll nowhere 5\n", "the settings window shows no nowhere"},
        {"screen Main 1440 900\nscroll 10 20 1e9\n", "scroll at most 100000 lines or points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto outcome = play(c.text);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->line, 2);
        EXPECT_EQ(outcome.failure->message, c.message);
    }
}

TEST_F(ScenarioPlay, PointerStepsWithoutAScreenFail) {
    for (const char* text : {"app Notes\nclick 10 10\n", "app Notes\ndrag 1 2 3 4\n", "app Notes\nmouse-down 1 2\n",
                             "app Notes\nmouse-drag 1 2\n", "app Notes\nmouse-up\n", "app Notes\nscroll 1 2 3\n",
                             "screen Main 1440 900\nunplug Main\nclick 10 10\n"}) {
        SCOPED_TRACE(text);
        const auto outcome = play(text);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->message, "no screen");
    }
}

TEST_F(ScenarioPlay, AppsThatQuitHangAnswerLateOrRefuseDuringGlidesHoldUpNothingElse) {
    std::ifstream file(KESTA_MISBEHAVING_APPS);
    std::stringstream text;
    text << file.rdbuf();
    const auto steps = parseScenario(text.str());
    ASSERT_TRUE(steps.hasValue()) << steps.error().line << ": " << steps.error().message;
    for (const char* step : {"quit", "hang", "slow", "refuse", "expect"})
        EXPECT_TRUE(std::any_of(steps->begin(), steps->end(), [&](const auto& s) { return s.words[0] == step; }))
            << step;
    // Played in virtual time, the hung application's waits end as the clock moves on.
    const ScenarioOutcome outcome = play(text.str());
    ASSERT_FALSE(outcome.failure) << "line " << outcome.failure->line << ": " << outcome.failure->message;
    EXPECT_EQ(outcome.stepsPlayed, int(steps->size()));
}

// Closing the first-run welcome with its close button, and again once it is gone,
// before and after the permission: the window goes and the tour plays on.
TEST_F(ScenarioPlay, CloseWelcomeClosesTheWindowTheWelcomeShows) {
    const char* cases[] = {
        "screen Main 1440 900\napp Notes\nwindow Notes \"List\" 200 150 700 500\nrevoke\nactivate Notes\n"
        "wait 1\nclose-welcome\nwait 1\nclose-welcome\nwait 1\n",
        "screen Main 1440 900\napp Notes\nwindow Notes \"List\" 200 150 700 500\nrevoke\nactivate Notes\n"
        "wait 1\nkey return\ngrant\nwait 2\nclose-welcome\nwait 1\n",
        // While it fades in.
        "screen Main 1440 900\napp Notes\nwindow Notes \"List\" 200 150 700 500\nrevoke\nactivate Notes\n"
        "wait 0.7\nclose-welcome\nwait 1\n",
        // At the try step, with the window sent to the left half.
        "screen Main 1440 900\napp Notes\nwindow Notes \"List\" 200 150 700 500\nrevoke\nactivate Notes\n"
        "wait 1\nkey return\ngrant\nwait 2\nkey return\nkey return\nkey return\nkey ctrl+opt+left\n"
        "close-welcome\nwait 1\nclose-welcome\nwait 1\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto outcome = play(text, true);
        ASSERT_FALSE(outcome.failure) << "line " << outcome.failure->line << ": " << outcome.failure->message;
    }
}

TEST_F(ScenarioPlay, AppStepsNameARunningAppAndSensibleTimes) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"screen Main 1440 900\nhang Ghost\n", "no application named Ghost"},
        {"screen Main 1440 900\napp Notes\nslow Notes soon\n", "\"soon\" is not a number"},
        {"screen Main 1440 900\napp Notes\nhang Notes -1\n", "between 0 and 60 seconds"},
        {"screen Main 1440 900\napp Notes\nquit Notes\nrefuse Notes\n", "no application named Notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto outcome = play(c.text);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.failure->message, c.message);
    }
}

TEST_F(ScenarioPlay, AScreensPictureIsDrawnBehindItsWindows) {
    // A red picture beside the scenario, named by a relative path.
    const std::filesystem::path folder = temp_.path() / "resources";
    std::filesystem::create_directories(folder);
    cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
    cairo_t* cr = cairo_create(red);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(red, (folder / "red.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(red);
    for (const char* step : {"screen Main 1440 900 picture red.png\n", "screen Main 1440 900 picture\n"}) {
        SCOPED_TRACE(step);
        const auto outcome = play(step, true, folder);
        if (std::string(step).find("red.png") == std::string::npos) {
            ASSERT_TRUE(outcome.failure.has_value());
            EXPECT_EQ(outcome.failure->message, "\"picture\" needs a file");
            continue;
        }
        ASSERT_FALSE(outcome.failure.has_value()) << outcome.failure->message;
        ASSERT_EQ(outcome.pictures.size(), 1u);
        cairo_surface_t* shot = cairo_image_surface_create_from_png(outcome.pictures[0].c_str());
        ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
        cairo_surface_flush(shot);
        const int w = cairo_image_surface_get_width(shot), h = cairo_image_surface_get_height(shot);
        const auto* data = cairo_image_surface_get_data(shot);
        const std::uint32_t px =
            *reinterpret_cast<const std::uint32_t*>(data + (h / 2) * cairo_image_surface_get_stride(shot) + (w / 2) * 4);
        EXPECT_EQ(px & 0xffffff, 0xff0000u);  // the middle of the screen is the picture's red
        cairo_surface_destroy(shot);
    }
}

// One pixel of a picture, at a point of the desktop in top-left coordinates (the pictures
// draw a pixel a point behind a 20-pixel margin).
std::array<int, 3> desktopPixel(const std::filesystem::path& png, double x, double y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    std::array<int, 3> rgb{-1, -1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        const auto* row =
            cairo_image_surface_get_data(s) + int(20 + y) * cairo_image_surface_get_stride(s);
        const auto p = reinterpret_cast<const std::uint32_t*>(row)[int(20 + x)];
        rgb = {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
    cairo_surface_destroy(s);
    return rgb;
}

TEST_F(ScenarioPlay, PointerStepsDragByTheTitleBarAndMoveFromAnywhere) {
    const auto outcome = play(
        "screen Main 1440 900\napp Terminal\nwindow Terminal Shell 100 100 640 420\n"
        // By the title bar to the left edge.
        "mouse-down 300 110\nmouse-drag 2 450\nmouse-up\nwait 1\nexpect Terminal 0 25 720 875\n"
        // From inside the window with the modifiers held, to the right edge.
        "mouse-down 300 500 ctrl+opt\nmouse-drag 1437 450 ctrl+opt\nmouse-up ctrl+opt\nwait 1\n"
        "expect Terminal 720 25 720 875\n"
        // Without them the same drag inside the window moves nothing.
        "mouse-down 1000 500\nmouse-drag 100 450\nmouse-up\nwait 1\nexpect Terminal 720 25 720 875\n",
        true);
    ASSERT_FALSE(outcome.failure) << "line " << outcome.failure->line << ": " << outcome.failure->message;
    ASSERT_GE(outcome.pictures.size(), 6u);
    // The picture of the title-bar drag shows the pane over the empty part of the left half;
    // the press before it and the glide's end after it do not.
    const auto& pressed = outcome.pictures[3];
    const auto& dragged = outcome.pictures[4];
    const auto& arrived = outcome.pictures[6];
    EXPECT_NE(desktopPixel(dragged, 600, 300), desktopPixel(pressed, 600, 300));
    EXPECT_EQ(desktopPixel(dragged, 1200, 300), desktopPixel(pressed, 1200, 300));
    EXPECT_NE(desktopPixel(arrived, 600, 300), desktopPixel(dragged, 600, 300));
}

TEST_F(ScenarioPlay, AStepsPictureWaitsUntilTheGlideHasEnded) {
    // A release lets only a tenth of a second pass: the window glides on, unless the
    // step waits for it to settle.
    struct Case {
        const char* release;
        bool arrived;
    };
    const Case cases[] = {{"mouse-up", true}, {"mouse-up mid-animation", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        const auto outcome =
            play(std::string(
                     "screen Main 1440 900\napp Terminal\nwindow Terminal Shell 100 100 640 420\n"
                     "mouse-down 300 110\nmouse-drag 2 450\n") +
                 c.release + "\nexpect Terminal 0 25 720 875\n");
        EXPECT_EQ(!outcome.failure, c.arrived) << (outcome.failure ? outcome.failure->message : "");
        if (outcome.failure) {
            EXPECT_EQ(outcome.failure->line, 7);
        }
    }
}

// The width and height of a PNG file.
std::pair<int, int> pictureSize(const std::filesystem::path& png) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    std::pair<int, int> size{-1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
        size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
    cairo_surface_destroy(s);
    return size;
}

TEST_F(ScenarioPlay, ThePageShowsEachStepsPictureAndLinesAndMarksTheUnchanged) {
    const auto outcome = play(
        "screen Main 800 600\napp Notes\nwindow Notes \"Memo <&>\" 100 100 400 300\n"
        "wait 2\n"  // the program starts; its welcome comes
        "# nothing new\n"
        "wait 0\n"
        "expect \"Notes/Memo <&>\" 100 100 400 300\n",
        true);
    ASSERT_FALSE(outcome.failure) << outcome.failure->message;
    ASSERT_EQ(outcome.pictures.size(), 6u);
    EXPECT_EQ(outcome.pictures[4], outcome.pictures[3])
        << "an unchanged picture is not written again";
    EXPECT_EQ(outcome.pictures[5], outcome.pictures[3]);
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "step-005.png"));
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "step-006.png"));
    EXPECT_EQ(outcome.pictures[0], temp_.path() / "step-001.png");
    EXPECT_EQ(pictureSize(temp_.path() / "step-001.png"), (std::pair{800 + 40, 600 + 40}));
    EXPECT_EQ(pictureSize(temp_.path() / "step-001@2x.png"), (std::pair{1600 + 40, 1200 + 40}));
    std::ifstream index(temp_.path() / "index.html");
    std::stringstream html;
    html << index.rdbuf();
    const std::string page = html.str();
    for (const char* want :
         {"class=\"step\" id=\"line-3\"", "class=\"step unchanged\" id=\"line-6\"",
          "class=\"step unchanged\" id=\"line-7\"", "[7]</a>",
          "<pre>ok: Notes/Memo &lt;&amp;&gt; at 100 100 400 300</pre>"})
        EXPECT_NE(page.find(want), std::string::npos) << want;
    EXPECT_NE(page.find("start: "), std::string::npos)
        << "the start's lines go with the step that started it";
}

}  // namespace
}  // namespace kesta
