#include "app_model/displays.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace kesta {
namespace {

using platform::Rect;
using platform::sim::SimDesktop;
using platform::sim::SimScreen;

class DisplaysTest : public testing::Test {
protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        laptop = desktop->addScreen({.name = "Built-in Retina Display", .frame = {0, 0, 1512, 982},
                                     .visibleFrame = {0, 0, 1512, 949}, .builtIn = true,
                                     .uuid = "11111111-2222-3333-4444-555555555555"});
        middle = desktop->addScreen({.name = "Projector", .frame = {-1920, 0, 1920, 1080}, .hasUUID = false});
        external = desktop->addScreen({.name = "Studio", .frame = {1512, 0, 2560, 1440},
                                       .visibleFrame = {1512, 0, 2560, 1415},
                                       .uuid = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"});
    }
    std::shared_ptr<SimDesktop> desktop;
    std::uint32_t laptop = 0, middle = 0, external = 0;
};

TEST_F(DisplaysTest, KeepsThePlatformsOrderAndLeavesOutScreensWithoutNumberOrUUID) {
    const std::vector<KestaDisplay> expected{
        {"11111111-2222-3333-4444-555555555555", laptop, "Built-in Retina Display", Rect(0, 0, 1512, 982),
         Rect(0, 0, 1512, 949), true, true},
        {"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", external, "Studio", Rect(1512, 0, 2560, 1440),
         Rect(1512, 0, 2560, 1415), false, false},
    };
    EXPECT_EQ(currentDisplays(), expected);
    EXPECT_EQ(currentDisplays(), currentDisplays());  // nothing changed: equal lists

    desktop->updateScreen(laptop, [](SimScreen& s) { s.hasScreenNumber = false; });
    desktop->updateScreen(middle, [](SimScreen& s) { s.hasUUID = true; });
    auto now = currentDisplays();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].displayID, middle);
    EXPECT_EQ(now[1].displayID, external);
    EXPECT_FALSE(now[0].isMain);  // the main display is still the laptop's
}

TEST_F(DisplaysTest, DisplayIDNeedsANumberUnderScreenNumber) {
    auto screen = platform::screens().front();
    EXPECT_EQ(screenDisplayID(screen), laptop);
    screen.deviceDescription[platform::kScreenNumberKey] = "1";
    EXPECT_EQ(screenDisplayID(screen), std::nullopt);
    screen.deviceDescription[platform::kScreenNumberKey] = true;
    EXPECT_EQ(screenDisplayID(screen), std::nullopt);
    screen.deviceDescription.erase(platform::kScreenNumberKey);
    EXPECT_EQ(screenDisplayID(screen), std::nullopt);
    EXPECT_EQ(displayUUIDString(middle), std::nullopt);
}

}  // namespace
}  // namespace kesta
