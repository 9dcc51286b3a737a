// The sidebar parts: an entry's plate for each selected and hovered state, its click and
// traits; the status module's dot.
#include "kit/house/sidebar.h"

#include <gtest/gtest.h>

#include "kit/house/colour_tile.h"
#include "kit/house/palette.h"
#include "view/host.h"
#include "view/input.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::expectRectNear;

int fillsOf(const ViewHost& host, const ColorValue& colour) {
    int n = 0;
    const DisplayList list = host.displayList();
    for (const auto& o : list.ops())
        if (const auto* f = std::get_if<op::Fill>(&o))
            if (const auto* c = std::get_if<ColorValue>(&f->paint); c && *c == colour) ++n;
    return n;
}

TEST(ColourSidebarItem, SelectedWinsOverHoveredAndAClickChooses) {
    struct Case {
        bool selected, hovered;
        std::size_t modules;
        int washes;
        const char* traits;
    };
    const Case cases[] = {
        {true, true, 1, 0, "traits=[button, selected]"},
        {true, false, 1, 0, "traits=[button, selected]"},
        {false, true, 0, 1, "traits=[button]"},
        {false, false, 0, 0, "traits=[button]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.hovered);
        int chosen = 0;
        ViewHost host;
        host.setRoot(
            ColourSidebarItem("General", "gearshape.fill", House::accent(), c.selected, [&] {
                ++chosen;
            }).frame({.width = 220}));
        host.layout({220, 40});
        if (c.hovered)
            host.handlePointer({.kind = PointerEvent::Kind::move, .location = {100, 20}});
        host.update();
        EXPECT_EQ(host.findAll("HouseModule").size(), c.modules);
        EXPECT_EQ(fillsOf(host, House::wash()), c.washes);
        EXPECT_NE(host.accessibilityDump().find(c.traits), std::string::npos)
            << host.accessibilityDump();
        expectRectNear(host.find("icon")->frame, {6, 6, 28, 28});
        host.handlePointer({.kind = PointerEvent::Kind::down, .location = {100, 20}});
        host.handlePointer({.kind = PointerEvent::Kind::up, .location = {100, 20}});
        EXPECT_EQ(chosen, 1);
    }
}

TEST(SidebarStatusModule, TheDotIsGreenWhenOnAndSitsPastTheTilesCorner) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        ViewHost host;
        host.setRoot(SidebarStatusModule(
                         "Orrinvel Kesta", on ? "Moving windows" : "Paused", on,
                         ColourTile("rectangle.split.2x2", House::accent(), 30, true).id("tile"))
                         .frame({.width = 240}));
        const Size size = host.fittingSize({240, std::nullopt});
        host.layout(size);
        const Rect tile = host.find("tile")->frame;
        expectRectNear(host.find("dot")->frame, {tile.maxX() - 7, tile.maxY() - 7, 10, 10});
        EXPECT_EQ(fillsOf(host, on ? SystemColor::green() : SystemColor::secondaryLabel()), 1);
        EXPECT_NEAR(tile.minX(), 10, 1e-9);
    }
}

}  // namespace
}  // namespace house
