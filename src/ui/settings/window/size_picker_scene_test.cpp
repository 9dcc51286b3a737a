// The size picker's miniature: the sample pick for each grid and screen shape, and the
// dashed grid lines read back from rendered PNG files.
#include "ui/settings/window/size_picker_scene.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "geometry/window_action.h"
#include "platform/test_support.h"
#include "ui/panel/pictograms.h"
#include "view/host.h"
#include "view/test_support.h"

namespace kesta {
namespace {

using platform::Rect;
using view::testing_support::Pixel;
using view::testing_support::pixelAt;

void expectUnitRect(const Rect& actual, const Rect& expected) {
    view::testing_support::expectRectNear(actual, expected, 1e-3);
}

TEST(SizePickerSample, CoversTheLeftTwoThirdsOfTheColumnsOverEveryRow) {
    struct Case {
        PickerGrid grid;
        double aspect;
        PickerGrid oriented;
        double width;  // of the sample, as a share of the screen
        std::string label;
    };
    const std::string twoThirds = "Left two-thirds";
    const Case cases[] = {
        {{6, 4}, 1.6, {6, 4}, 4.0 / 6, twoThirds},
        {{4, 3}, 1.6, {4, 3}, 2.0 / 4, std::string(WindowAction(WindowAction::leftHalf).title())},
        {{8, 6}, 1.6, {8, 6}, 5.0 / 8, "5 × 6"},
        {{12, 8}, 1.6, {12, 8}, 8.0 / 12, twoThirds},
        // One column: the sample is the whole width.
        {{1, 4}, 1.6, {1, 4}, 1.0, std::string(WindowAction(WindowAction::maximize).title())},
        // A portrait screen swaps columns and rows.
        {{6, 4}, 0.625, {4, 6}, 2.0 / 4, std::string(WindowAction(WindowAction::leftHalf).title())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid.title() + " at " + std::to_string(c.aspect));
        const SizePickerSample sample = sizePickerSample(c.grid, c.aspect);
        EXPECT_EQ(sample.grid, c.oriented);
        expectUnitRect(sample.place, Rect{0, 0, c.width, 1});
        EXPECT_EQ(sample.label, c.label);
    }
}

TEST(SizePickerSample, AnAspectBelowATenthCountsAsATenth) {
    // 1600 × 16000: portrait, so columns and rows swap; the shape itself stays sound.
    const SizePickerSample thin = sizePickerSample({6, 4}, 0.01);
    EXPECT_EQ(thin, sizePickerSample({6, 4}, 0.1));
    EXPECT_EQ(thin.grid, (PickerGrid{4, 6}));
    for (double bad : {0.0, -3.0}) EXPECT_EQ(sizePickerSample({6, 4}, bad), thin) << bad;
}

// The scene and the same screen without its lines, rendered to PNG files at one pixel
// per point and read back: where they differ, a line was drawn.
class SceneLines : public testing::Test {
  protected:
    using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

    Surface renderPNG(view::View v, const std::string& name) {
        view::ViewHost host;
        host.setRoot(v);
        const auto file = folder.path() / (name + ".png");
        EXPECT_TRUE(host.writePNG(file, size, 1));
        Surface s(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy);
        EXPECT_EQ(cairo_surface_status(s.get()), CAIRO_STATUS_SUCCESS);
        return s;
    }
    void draw(PickerGrid grid, double aspect) {
        size = {600, std::round(600 / aspect)};
        const SizePickerSample sample = sizePickerSample(grid, aspect);
        oriented = sample.grid;
        withLines = renderPNG(SizePickerScene(grid, aspect), "scene");
        bare = renderPNG(ui::ScreenScene({.places = {sample.place},
                                          .aspect = aspect,
                                          .label = sample.label,
                                          .gap = 10,
                                          .cornerRadius = 14}),
                         "bare");
    }
    bool lineAt(int x, int y) const {
        const Pixel a = pixelAt(withLines.get(), x, y), b = pixelAt(bare.get(), x, y);
        return a.r != b.r || a.g != b.g || a.b != b.b;
    }
    double band() const { return std::max(0.035 * size.height, 6.0); }
    int columnX(int i) const {
        return static_cast<int>(view::rounded(i * size.width / oriented.columns));
    }
    int rowY(int j) const {
        return static_cast<int>(view::rounded(j * (size.height - band()) / oriented.rows + band()));
    }
    bool nearRowLine(int y) const {
        for (int j = 1; j < oriented.rows; ++j)
            if (std::abs(y - rowY(j)) <= 1) return true;
        return false;
    }

    platform::testing_support::TemporaryFolder folder;
    view::Size size;
    PickerGrid oriented;
    Surface withLines{nullptr, cairo_surface_destroy};
    Surface bare{nullptr, cairo_surface_destroy};
};

TEST_F(SceneLines, VerticalLinesAreDashedThreeOnThreeOffBelowTheMenuBand) {
    draw({6, 4}, 1.6);
    const double t = band();
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE("column line " + std::to_string(i));
        const int x = columnX(i);
        for (int k = 0; t + 6 * k + 6 < size.height; ++k) {
            const int on = static_cast<int>(std::ceil(t + 6 * k));
            const int off = static_cast<int>(std::ceil(t + 6 * k + 3));
            if (nearRowLine(on) || nearRowLine(off)) continue;
            EXPECT_TRUE(lineAt(x, on)) << "y " << on;
            EXPECT_FALSE(lineAt(x, off)) << "y " << off;
            // One pixel wide, on whole pixels.
            EXPECT_FALSE(lineAt(x - 1, on)) << "y " << on;
            EXPECT_FALSE(lineAt(x + 1, on)) << "y " << on;
        }
        for (int y = 0; y < static_cast<int>(std::floor(t)); ++y)
            EXPECT_FALSE(lineAt(x, y)) << "y " << y;
    }
}

TEST_F(SceneLines, HorizontalLinesRunTheWholeWidthFromTheLeftEdge) {
    draw({6, 4}, 1.6);
    for (int j = 1; j < 4; ++j) {
        SCOPED_TRACE("row line " + std::to_string(j));
        const int y = rowY(j);
        EXPECT_TRUE(lineAt(20 * 6 + 1, y));   // the 21st dash
        EXPECT_FALSE(lineAt(20 * 6 + 4, y));  // and the gap after it
        EXPECT_FALSE(lineAt(20 * 6 + 1, y - 1));
        EXPECT_FALSE(lineAt(20 * 6 + 1, y + 1));
    }
}

TEST_F(SceneLines, OneColumnDrawsNoVerticalLine) {
    draw({1, 4}, 1.6);
    for (int y = static_cast<int>(band()) + 2; y < size.height - 2; ++y) {
        if (nearRowLine(y)) continue;
        for (int x = 0; x < size.width; ++x)
            if (lineAt(x, y)) FAIL() << "a line at " << x << ", " << y;
    }
}

TEST_F(SceneLines, APortraitScreenDrawsTheSwappedGrid) {
    draw({6, 4}, 0.625);
    ASSERT_EQ(oriented, (PickerGrid{4, 6}));
    const int y = static_cast<int>(std::ceil(band()));  // the first dash of every column line
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(lineAt(columnX(i), y)) << i;
    EXPECT_FALSE(
        lineAt(static_cast<int>(view::rounded(size.width / 6)), y));  // where a sixth would be
    for (int j = 1; j < 6; ++j) EXPECT_TRUE(lineAt(1, rowY(j))) << j;
}

TEST_F(SceneLines, TheSampleFillsItsColumnsAndNoOthers) {
    struct Case {
        PickerGrid grid;
        int covered;
    };
    // The same screen with no window on it, at the size every case draws at.
    size = {600, 375};
    const Surface empty =
        renderPNG(ui::ScreenScene({.aspect = 1.6, .gap = 10, .cornerRadius = 14}), "empty");
    for (const Case& c : {Case{{6, 4}, 4}, Case{{4, 3}, 2}, Case{{8, 6}, 5}, Case{{12, 8}, 8}}) {
        SCOPED_TRACE(c.grid.title());
        draw(c.grid, 1.6);
        const int y = static_cast<int>(band() + (size.height - band()) / c.grid.rows / 2) + 3;
        for (int column = 0; column < c.grid.columns; ++column) {
            const int x = static_cast<int>((column + 0.5) * size.width / c.grid.columns);
            const Pixel a = pixelAt(bare.get(), x, y), b = pixelAt(empty.get(), x, y);
            const bool filled = a.r != b.r || a.g != b.g || a.b != b.b;
            EXPECT_EQ(filled, column < c.covered) << "column " << column;
        }
    }
}

}  // namespace
}  // namespace kesta
