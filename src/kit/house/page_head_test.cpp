// The page head: a long detail wraps and the head grows; the tile is the large one.
#include "kit/house/page_head.h"

#include <gtest/gtest.h>

#include "kit/house/palette.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::expectRectNear;

TEST(PageHead, ALongDetailWrapsAndTheHeadGrows) {
    const auto heightFor = [](const std::string& detail, std::string& dump) {
        ViewHost host;
        host.setRoot(PageHead("gearshape.fill", House::accent(), "General", detail,
                              Rectangle().fill(Color::black()).frame(50, 24)));
        const Size size = host.fittingSize({420, std::nullopt});
        host.layout(size);
        dump = host.layoutDump();
        expectRectNear(host.find("tile")->frame, {14, host.find("tile")->frame.minY(), 44, 44});
        return size.height;
    };
    std::string shortDump, longDump;
    const double one = heightFor("Start at login.", shortDump);
    const double many = heightFor(
        "Orrinvel Kesta starts when you log in, keeps its icon in the menu bar and moves the "
        "windows "
        "of other applications when you press a shortcut, drag a window to an edge or pick a size.",
        longDump);
    EXPECT_EQ(one, 14 + 44 + 14);
    EXPECT_GT(many, one);
    EXPECT_NE(longDump.find("lines="), std::string::npos) << longDump;
    EXPECT_EQ(longDump.find("truncated"), std::string::npos) << longDump;
}

}  // namespace
}  // namespace house
