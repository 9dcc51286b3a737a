#include "kit/media/now_playing_source.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orrinvel {
namespace {

NowPlayingSource withCommands(std::set<std::int64_t> commands, std::optional<double> duration,
                              double skip) {
    NowPlayingSource s;
    s.title = "Song";
    s.commands = std::move(commands);
    s.duration = duration;
    s.skipInterval = skip;
    return s;
}

TEST(NowPlayingSourceTest, IdentityFollowsOriginThenAppIDNameTitle) {
    NowPlayingSource player;
    player.origin = NowPlayingSource::Origin::player("abc");
    player.appID = "com.example.player";
    EXPECT_EQ(player.id(), "abc");

    NowPlayingSource system;
    system.title = "Only Title";
    EXPECT_EQ(system.id(), "Only Title");
    system.appName = "Name";
    EXPECT_EQ(system.id(), "Name");

    NowPlayingSource scripted;
    scripted.origin = NowPlayingSource::Origin::script("com.spotify.client");
    scripted.appID = "";
    scripted.title = "x";
    EXPECT_EQ(scripted.id(), "");
}

TEST(NowPlayingSourceTest, ButtonsAndSymbolsFollowTheCommandSet) {
    struct Case {
        std::set<std::int64_t> commands;
        std::optional<double> duration;
        double skip;
        bool backward, forward;
        std::string backSymbol, forwardSymbol;
    };
    const Case cases[] = {
        {{}, 200, 15, true, true, "backward.fill", "forward.fill"},
        {{24}, 200, 15, true, true, "gobackward.15", "goforward.15"},
        {{24}, std::nullopt, 15, false, false, "backward.fill", "forward.fill"},
        {{17, 18}, 200, 12, true, true, "gobackward", "goforward"},
        {{17, 18}, 200, 14.5, true, true, "gobackward.15", "goforward.15"},
        {{17, 18}, 200, 7.5, true, true, "gobackward", "goforward"},
        {{17, 18}, 200, 30, true, true, "gobackward.30", "goforward.30"},
        {{17, 18},
         200,
         std::numeric_limits<double>::infinity(),
         true,
         true,
         "gobackward",
         "goforward"},
        {{4}, 200, 15, false, true, "backward.fill", "forward.fill"},
        {{4, 5, 17, 18}, 200, 15, true, true, "backward.fill", "forward.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << " commands " << c.commands.size());
        const auto s = withCommands(c.commands, c.duration, c.skip);
        EXPECT_EQ(s.canGoBackward(), c.backward);
        EXPECT_EQ(s.canGoForward(), c.forward);
        EXPECT_EQ(s.backwardSymbol(), c.backSymbol);
        EXPECT_EQ(s.forwardSymbol(), c.forwardSymbol);
    }
}

TEST(NowPlayingSourceTest, PositionStaysWithinZeroAndDuration) {
    const double now = 1000;
    struct Case {
        bool playing;
        std::optional<double> duration, elapsed, stamp;
        double rate;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {false, 20, 30, std::nullopt, 1, 20},
        {true, 100, 10, now - 5, 2, 20},
        {true, 100, 10, now - 5, -1, 10},
        {true, 100, 10, std::nullopt, 3, 10},
        {false, 100, -3, std::nullopt, 1, 0},
        {true, 0, 10, now, 1, std::nullopt},
        {true, 100, std::nullopt, now, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " playing " << c.playing);
        NowPlayingSource s;
        s.isPlaying = c.playing;
        s.duration = c.duration;
        s.elapsed = c.elapsed;
        s.stamp = c.stamp;
        s.rate = c.rate;
        EXPECT_EQ(s.position(now), c.expected);
    }
}

TEST(NowPlayingSourceTest, ShowsSameWithinTwoSecondsOfPosition) {
    NowPlayingSource a;
    a.title = "Song";
    a.duration = 300;
    a.elapsed = 10;
    a.stamp = 100;
    a.isPlaying = true;
    NowPlayingSource b = a;
    b.appName = "Other name";
    b.elapsed = 11.9;
    EXPECT_TRUE(a.showsSame(b, 120));
    b.elapsed = 12.0;
    EXPECT_FALSE(a.showsSame(b, 120));
    b.elapsed.reset();
    EXPECT_FALSE(a.showsSame(b, 120));
    NowPlayingSource c = a;
    c.title = "Other";
    EXPECT_FALSE(a.showsSame(c, 120));
}

TEST(NowPlayingSourceTest, EqualityNeverHoldsForNotANumber) {
    NowPlayingSource a;
    a.duration = std::nan("");
    EXPECT_FALSE(a == a);
}

TEST(NowPlayingSourceTest, SubtitleJoinsArtistAndApp) {
    struct Case {
        std::optional<std::string> artist, app;
        std::string expected;
    };
    const Case cases[] = {
        {"Artist", std::nullopt, "Artist"}, {std::nullopt, std::nullopt, ""},
        {"", "App", " \u00B7 App"},         {"A", "App", "A \u00B7 App"},
        {std::nullopt, "App", "App"},
    };
    for (const Case& c : cases) {
        NowPlayingSource s;
        s.artist = c.artist;
        s.appName = c.app;
        EXPECT_EQ(s.subtitle(), c.expected);
    }
}

TEST(ArtworkTintTest, AverageAndTint) {
    auto clear = Image::filled(30, 20, 255, 0, 0, 0);
    ASSERT_TRUE(clear);
    EXPECT_EQ(ArtworkTint::average(*clear), std::nullopt);
    auto faint = Image::filled(30, 20, 255, 0, 0, 12);  // alpha 12/255 ≤ 0.05
    EXPECT_EQ(ArtworkTint::average(*faint), std::nullopt);

    auto grey = Image::filled(40, 10, 128, 128, 128, 255);
    auto mean = ArtworkTint::average(*grey);
    ASSERT_TRUE(mean);
    EXPECT_NEAR(mean->red, 128 / 255.0, 1 / 255.0);
    EXPECT_NEAR(mean->blue, 128 / 255.0, 1 / 255.0);
    EXPECT_EQ(ArtworkTint::tint(*mean, true), std::nullopt);

    // A red half and a black half: the saturated red weighs 28.5 times the black.
    auto half = Image::filled(24, 24, 0, 0, 0, 255);
    cairo_t* cr = cairo_create(half->surface());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 12, 24);
    cairo_fill(cr);
    cairo_destroy(cr);
    auto weighted = ArtworkTint::average(*half);
    ASSERT_TRUE(weighted);
    EXPECT_NEAR(weighted->red, 2.28 / 2.36, 1e-6);
    EXPECT_EQ(weighted->green, 0);
}

TEST(ArtworkTintTest, TintClampsSaturationAndBrightness) {
    // Hue 0, saturation 0.9, brightness 0.3.
    const RGBColor dark{0.3, 0.03, 0.03, 1};
    for (bool bright : {false, true}) {
        auto t = ArtworkTint::tint(dark, bright);
        ASSERT_TRUE(t);
        const double v = bright ? 0.82 : 0.5;
        EXPECT_NEAR(t->red, v, 1e-9);
        EXPECT_NEAR(t->green, v * (1 - 0.8), 1e-9);
        EXPECT_NEAR(t->blue, v * (1 - 0.8), 1e-9);
    }
    EXPECT_EQ(ArtworkTint::tint({0.1, 0.01, 0.01, 1}, false), std::nullopt);  // too dark
}

}  // namespace
}  // namespace orrinvel
