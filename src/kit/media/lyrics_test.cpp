#include "kit/media/lyrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orrinvel::OrrinvelLyrics {

void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << l.time << ", \"" << l.text << "\"}";
}

namespace {

TEST(LyricsParserTest, LinesFromLRC) {
    struct Case {
        std::string text;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"[00:12.00]Hello", {{12, "Hello"}}},
        {"[00:12]Hello", {{12, "Hello"}}},
        {"[0:12.000]Hello", {{12, "Hello"}}},
        {"[1:02:50]x", {{62.5, "x"}}},
        {"[1:02:05]x", {{62.05, "x"}}},
        {"[ar:Someone]\n[length:03:20]\n[]", {}},
        {"[00:12.00][ar:Someone]Hello", {{12, "Hello"}}},
        {"[00:12.00]", {{12, ""}}},
        {"[00:12.00]   ", {{12, ""}}},
        {"Hello", {}},
        {"[00:10.00]<00:10.00>Hel<00:10.50>lo", {{10, "Hello"}}},
        {"[00:20.00]B\n[00:10.00]A", {{10, "A"}, {20, "B"}}},
        {"[00:10.00]first\n[00:10.00]second", {{10, "first"}, {10, "second"}}},
        {"\xEF\xBB\xBF  [00:01.00]a", {{1, "a"}}},
        {"\t[00:01.00]a", {}},
        {"[00:10.00][unclosed text", {{10, "[unclosed text"}}},
        {"[offset:1500]\n[00:01.00]a\n[00:10.00]b", {{0, "a"}, {8.5, "b"}}},
        {"[00:10.00]a\n[offset:+500]\n[00:10.00]b", {{9.5, "b"}, {10, "a"}}},
        {"[offset:-250][00:10.00]a", {{10.25, "a"}}},
        {"[offset:abc]\n[00:10.00]a", {{10, "a"}}},
        {"[-1:05]x\n[a:05]x\n[00:5.5.5]x\n[00:nan]x\n[00:inf]x\n[00:0x10]x", {}},
        {"[00:10.00][00:40.00]Chorus", {{10, "Chorus"}, {40, "Chorus"}}},
        {"[00:01.00]a\r\n[00:02.00]b\r\n", {{1, "a"}, {2, "b"}}},
        {"[00:01.00]a\xE2\x80\xA8[00:02.00]b\xC2\x85[00:03.00]c", {{1, "a"}, {2, "b"}, {3, "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parser::parse(c.text), c.lines);
    }
}

TEST(LyricsParserTest, LineToShowAtATime) {
    const std::vector<Line> lines{{10, "a"}, {12, "b"}, {14, "c"}};
    EXPECT_EQ(Line::index(11, lines), 0u);
    EXPECT_EQ(Line::index(12, lines), 1u);
    EXPECT_EQ(Line::index(9.9, lines), std::nullopt);
    EXPECT_EQ(Line::index(20, lines), 2u);
    EXPECT_EQ(Line::index(10, {{10, "a"}, {10, "b"}, {12, "c"}}), 1u);
    EXPECT_EQ(Line::index(10, {}), std::nullopt);
}

TEST(LyricsTrackTest, CleaningTitlesAndArtists) {
    struct Case {
        std::string title;
        std::optional<std::string> artist;
        std::optional<Track> cleaned;
    };
    const Case cases[] = {
        {"Sable Court - Morning Tide (Live) feat. Someone", std::nullopt,
         Track("Morning Tide", "Sable Court", {})},
        {"Morning Tide", "Sable Court", std::nullopt},
        {"Morning Tide - Remastered", "Sable Court", Track("Morning Tide", "Sable Court", {})},
        {"Morning Tide (feat. Someone)", "Sable Court", Track("Morning Tide", "Sable Court", {})},
        {"Morning Tide [Remastered] (Demo]", "Sable Court",
         Track("Morning Tide", "Sable Court", {})},
        {"Morning Tide ft. Someone", "Sable Court", Track("Morning Tide", "Sable Court", {})},
        {"Morning Tide FEATURING Someone", "Sable Court", Track("Morning Tide", "Sable Court", {})},
        {"Left Behind", "Sable Court", std::nullopt},
        {"Song", "Sable Court, Someone & Other", Track("Song", "Sable Court", {})},
        {"Song", "Sable Court with Someone", Track("Song", "Sable Court", {})},
        {"Song", "Sable Court x Someone", Track("Song", "Sable Court", {})},
        {"(Live)", "Sable Court", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Track track(c.title,
                          c.artist ? std::optional<std::string_view>(*c.artist) : std::nullopt, {});
        EXPECT_EQ(track.cleaned(), c.cleaned);
    }
}

TEST(LyricsTrackTest, MadeTrimmedWithAKey) {
    const Track track("  Morning Tide  ", "   ", 0);
    EXPECT_EQ(track.title(), "Morning Tide");
    EXPECT_EQ(track.artist(), std::nullopt);
    EXPECT_EQ(track.duration(), std::nullopt);
    EXPECT_EQ(Track("x", {}, -3).duration(), std::nullopt);
    EXPECT_EQ(Track("x", {}, std::nan("")).duration(), std::nullopt);
    EXPECT_EQ(Track("Morning Tide", "Sable Court", 295.4).cacheKey(),
              "morning tide|sable court|295");
    EXPECT_EQ(Track("MORNING tide", "Sable COURT", 294.6).cacheKey(),
              "morning tide|sable court|295");
    EXPECT_EQ(Track("Song", {}, {}).cacheKey(), "song||");
    EXPECT_EQ(Track("Song", {}, 1e300).cacheKey(), "song||");
}

}  // namespace
}  // namespace orrinvel::OrrinvelLyrics
