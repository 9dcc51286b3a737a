// The edge scroll: its insets follow the bar's measured height, its blurs take no
// hits, and the blur's mask and filter caching.
#include "kit/house/edge_scroll.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "platform/published.h"
#include "platform/run_loop.h"

#include "view/host.h"
#include "view/input.h"
#include "view/state.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;

std::string blurLine(const std::string& dump, const std::string& edge) {
    std::smatch m;
    if (std::regex_search(dump, m, std::regex("SoftEdgeBlur \\(([^)]*)\\) edge=" + edge + " radius=([0-9.]+)")))
        return m[1].str() + " r" + m[2].str();
    return "";
}

TEST(EdgeScroll, InsetsFollowTheBarHeight) {
    struct Page : platform::ObservableObject {
        platform::Published<double> barHeight{*this, 40};
    } page;
    ViewHost host;
    host.setRoot(Observing("Page", {&page}, [&](const Environment&) {
        return EdgeScroll(ScrollIndicators::never, ColorFill(ColorValue(Color::white())).frame(300, 100).id("content"),
                          ColorFill(ColorValue(Color::black())).frame({.height = page.barHeight.get()}).id("bar"));
    }));
    host.layout({300, 400});
    // The first layout measures the bar; the update after it insets the content.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(testing_support::frameOf(host, "content").minY(), 40);
    std::string dump = host.layoutDump();
    EXPECT_EQ(blurLine(dump, "top"), "0, 0, 300, 40 r10") << dump;
    EXPECT_EQ(blurLine(dump, "bottom"), "0, 384, 300, 16 r6");
    EXPECT_NE(dump.find("bounces=no"), std::string::npos);  // shorter than the view
    // A taller bar moves the margin and the top blur with it.
    page.barHeight.set(64);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(testing_support::frameOf(host, "content").minY(), 64);
    EXPECT_EQ(blurLine(host.layoutDump(), "top"), "0, 0, 300, 64 r10");
    // The blurs take no hits: under the bottom one the content (or nothing) is hit.
    const Element* hit = host.hitTest({150, 392});
    EXPECT_TRUE(hit == nullptr || hit->node().typeName() != "SoftEdgeBlur");
}

// Scrolled, the content runs under the bar and the bottom edge while the blurs and
// the fade stay where they are; it stops with its end 16 points above the bottom, and
// a view focused under the bar is brought out below it.
TEST(EdgeScroll, TheContentScrollsUnderTheBarAndItsEdgesStay) {
    std::vector<View> rows;
    std::array<bool, 20> focused{};
    for (size_t i = 0; i < focused.size(); ++i) {
        bool* f = &focused[i];
        rows.push_back(withInput(ColorFill(ColorValue(Color::white())).frame(300, 40).id("row" + std::to_string(i)),
                                 {.focus = Binding<bool>{[f] { return *f; }, [f](bool v) { *f = v; }}}));
    }
    ViewHost host;
    host.setRoot(EdgeScroll(ScrollIndicators::never, VStack({.spacing = 0}, rows),
                            ColorFill(ColorValue(Color::black())).frame({.height = 50}).id("bar")));
    host.layout({300, 400});
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(testing_support::frameOf(host, "row0").minY(), 50);
    struct Step {
        const char* name;
        double lines;  // down the page
        double firstRow;
    };
    // 800 points of rows with 50 above and 16 below in 400: at most 466 to scroll.
    for (const Step& s : {Step{"ten lines", 10, 50 - 100}, Step{"to the end", 1000, 50 - 466},
                          Step{"back to the top", -1000, 50}}) {
        SCOPED_TRACE(s.name);
        host.handlePointer({.kind = PointerEvent::Kind::scroll, .location = {150, 200}, .scroll = {.y = -s.lines}});
        EXPECT_NEAR(testing_support::frameOf(host, "row0").minY(), s.firstRow, 0.01);
        const std::string dump = host.layoutDump();
        EXPECT_EQ(blurLine(dump, "top"), "0, 0, 300, 50 r10") << dump;
        EXPECT_EQ(blurLine(dump, "bottom"), "0, 384, 300, 16 r6");
        EXPECT_EQ(testing_support::frameOf(host, "bar").minY(), 0);
    }
    // Scrolled on, then the third row takes the focus: it comes out just below the bar.
    host.handlePointer({.kind = PointerEvent::Kind::scroll, .location = {150, 200}, .scroll = {.y = -20}});
    focused[2] = true;
    host.setRoot(EdgeScroll(ScrollIndicators::never, VStack({.spacing = 0}, rows),
                            ColorFill(ColorValue(Color::black())).frame({.height = 50}).id("bar")));
    host.update();
    host.update();
    EXPECT_NEAR(testing_support::frameOf(host, "row2").minY(), 50, 0.01);
}

TEST(EdgeScroll, MaskIsOpaqueAtTheNamedEdge) {
    auto top = softEdgeMask(VerticalEdge::top);
    auto bottom = softEdgeMask(VerticalEdge::bottom);
    EXPECT_GT(top.front(), 250);
    EXPECT_LT(top.back(), 5);
    EXPECT_GT(bottom.back(), 250);
    EXPECT_LT(bottom.front(), 5);
    for (size_t i = 1; i < 64; ++i) EXPECT_LE(top[i], top[i - 1]);
}

TEST(EdgeScroll, BlurFilterIsBuiltOncePerEdgeAndRadius) {
    SoftEdgeBlurView v(true, true);
    v.configure(VerticalEdge::top, 10);
    v.configure(VerticalEdge::top, 10);
    EXPECT_EQ(v.filterBuilds(), 1);
    v.configure(VerticalEdge::bottom, 10);
    EXPECT_EQ(v.filterBuilds(), 2);
    // Without the filter, each configure tries again but builds nothing.
    SoftEdgeBlurView none(true, false);
    none.configure(VerticalEdge::top, 6);
    none.configure(VerticalEdge::top, 6);
    EXPECT_EQ(none.filterBuilds(), 0);
    EXPECT_EQ(none.radius(), 6);
    SoftEdgeBlurView plain;  // no backdrop: values kept, nothing drawn
    plain.configure(VerticalEdge::bottom, 6);
    EXPECT_EQ(plain.edge(), VerticalEdge::bottom);
    EXPECT_FALSE(plain.hasFilter());
}

}  // namespace
}  // namespace house
