#include "geometry/snap_geometry.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Point;
using platform::Rect;

SnapScreen screenAt(Rect frame) {
    SnapScreen s;
    s.id = "screen";
    s.frame = frame;
    s.visibleFrame = frame;
    return s;
}

TEST(SnapGeometryTest, ApplyGap) {
    const GapDimension both = GapDimension::both;
    struct Case {
        Rect rect;
        GapDimension dimensions;
        GapEdges inner;
        double gap;
        Rect result;
    };
    const Case cases[] = {
        {{0, 0, 960, 875}, both, GapEdges::right, 10, {10, 10, 945, 855}},
        {{960, 0, 960, 875}, both, GapEdges::left, 10, {965, 10, 945, 855}},
        {{0, 0, 1440, 875}, both, GapEdges{}, 10, {10, 10, 1420, 855}},
        {{0, 438, 1440, 437}, both, GapEdges::bottom, 10, {10, 443, 1420, 422}},
        {{0, 0, 1440, 437}, both, GapEdges::top, 10, {10, 10, 1420, 422}},
        {{480, 0, 480, 875}, both, GapEdges::left | GapEdges::right, 10, {485, 10, 470, 855}},
        {{0, 0, 720, 437}, both, GapEdges::all, 8, {4, 4, 712, 429}},
        // Only the gapped dimensions give half a gap back.
        {{100, 0, 800, 875}, GapDimension::vertical, GapEdges::all, 10, {100, 5, 800, 865}},
        {{0, 100, 1440, 600}, GapDimension::horizontal, GapEdges::all, 10, {5, 100, 1430, 600}},
        {{0, 0, 1440, 875}, GapDimension{}, GapEdges::all, 10, {0, 0, 1440, 875}},
        {{0, 0, 1440, 875}, both, GapEdges::right, 0, {0, 0, 1440, 875}},
        {{0, 0, 1440, 875}, both, GapEdges::right, 7, {7, 7, 1429.5, 861}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect << " " << c.dimensions << " " << c.inner << " " << c.gap);
        EXPECT_EQ(SnapGeometry::applyGap(c.rect, c.dimensions, c.inner, c.gap), c.result);
    }
    EXPECT_TRUE(SnapGeometry::applyGap({0, 0, 15, 100}, both, GapEdges::right, 10).isNull());
}

TEST(SnapGeometryTest, FlipsBetweenCoordinateSystems) {
    EXPECT_EQ(SnapGeometry::flipped({10, 20, 30, 40}, 900), Rect(10, 840, 30, 40));
    EXPECT_EQ(SnapGeometry::flipped({1440, -180, 1920, 1080}, 900), Rect(1440, 0, 1920, 1080));
    EXPECT_EQ(SnapGeometry::flipped({10, 60, -10, -40}, 900), Rect(0, 840, 10, 40));
    const Rect r{-1000.5, 100.25, 1000, 700};
    EXPECT_EQ(SnapGeometry::flipped(SnapGeometry::flipped(r, 1117), 1117), r);
    EXPECT_TRUE(SnapGeometry::flipped(Rect::null(), 900).isNull());
    EXPECT_EQ(SnapGeometry::flippedPoint({5, 100}, 900), (Point{5, 800}));
    EXPECT_EQ(SnapGeometry::flippedPoint(SnapGeometry::flippedPoint({5, 100}, 900), 900),
              (Point{5, 100}));
}

TEST(SnapGeometryTest, ScreenOfARectangle) {
    const std::vector<SnapScreen> pair = {screenAt({0, 0, 1000, 1000}),
                                          screenAt({1000, 0, 1000, 1000})};
    const std::vector<SnapScreen> mirrored = {screenAt({0, 0, 1000, 1000}),
                                              screenAt({0, 0, 1000, 1000})};
    struct Case {
        const char* name;
        const std::vector<SnapScreen>* screens;
        Rect rect;
        int index;
    };
    const std::vector<SnapScreen> none;
    const Case cases[] = {
        {"no screens", &none, {0, 0, 10, 10}, 0},
        {"wholly on the second", &pair, {1200, 100, 300, 300}, 1},
        {"60 % on the second", &pair, {600, 100, 1000, 100}, 1},
        {"60 % on the first", &pair, {400, 100, 1000, 100}, 0},
        {"an even split keeps the first", &pair, {500, 100, 1000, 100}, 0},
        {"off every screen", &pair, {5000, 5000, 100, 100}, 0},
        {"zero area off every screen", &pair, {5000, 5000, 0, 0}, 0},
        {"zero area inside the second", &pair, {1500, 500, 0, 0}, 1},
        {"zero area across the seam", &pair, {900, 500, 200, 0}, 0},
        {"the first of two containing frames", &mirrored, {10, 10, 10, 10}, 0},
        {"null", &pair, Rect::null(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapGeometry::screenIndex(*c.screens, c.rect), c.index);
    }
}

TEST(SnapGeometryTest, ScreenContainingAPointIncludesEdges) {
    const std::vector<SnapScreen> pair = {screenAt({0, 0, 1000, 1000}),
                                          screenAt({1000, 0, 1000, 1000})};
    EXPECT_EQ(SnapGeometry::screenIndexContaining(pair, {1000, 500}), 0);
    EXPECT_EQ(SnapGeometry::screenIndexContaining(pair, {2000, 1000}), 1);
    EXPECT_EQ(SnapGeometry::screenIndexContaining(pair, {1500, 0}), 1);
    EXPECT_EQ(SnapGeometry::screenIndexContaining(pair, {-0.5, 10}), std::nullopt);
    EXPECT_EQ(SnapGeometry::screenIndexContaining({}, {0, 0}), std::nullopt);
}

TEST(SnapGeometryTest, ReadingOrder) {
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"side by side", {{0, 0, 1440, 900}, {1440, 0, 1920, 1080}}, {0, 1}},
        {"side by side, right one first", {{1440, 0, 1920, 1080}, {0, 0, 1440, 900}}, {1, 0}},
        {"one wholly above, further right", {{0, 0, 1440, 900}, {2000, 900, 1920, 1080}}, {1, 0}},
        {"one wholly below, further left", {{0, 0, 1440, 900}, {-3000, -1080, 1920, 1080}}, {0, 1}},
        {"three sharing height",
         {{0, 0, 1440, 900}, {1440, 0, 1920, 1080}, {-1000, 100, 1000, 700}},
         {2, 0, 1}},
        {"a row under a row",
         {{0, 0, 1000, 800}, {1000, 800, 1000, 800}, {1000, 0, 1000, 800}, {0, 800, 1000, 800}},
         {3, 1, 0, 2}},
        {"equal x keeps the given order", {{0, 0, 100, 100}, {0, 50, 100, 100}}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SnapScreen> screens;
        for (const Rect& f : c.frames) screens.push_back(screenAt(f));
        EXPECT_EQ(SnapGeometry::readingOrder(screens), c.order);
    }
}

TEST(SnapGeometryTest, Neighbours) {
    using N = SnapGeometry::Neighbours;
    const std::vector<SnapScreen> one = {screenAt({0, 0, 1440, 900})};
    const std::vector<SnapScreen> two = {screenAt({0, 0, 1440, 900}),
                                         screenAt({1440, 0, 1920, 1080})};
    // Indices A = 0, B = 1, C = 2; reading order C, A, B.
    const std::vector<SnapScreen> three = {screenAt({0, 0, 1440, 900}),
                                           screenAt({1440, 0, 1920, 1080}),
                                           screenAt({-1000, 100, 1000, 700})};
    struct Case {
        const std::vector<SnapScreen>* screens;
        int current;
        std::optional<N> neighbours;
    };
    const Case cases[] = {
        {&one, 0, std::nullopt},   {&two, 0, N{1, 1}},
        {&two, 1, N{0, 0}},        {&two, 7, N{0, 0}},
        {&three, 0, N{2, 1}},      {&three, 1, N{0, 2}},  // B wraps on to C
        {&three, 2, N{1, 0}},                             // C wraps back to B
        {&three, 3, std::nullopt}, {&three, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screens->size() << " screens, current " << c.current);
        EXPECT_EQ(SnapGeometry::neighbours(c.current, *c.screens), c.neighbours);
    }
}

TEST(SnapGeometryTest, NeighboursOfManyScreens) {
    // More screens than fit the inline buffer: a row of 20, left to right.
    std::vector<SnapScreen> row;
    for (int i = 19; i >= 0; --i) row.push_back(screenAt({i * 100.0, 0, 100, 100}));
    // Index 19 is leftmost, index 0 rightmost.
    EXPECT_EQ(SnapGeometry::neighbours(19, row), (SnapGeometry::Neighbours{0, 18}));
    EXPECT_EQ(SnapGeometry::neighbours(0, row), (SnapGeometry::Neighbours{1, 19}));
}

}  // namespace
}  // namespace kesta
