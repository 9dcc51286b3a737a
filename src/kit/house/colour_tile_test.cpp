// The colour square: its corner radius and symbol size follow its side, a tile that is off
// turns the grey of its appearance, and accessibility never reads it.
#include "kit/house/colour_tile.h"

#include <gtest/gtest.h>

#include "kit/house/palette.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::pixelAt;

Rect symbolFrame(const ViewHost& host) {
    auto symbols = host.findAll("Symbol");
    EXPECT_EQ(symbols.size(), 1u);
    return symbols.empty() ? Rect{} : symbols.front()->frame;
}

TEST(ColourTile, RadiusAndSymbolFollowTheSide) {
    struct Case {
        double size;
        const char* radius;
        double symbolPoints;
    };
    for (const auto& c :
         {Case{30, "radius=9 continuous", 14.4}, Case{44, "radius=13.2 continuous", 21.12}}) {
        SCOPED_TRACE(c.size);
        ViewHost tile;
        tile.setRoot(ColourTile("gearshape.fill", House::accent(), c.size, true));
        const Size fitting = tile.fittingSize();
        EXPECT_EQ(fitting, (Size{c.size, c.size}));
        tile.layout(fitting);
        EXPECT_NE(tile.layoutDump().find(c.radius), std::string::npos) << tile.layoutDump();

        // The symbol is as large as the same symbol set at the expected point size, and
        // centred on the tile.
        ViewHost reference;
        reference.setRoot(Symbol("gearshape.fill",
                                 {.pointSize = c.symbolPoints, .weight = FontWeight::semibold}));
        const Size expected = reference.fittingSize();
        const Rect symbol = symbolFrame(tile);
        EXPECT_NEAR(symbol.width(), expected.width, 1e-9);
        EXPECT_NEAR(symbol.height(), expected.height, 1e-9);
        EXPECT_NEAR(symbol.midX(), c.size / 2, 1e-9);
        EXPECT_NEAR(symbol.midY(), c.size / 2, 1e-9);
    }
}

TEST(ColourTile, OffIsTheAppearancesGreyAndOnIsTheColour) {
    struct Case {
        bool isOn;
        Appearance appearance;
        int red, green, blue;
    };
    // The accent of the test: pure red, so grey and colour cannot be confused.
    const Case cases[] = {
        {true, Appearance::light, 255, 0, 0},
        {true, Appearance::dark, 255, 0, 0},
        {false, Appearance::light, 199, 199, 199},
        {false, Appearance::dark, 82, 82, 82},
        // An appearance that matches neither counts as light.
        {false, Appearance::other, 199, 199, 199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isOn << " " << appearanceName(c.appearance));
        ViewHost host;
        host.setAppearance(c.appearance);
        host.setRoot(ColourTile("gearshape.fill", Color::rgb255(255, 0, 0), 40, c.isOn));
        auto surface = host.render({40, 40}, 1);
        // Below the highlight and beside the symbol: the tile's own fill.
        const auto p = pixelAt(surface.get(), 4, 30);
        EXPECT_NEAR(p.r, c.red, 1);
        EXPECT_NEAR(p.g, c.green, 1);
        EXPECT_NEAR(p.b, c.blue, 1);
        EXPECT_EQ(p.a, 255);
    }
}

TEST(ColourTile, IsHiddenFromAccessibility) {
    ViewHost host;
    host.setRoot(ColourTile("gearshape.fill", House::accent(), 30, true));
    host.layout({30, 30});
    EXPECT_EQ(host.accessibilityDump(), "");
}

}  // namespace
}  // namespace house
