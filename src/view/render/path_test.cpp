// A path's bounding box, kept as the path is made, is the box of every point it
// holds (control points too), however the path was made.
#include "view/render/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace view {
namespace {

// The box of the points of every element, read from the elements themselves.
Rect scannedBox(const Path& path) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& e : path.elements()) {
        const int n = e.op == Path::Op::curve ? 3 : (e.op == Path::Op::close ? 0 : 1);
        for (int i = 0; i < n; ++i) {
            x0 = std::min(x0, e.p[i].x), x1 = std::max(x1, e.p[i].x);
            y0 = std::min(y0, e.p[i].y), y1 = std::max(y1, e.p[i].y);
        }
    }
    if (x0 > x1) return Rect{};
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST(Path, TheBoundingBoxIsTheBoxOfEveryPointHowTheBuilderMadeIt) {
    struct Case {
        std::string name;
        std::function<Path()> make;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return Path{}; }},
        {"lines",
         [] {
             Path p;
             p.moveTo({3, 4});
             p.lineTo({-2, 9.5});
             p.lineTo({7, 1});
             p.close();
             return p;
         }},
        {"a curve whose control points reach past its ends",
         [] {
             Path p;
             p.moveTo({0, 0});
             p.curveTo({-5, 20}, {30, -8}, {10, 10});
             return p;
         }},
        {"an arc", [] {
             Path p;
             p.arc({10, 10}, 4, 0.3, 4.0);
             return p;
         }},
        {"a rectangle", [] {
             Path p;
             p.addRect({2.5, -1, 8, 3});
             return p;
         }},
        {"an ellipse", [] {
             Path p;
             p.addEllipse({-4, 6, 12, 5});
             return p;
         }},
        {"one path appended to another",
         [] {
             Path p, q;
             p.addRect({0, 0, 2, 2});
             q.moveTo({-3, 5});
             q.curveTo({-9, 1}, {4, 12}, {6, 6});
             p.append(q);
             return p;
         }},
        {"mirrored and moved",
         [] {
             Path p;
             p.moveTo({1, 2});
             p.curveTo({3, -4}, {5, 6}, {-7, 8});
             return p.transformed(-2, 0.5, 10, -3);
         }},
        {"a rounded rectangle", [] { return roundedRectPath({48, 24, 364, 862}, 26, CornerStyle::continuous); }},
        {"a shape", [] { return Shape::capsule().inset(1.5).path({0, 0, 40, 12}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Path p = c.make();
        EXPECT_EQ(p.boundingBox(), scannedBox(p));
        // A copy keeps it.
        const Path copy = p;
        EXPECT_EQ(copy.boundingBox(), scannedBox(p));
    }
}

bool samePoints(const Path& a, const Path& b) {
    const auto& x = a.elements();
    const auto& y = b.elements();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto& e, const auto& f) {
               return e.op == f.op && e.p[0] == f.p[0] && e.p[1] == f.p[1] && e.p[2] == f.p[2];
           });
}

// Rounded outlines are remembered between frames: each set of inputs, asked
// again in another order, among outlines that differ from it in one input only
// and after more outlines than are remembered, gives its own outline.
TEST(Path, ARememberedRoundedOutlineIsTheOneItsInputsMake) {
    struct Case {
        const char* name;
        Rect rect;
        double radius;
        CornerStyle style;
    };
    const Case cases[] = {
        {"a tile", {58, 173.9, 39.5, 44}, 9, CornerStyle::continuous},
        {"moved", {101.5, 173.9, 39.5, 44}, 9, CornerStyle::continuous},
        {"wider", {58, 173.9, 41.5, 44}, 9, CornerStyle::continuous},
        {"another radius", {58, 173.9, 39.5, 44}, 6, CornerStyle::continuous},
        {"circular corners", {58, 173.9, 39.5, 44}, 9, CornerStyle::circular},
        {"a negative size", {97.5, 217.9, -39.5, -44}, 9, CornerStyle::continuous},
        {"at the origin", {0, 0, 39.5, 44}, 9, CornerStyle::continuous},
        {"at minus zero", {-0.0, -0.0, 39.5, 44}, 9, CornerStyle::continuous},
    };
    std::vector<Path> first;
    for (const Case& c : cases) first.push_back(roundedRectPath(c.rect, c.radius, c.style));
    for (size_t i = 0; i < first.size(); ++i)
        for (size_t j = i + 1; j < first.size(); ++j) {
            // A negative size outlines the same box; the zeros are alike but for their sign.
            if (cases[j].name == std::string("a negative size") || cases[j].name == std::string("at minus zero"))
                continue;
            EXPECT_FALSE(samePoints(first[i], first[j])) << cases[i].name << " and " << cases[j].name;
        }
    for (int k = 0; k < 5000; ++k) roundedRectPath({k * 0.5, 10, 30, 20}, 4, CornerStyle::continuous);
    for (size_t n = first.size(); n-- > 0;) {
        SCOPED_TRACE(cases[n].name);
        const Path again = roundedRectPath(cases[n].rect, cases[n].radius, cases[n].style);
        EXPECT_TRUE(samePoints(again, first[n]));
        EXPECT_EQ(again.boundingBox(), first[n].boundingBox());
        EXPECT_EQ(std::signbit(again.elements().front().p[0].y), std::signbit(first[n].elements().front().p[0].y));
    }
}

}  // namespace
}  // namespace view
