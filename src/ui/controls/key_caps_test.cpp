// Key caps: minimum cap frames and the one accessibility element of a row of caps.
#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "ui/controls/key_caps.h"
#include "view/host.h"
#include "view/test_support.h"

namespace ui {
namespace {

using namespace view;

std::vector<Rect> capFrames(const ViewHost& host) {
    std::vector<Rect> out;
    for (const Element* e : host.findAll("FlexFrame")) out.push_back(e->frame);
    return out;
}

TEST(KeyCaps, CapsAreAtLeastOnePointNineTimesTheSizeAndThreePointsApart) {
    ViewHost host;
    host.setRoot(KeyCaps({"⌃", "⌥", "←", "Space"}, 11));
    host.layout({300, 60});
    auto caps = capFrames(host);
    ASSERT_EQ(caps.size(), 4u);
    const char* keys[] = {"⌃", "⌥", "←", "Space"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(keys[i]);
        // The text plus 6 points on either side, but never less than 1.9 × 11 square.
        double text =
            layoutText(keys[i], {.font = Font::system(11, FontWeight::medium, FontDesign::rounded)},
                       std::nullopt, std::nullopt)
                .size.width;
        EXPECT_NEAR(caps[i].width(), std::max(20.9, text + 12), 1e-6);
        EXPECT_NEAR(caps[i].height(), 20.9, 1e-9);
        if (i + 1 < 4) {
            EXPECT_NEAR(caps[i + 1].minX() - caps[i].maxX(), 3, 1e-9);
        }
        EXPECT_NEAR(caps[i].minY(), caps[0].minY(), 1e-9);
    }
    EXPECT_NEAR(caps[0].width(), 20.9, 1e-9);  // a narrow key keeps the minimum
    EXPECT_GT(caps[3].width(), 30);
    // Each cap sits on a module of radius size / 2.
    EXPECT_NE(host.layoutDump().find("RoundedRectangle ("), std::string::npos);
    EXPECT_NE(host.layoutDump().find("radius=5.5 continuous"), std::string::npos);
}

TEST(KeyCaps, AccessibilityReadsOneElementOfTheKeysJoinedByBlanks) {
    ViewHost host;
    host.setRoot(KeyCaps({"⌃", "⌥", "←"}, 11));
    host.layout({300, 60});
    EXPECT_EQ(host.accessibilityDump(), "group \"⌃ ⌥ ←\"\n");
}

}  // namespace
}  // namespace ui
