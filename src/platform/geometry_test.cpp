#include "platform/geometry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

const Rect kNull = Rect::null();

TEST(RectTest, StandardisesNegativeSizes) {
    EXPECT_EQ(Rect(10, 20, -4, -6).standardized(), Rect(6, 14, 4, 6));
    Rect r{10, 20, -4, 6};
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.width(), 4);
    EXPECT_TRUE(kNull.standardized().isNull());
}

TEST(RectTest, NullAndEmptyAreDistinct) {
    EXPECT_TRUE(kNull.isNull());
    EXPECT_TRUE(kNull.isEmpty());
    EXPECT_FALSE(Rect(0, 0, 0, 5).isNull());
    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_FALSE(Rect(0, 0, 1, 1).isEmpty());
}

TEST(RectTest, PointContainmentIsHalfOpen) {
    struct Case {
        Rect rect;
        Point point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0}, true},
        {{0, 0, 10, 10}, {9.999, 9.999}, true},
        {{0, 0, 10, 10}, {10, 5}, false},
        {{0, 0, 10, 10}, {5, 10}, false},
        {{0, 0, 10, 10}, {-0.001, 5}, false},
        {{10, 10, -10, -10}, {0, 0}, true},
        {{0, 0, 0, 10}, {0, 5}, false},
        {kNull, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect << " " << c.point);
        EXPECT_EQ(c.rect.contains(c.point), c.inside);
    }
}

TEST(RectTest, PointContainmentIncludingEdges) {
    struct Case {
        Rect rect;
        Point point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 10}, true},
        {{0, 0, 10, 10}, {0, 10}, true},
        {{0, 0, 10, 10}, {10.001, 5}, false},
        {{10, 10, -10, -10}, {10, 0}, true},
        // An empty rectangle still holds the points of its edge.
        {{0, 0, 0, 10}, {0, 5}, true},
        {kNull, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect << " " << c.point);
        EXPECT_EQ(c.rect.containsIncludingEdges(c.point), c.inside);
    }
}

TEST(RectTest, RectContainmentIsClosed) {
    struct Case {
        Rect outer, inner;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true},
        {{0, 0, 10, 10}, {2, 2, 8, 8}, true},
        {{0, 0, 10, 10}, {2, 2, 8.5, 8}, false},
        {{0, 0, 10, 10}, {5, 5, 0, 0}, true},
        {{0, 0, 10, 10}, kNull, false},
        {kNull, {0, 0, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outer << " ⊇ " << c.inner);
        EXPECT_EQ(c.outer.contains(c.inner), c.inside);
    }
}

TEST(RectTest, IntersectionAndUnion) {
    struct Case {
        Rect a, b, intersection, unionRect;
        bool intersects;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}, true},
        // Touching edges: a zero-width strip, not null, and no overlap.
        {{0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}, {0, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {11, 0, 10, 10}, kNull, {0, 0, 21, 10}, false},
        {{0, 0, 10, 10}, kNull, kNull, {0, 0, 10, 10}, false},
        {{10, 10, -10, -10}, {0, 0, 5, 5}, {0, 0, 5, 5}, {0, 0, 10, 10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        Rect i = c.a.intersection(c.b);
        if (c.intersection.isNull()) {
            EXPECT_TRUE(i.isNull()) << i;
        } else {
            EXPECT_EQ(i, c.intersection);
        }
        EXPECT_EQ(c.a.unionWith(c.b), c.unionRect);
        EXPECT_EQ(c.b.unionWith(c.a), c.unionRect);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
    }
}

TEST(RectTest, InsetAndOffset) {
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(5, 5), Rect(5, 5, 0, 0));
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(5.5, 0).isNull());
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-1, -1), Rect(-1, -1, 12, 12));
    EXPECT_EQ(Rect(10, 10, -10, -10).offsetBy(1, 2), Rect(1, 2, 10, 10));
    EXPECT_TRUE(kNull.offsetBy(1, 1).isNull());
    EXPECT_TRUE(kNull.insetBy(1, 1).isNull());
}

TEST(GeometryJsonTest, StandardFormRoundTrips) {
    EXPECT_EQ(toJson(Rect(0, 0, 1440, 875)).dump(), "[[0,0],[1440,875]]");
    EXPECT_EQ(toJson(Rect(-10.5, 2, 0.25, 3)).dump(), "[[-10.5,2],[0.25,3]]");
    EXPECT_EQ(toJson(Size{400, 0.9}).dump(), "[400,0.9]");
    EXPECT_EQ(toJson(Point{-1, 1e20}).dump(), "[-1,1e+20]");

    const Rect r{12.75, -3, 800, 600.5};
    EXPECT_EQ(rectFromJson(toJson(r)), r);
    EXPECT_EQ(sizeFromJson(toJson(Size{3, 4})), (Size{3, 4}));
    EXPECT_EQ(pointFromJson(toJson(Point{5, 6})), (Point{5, 6}));
}

TEST(GeometryJsonTest, MalformedFormsDecodeToNothing) {
    const char* pairs[] = {"null", "[]", "[1]", "[1,2,3]", "[1,\"2\"]", "[true,1]",
                           "{\"width\":1,\"height\":2}"};
    for (const char* text : pairs) {
        SCOPED_TRACE(text);
        auto j = nlohmann::ordered_json::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded());
        EXPECT_FALSE(sizeFromJson(j).has_value());
        EXPECT_FALSE(pointFromJson(j).has_value());
        EXPECT_FALSE(rectFromJson(j).has_value());
    }
    const char* rects[] = {"[[0,0]]", "[[0,0],[1]]", "[[0,0],[1,2],[3,4]]", "[0,0,1,1]",
                           "[[0,0],null]"};
    for (const char* text : rects) {
        SCOPED_TRACE(text);
        auto j = nlohmann::ordered_json::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded());
        EXPECT_FALSE(rectFromJson(j).has_value());
    }
}

TEST(RoundingTest, HalvesGoAwayFromZero) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-2.5, -3}, {2.49, 2}, {-2.49, -2}};
    for (const auto& c : cases) EXPECT_EQ(roundHalfAwayFromZero(c.in), c.out) << c.in;
}

// Both are written out by hand: they must agree with the library, bit for bit, on every
// kind of value, down to the sign of a zero.
TEST(RoundingTest, MatchLibraryRoundingAndFloor) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,       -0.0,      0.3,        -0.3,      0.5,      -0.5,
                             0.49999999999999994,  -0.49999999999999994,  1.0,      -1.0,
                             2.5,       -2.5,      1439.5,     -1439.5,   1e15 + 0.5,
                             -1e15 - 0.5,          4503599627370495.5,    -4503599627370495.5,
                             0x1p52,    -0x1p52,   1e300,      -1e300,    inf,      -inf,
                             5e-324,    -5e-324};
    for (double v : values) {
        SCOPED_TRACE(v);
        const double r = roundHalfAwayFromZero(v), f = floorWhole(v);
        EXPECT_EQ(r, std::round(v));
        EXPECT_EQ(std::signbit(r), std::signbit(std::round(v)));
        EXPECT_EQ(f, std::floor(v));
        EXPECT_EQ(std::signbit(f), std::signbit(std::floor(v)));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(roundHalfAwayFromZero(nan)));
    EXPECT_TRUE(std::isnan(floorWhole(nan)));
}

}  // namespace
}  // namespace platform
