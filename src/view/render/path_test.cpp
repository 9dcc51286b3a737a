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

}  // namespace
}  // namespace view
