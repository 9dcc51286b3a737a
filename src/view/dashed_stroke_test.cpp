// Dashed strokes: a one-point line on a half-point offset fills whole pixels, its
// dashes and gaps keep their length at every scale from where the line starts, and the
// layout dump names the pattern.
#include <gtest/gtest.h>

#include <cmath>

#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelAt;

const StrokeStyle kGridLine{.lineWidth = 1,
                            .cap = CAIRO_LINE_CAP_BUTT,
                            .join = CAIRO_LINE_JOIN_MITER,
                            .miterLimit = 10,
                            .dash = {3, 3}};

// A vertical line at x 10.5 from y `top` to the bottom, in white at 0.42 over black.
View gridLine(double top) {
    return ZStack(Alignment::topLeading(), Rectangle().fill(ColorValue(Color::black())),
                  PathShape([top](Rect r) {
                      Path p;
                      p.moveTo({r.minX() + 10.5, r.minY() + top});
                      p.lineTo({r.minX() + 10.5, r.maxY()});
                      return p;
                  }).stroke(ColorValue(Color::white(0.42)), kGridLine));
}

TEST(DashedStrokes, HalfPointLinesFillWholePixelsInDashesFromTheirStart) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ViewHost host;
        host.setRoot(gridLine(4).frame(20, 40));
        CairoSurface s = host.render({20, 40}, scale);
        const int lit = static_cast<int>(std::lround(0.42 * 255));
        auto at = [&](double x, double y) {
            return pixelAt(s.get(), static_cast<int>(x * scale), static_cast<int>(y * scale)).r;
        };
        for (int k = 0; k < 5; ++k) {
            const double on = 4 + 6 * k, off = on + 3;
            SCOPED_TRACE(k);
            EXPECT_NEAR(at(10, on), lit, 1);
            EXPECT_NEAR(at(10, on + 2.5), lit, 1);
            EXPECT_EQ(at(10, off), 0);
            EXPECT_EQ(at(10, off + 2.5), 0);
            // Exactly one point wide.
            EXPECT_EQ(at(9.5, on), 0);
            EXPECT_EQ(at(11, on), 0);
        }
        EXPECT_EQ(at(10, 3.5), 0);  // nothing above its start
    }
}

TEST(DashedStrokes, TheLayoutDumpNamesThePattern) {
    ViewHost host;
    host.setRoot(gridLine(0).frame(20, 40));
    host.layout({20, 40});
    EXPECT_NE(host.layoutDump().find("stroke=1 dash=3,3"), std::string::npos) << host.layoutDump();
    host.setRoot(Rectangle().stroke(ColorValue(Color::white()), 1).frame(20, 40));
    host.layout({20, 40});
    EXPECT_EQ(host.layoutDump().find("dash="), std::string::npos);
}

}  // namespace
}  // namespace view
