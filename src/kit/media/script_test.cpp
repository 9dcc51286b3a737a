#include "kit/media/script.h"

#include <gtest/gtest.h>

#include "kit/media/media_test_support.h"
#include "kit/media/now_playing_scripts.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using namespace media_testing;

TEST(ScriptTest, GuardedTextAndQuoting) {
    EXPECT_EQ(Script::guarded("playpause", "com.apple.Music", 2),
              "if application id \"com.apple.Music\" is running then\n"
              "    with timeout of 2 seconds\n"
              "        tell application id \"com.apple.Music\"\n"
              "            playpause\n"
              "        end tell\n"
              "    end timeout\n"
              "end if");
    EXPECT_EQ(Script::quoted("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(Script::quoted("a\"b").size(), 6u);
    EXPECT_EQ(Script::quoted("\\"), "\"\\\\\"");
    // A bundle id can't end the literal and add statements of its own.
    EXPECT_NE(Script::guarded("x", "a\" then do shell script \"y", 2).find("id \"a\\\" then"),
              std::string::npos);
}

TEST(ScriptTest, StatusScriptDividesSpotifysDuration) {
    EXPECT_NE(ScriptedPlayers::statusScript(ScriptedPlayers::spotify)
                  .find("(((duration of current track) / 1000) as text)"),
              std::string::npos);
    EXPECT_NE(ScriptedPlayers::statusScript(ScriptedPlayers::music)
                  .find("& \"||\" & ((duration of current track) as text)"),
              std::string::npos);
}

TEST(ScriptTest, StatusAnswersBecomeSources) {
    struct Case {
        std::string output;
        bool source;
        std::optional<std::string> artist;
        bool playing;
        std::optional<double> elapsed, duration;
    };
    const Case cases[] = {
        {"Song||A||playing||12,5||200", true, "A", true, 12.5, 200},
        {"Song||||paused||1E+1||x", true, std::nullopt, false, 10, std::nullopt},
        {"Song||A||playing||nan||0x10", true, "A", true, std::nullopt, std::nullopt},
        {"Song||A||playing|| 12||inf", true, "A", true, std::nullopt, std::nullopt},
        {"||A||playing||1||2", false, {}, false, {}, {}},
        {"Song||A||playing||1||2||extra", false, {}, false, {}, {}},
        {"Song||A||playing||1", false, {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        auto s = ScriptedPlayers::source(ScriptedPlayers::spotify, c.output, "Spotify", 50);
        ASSERT_EQ(s.has_value(), c.source);
        if (!s) continue;
        EXPECT_EQ(s->artist, c.artist);
        EXPECT_EQ(s->isPlaying, c.playing);
        EXPECT_EQ(s->elapsed, c.elapsed);
        EXPECT_EQ(s->duration, c.duration);
        EXPECT_EQ(s->stamp, 50);
        EXPECT_EQ(s->commands, (std::set<std::int64_t>{2, 4, 5, 24}));
        EXPECT_EQ(s->origin, NowPlayingSource::Origin::script(ScriptedPlayers::spotify));
    }
}

TEST(ScriptTest, RunTrimsOutputAndFailsOnErrors) {
    struct Case {
        std::string output;
        int exitCode;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {" x \n", 0, "x"},
        {"out", 1, std::nullopt},
        {"\xFF", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        FakeHost host(c.output, c.exitCode);
        EXPECT_EQ(Script::runNow({.path = host.path()}, "text", false), c.result);
        EXPECT_EQ(host.log(), "-e\ntext\n--\n");
    }
    EXPECT_EQ(Script::runNow({.path = "/nonexistent/osascript"}, "text", true), std::nullopt);
}

TEST(ScriptTest, ApplicationNamesComeFromTheInstalledBundle) {
    auto desktop = platform::sim::SimDesktop::reset();
    desktop->installApplication("com.example.app", "file:///Applications/Example.app/");
    EXPECT_EQ(applicationDisplayName("com.example.app"), "Example");
    EXPECT_EQ(applicationDisplayName("com.example.none"), std::nullopt);
    EXPECT_EQ(Automation::isAllowed("com.example.app"), std::nullopt);
}

TEST(ScriptTest, MediaRemoteTexts) {
    EXPECT_EQ(
        NowPlayingScripts::mediaRemoteSeekScript(42),
        "$.NSBundle.bundleWithPath('/System/Library/PrivateFrameworks/MediaRemote.framework/"
        "').load;\n"
        "ObjC.bindFunction('MRMediaRemoteSetElapsedTime', ['void', ['double']]);\n"
        "$.MRMediaRemoteSetElapsedTime(42.0);\n"
        "$.NSRunLoop.currentRunLoop.runUntilDate($.NSDate.dateWithTimeIntervalSinceNow(0.4));");
    EXPECT_EQ(NowPlayingScripts::shortestDecimal(12.5), "12.5");
    EXPECT_EQ(NowPlayingScripts::shortestDecimal(0.1), "0.1");
}

}  // namespace
}  // namespace orrinvel
