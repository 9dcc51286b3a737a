// The app's marks: the status glyph's pixels, the tile's two forms.
#include "ui/panel/marks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/test_support.h"
#include "view/host.h"
#include "view/test_support.h"

namespace ui {
namespace {

using namespace view;
using view::testing_support::pixelAt;
namespace fs = std::filesystem;

TEST(KestaGlyph, AtEighteenPointsIsAFifteenByEighteenTemplateWithASofterLowerBlock) {
    auto mark = orrinvel::OrrinvelMark::image(18, kestaGlyph());
    EXPECT_EQ(mark.accessibilityDescription(), "Orrinvel Kesta");
    EXPECT_EQ(mark.size(), (Size{15, 18}));
    auto rendered = mark.render(2);
    ASSERT_TRUE(rendered);
    auto image = *rendered;
    EXPECT_TRUE(image->isTemplate());
    EXPECT_EQ(image->pixelSize(), (Size{30, 36}));
    // Where a glyph point lands in the image, in pixels.
    const double s = 0.52 * 18 / 14.3;
    const double ox = (15 - 19.2 * s) / 2, oy = (18 - 12 * s) / 2;
    auto alphaAt = [&](double gx, double gy) {
        // The pixel whose centre lies nearest.
        return pixelAt(image->surface(), static_cast<int>(std::lround(2 * (ox + (gx - 6.4) * s) - 0.5)),
                       static_cast<int>(std::lround(2 * (oy + (gy - 10) * s) - 0.5)))
            .a;
    };
    struct Case {
        const char* where;
        double x, y;
        int alpha;
    };
    const Case cases[] = {
        {"tall block", 10.85, 16, 255},
        {"upper right block", 21.15, 12.7, 255},
        {"lower right block", 21.15, 19.3, 153},
        {"between the right blocks", 21.15, 16.0, 0},
        {"between left and right", 16.0, 16, 0},
        {"above the glyph", 10.85, 8.5, 0},
    };
    // A gap is 1.7 pixels wide: its middle pixel is clear but for edge smoothing.
    for (const auto& c : cases) EXPECT_NEAR(alphaAt(c.x, c.y), c.alpha, c.alpha ? 1 : 24) << c.where;
}

TEST(KestaMarkTile, ABundleCarriesAnIconInEitherResource) {
    platform::testing_support::TemporaryFolder dir;
    struct Case {
        const char* resource;
        bool has;
    };
    const Case cases[] = {{"AppIcon.icns", true}, {"Assets.car", true}, {"AppIcon.png", false},
                          {nullptr, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource ? c.resource : "nothing");
        fs::path app = dir.path() / ("T" + std::to_string(n++) + ".app");
        fs::create_directories(app / "Contents" / "MacOS");
        fs::create_directories(app / "Contents" / "Resources");
        std::ofstream(app / "Contents" / "Info.plist")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>";
        if (c.resource) std::ofstream(app / "Contents" / "Resources" / c.resource) << "x";
        auto bundle = platform::Bundle::forExecutable(app / "Contents" / "MacOS" / "T");
        EXPECT_EQ(bundleHasAppIcon(bundle), c.has);
    }
}

TEST(KestaMarkTile, WithoutAnIconTheBuildShowsTheAccentTile) {
    // The test program is no bundle: it carries neither resource.
    ASSERT_FALSE(kestaMarkTileHasAppIcon());
    ViewHost host;
    host.setRoot(KestaMarkTile(32).id("tile"));
    host.layout({100, 100});
    EXPECT_EQ(view::testing_support::frameOf(host, "tile").size, (Size{32, 32}));
    EXPECT_NE(host.layoutDump().find("Symbol (") , std::string::npos);
    EXPECT_NE(host.layoutDump().find("\"rectangle.split.2x2\""), std::string::npos);
    EXPECT_NE(host.layoutDump().find("radius=9.6 continuous"), std::string::npos);
    EXPECT_EQ(host.accessibilityDump(), "");
}

TEST(KestaMarkTile, TheIconFormOverflowsItsFrameAndIsHidden) {
    ViewHost host;
    host.setRoot(KestaMarkTile(40, true).id("tile"));
    host.layout({100, 100});
    EXPECT_EQ(view::testing_support::frameOf(host, "tile"), (Rect{30, 30, 40, 40}));
    auto images = host.findAll("Image");
    ASSERT_EQ(images.size(), 1u);
    view::testing_support::expectRectNear(images[0]->frame, {26.4, 26.4, 47.2, 47.2});
    EXPECT_EQ(host.accessibilityDump(), "");
}

}  // namespace
}  // namespace ui
