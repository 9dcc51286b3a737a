// Text through Pango on the fixed font set: glyph coverage, determinism, weights,
// designs, digits, tracking, line spacing, scaling and alignment.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "view/host.h"
#include "view/test_support.h"
#include "view/text.h"

namespace view {
namespace {

double widthOf(const std::string& s, TextStyle style) {
    return layoutText(s, style, std::nullopt, std::nullopt).size.width;
}

TEST(Text, EveryDesignHasTheKeyAndPunctuationGlyphs) {
    const std::string glyphs = "⌃ ⌥ ⇧ ⌘ ⎋ ⌫ ↩ × · › “ ” ’ … ← → ↑ ↓";
    for (FontDesign d : {FontDesign::standard, FontDesign::rounded, FontDesign::monospaced}) {
        SCOPED_TRACE(static_cast<int>(d));
        TextLayout t = layoutText(glyphs, {.font = Font::system(13, FontWeight::medium, d)},
                                  std::nullopt, std::nullopt);
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(t.layout->get()), 0);
    }
}

// Shaped texts are kept per text, style and proposal: asking again in another
// order gives each proposal its own layout, never one made for another.
TEST(Text, KeptLayoutsAnswerOnlyTheirOwnProposal) {
    const std::string text = "Keep the window where it was left";
    struct Case {
        const char* name;
        TextStyle style;
        std::optional<double> width, height;
    };
    const Case cases[] = {
        {"natural", {}, std::nullopt, std::nullopt},
        {"narrow", {}, 60.0, std::nullopt},
        {"wider", {}, 140.0, std::nullopt},
        {"narrow, one line", {.lineLimit = 1}, 60.0, std::nullopt},
        {"narrow, two lines", {.lineLimit = 2}, 60.0, std::nullopt},
        {"narrow, shrinking", {.lineLimit = 1, .minimumScaleFactor = 0.5}, 60.0, std::nullopt},
        {"narrow and short", {}, 60.0, 20.0},
    };
    resetTextLayoutCache();
    std::vector<TextLayout> fresh;
    for (const auto& c : cases) fresh.push_back(layoutText(text, c.style, c.width, c.height));
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = std::size(cases); i-- > 0;) {
            const auto& c = cases[i];
            SCOPED_TRACE(c.name);
            TextLayout again = layoutText(text, c.style, c.width, c.height);
            EXPECT_EQ(again.size, fresh[i].size);
            EXPECT_EQ(again.lineCount, fresh[i].lineCount);
            EXPECT_EQ(again.truncated, fresh[i].truncated);
            EXPECT_EQ(again.scale, fresh[i].scale);
        }
    // The proposals differ where it shows.
    EXPECT_EQ(fresh[0].lineCount, 1);
    EXPECT_GT(fresh[1].lineCount, fresh[2].lineCount);
    EXPECT_TRUE(fresh[3].truncated);
    EXPECT_EQ(fresh[4].lineCount, 2);
    EXPECT_LT(fresh[5].scale, 1);
}

TEST(Text, FontChoiceIsExplicit) {
    EXPECT_EQ(fontDescriptionString(Font::system(13)), "Inter 13px");
    EXPECT_EQ(fontDescriptionString(Font::system(11, FontWeight::medium, FontDesign::rounded)),
              "Comfortaa,Inter Medium 11px");
    EXPECT_EQ(
        fontDescriptionString(Font::system(12.5, FontWeight::semibold, FontDesign::monospaced)),
        "DejaVu Sans Mono,Inter Semi-Bold 12.5px");
}

TEST(Text, RenderingIsTheSameEveryTime) {
    auto png = [] {
        ViewHost host;
        host.setRoot(Text("Orrinvel Kesta ⌃⌥← “Snap” 12.5")
                         .font(Font::system(12.5, FontWeight::semibold))
                         .padding(4));
        CairoSurface s = host.render({200, 30}, 2);
        const unsigned char* d = cairo_image_surface_get_data(s.get());
        return std::vector<unsigned char>(d, d + cairo_image_surface_get_stride(s.get()) *
                                                     cairo_image_surface_get_height(s.get()));
    };
    auto first = png();
    EXPECT_EQ(first, png());
    EXPECT_NE(std::count(first.begin(), first.end(), 0), static_cast<long>(first.size()));
}

TEST(Text, WeightsDigitsAndTracking) {
    std::vector<double> widths;
    for (FontWeight w : {FontWeight::regular, FontWeight::medium, FontWeight::semibold,
                         FontWeight::bold, FontWeight::heavy})
        widths.push_back(widthOf("Window", {.font = Font::system(13, w)}));
    EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end()));
    EXPECT_LT(widths.front(), widths.back());

    TextStyle tabular{.font = Font::system(13).monospacedDigit()};
    EXPECT_NEAR(widthOf("1111", tabular), widthOf("8888", tabular), 0.01);
    EXPECT_GT(std::fabs(widthOf("1111", {.font = Font::system(13)}) -
                        widthOf("8888", {.font = Font::system(13)})),
              0.5);

    TextStyle tracked{.font = Font::system(13), .tracking = 2};
    EXPECT_NEAR(widthOf("abcd", tracked) - widthOf("abcd", {.font = Font::system(13)}), 6,
                0.5);  // three gaps
    // Fractional sizes scale the text.
    EXPECT_NEAR(widthOf("Window", {.font = Font::system(26)}),
                2 * widthOf("Window", {.font = Font::system(13)}), 0.2);
}

TEST(Text, LineSpacingAndWrapping) {
    const std::string two = "first line\nsecond line";
    double plain =
        layoutText(two, {.font = Font::system(13)}, std::nullopt, std::nullopt).size.height;
    double spaced =
        layoutText(two, {.font = Font::system(13), .lineSpacing = 4}, std::nullopt, std::nullopt)
            .size.height;
    EXPECT_NEAR(spaced - plain, 4, 0.05);
    TextLayout wrapped =
        layoutText("one two three four five six", {.font = Font::system(13)}, 60.0, std::nullopt);
    EXPECT_GT(wrapped.lineCount, 1);
    EXPECT_LE(wrapped.size.width, 60);
    EXPECT_FALSE(wrapped.truncated);
}

TEST(Text, MinimumScaleFactorShrinksBeforeTruncating) {
    const std::string label = "Almost maximise";
    double natural = widthOf(label, {.font = Font::system(13)});
    struct Case {
        double width;
        bool scaled;
        bool truncated;
    };
    for (Case c : {Case{natural + 1, false, false}, Case{natural * 0.8, true, false},
                   Case{natural * 0.5, true, true}}) {
        SCOPED_TRACE(c.width);
        TextLayout t =
            layoutText(label, {.font = Font::system(13), .lineLimit = 1, .minimumScaleFactor = 0.7},
                       c.width, std::nullopt);
        EXPECT_EQ(t.scale < 1, c.scaled);
        EXPECT_GE(t.scale, 0.7);
        EXPECT_EQ(t.truncated, c.truncated);
        EXPECT_LE(t.size.width, c.width + 0.01);
    }
}

TEST(Text, MultilineAlignmentMovesShortLines) {
    auto inkLeftOfLastLine = [](TextAlignment a) {
        TextLayout t = layoutText("a long first line here\nshort",
                                  {.font = Font::system(13), .alignment = a}, 200.0, std::nullopt);
        PangoLayoutIter* it = pango_layout_get_iter(t.layout->get());
        while (pango_layout_iter_next_line(it)) {
        }
        PangoRectangle ink;
        pango_layout_iter_get_line_extents(it, &ink, nullptr);
        pango_layout_iter_free(it);
        return static_cast<double>(ink.x) / PANGO_SCALE;
    };
    double leading = inkLeftOfLastLine(TextAlignment::leading);
    double centre = inkLeftOfLastLine(TextAlignment::center);
    double trailing = inkLeftOfLastLine(TextAlignment::trailing);
    EXPECT_LT(leading + 10, centre);
    EXPECT_LT(centre + 10, trailing);
}

}  // namespace
}  // namespace view
