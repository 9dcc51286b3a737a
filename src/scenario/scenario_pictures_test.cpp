#include "scenario/scenario_pictures.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using platform::testing_support::TemporaryFolder;

std::shared_ptr<const platform::sim::DesktopPicture> picture(double scale) {
    auto desktop = platform::sim::SimDesktop::reset();
    desktop->addScreen({.frame = {0, 0, 320, 200}});
    auto drawn = platform::sim::drawDesktop(*desktop, scale);
    EXPECT_TRUE(drawn.hasValue());
    return std::make_shared<const platform::sim::DesktopPicture>(std::move(*drawn));
}

TEST(ScenarioPictureWriter, WritesEveryPictureHandedOverAndNamesTheOnesItCannot) {
    TemporaryFolder temp;
    const auto small = picture(1), large = picture(2);
    ScenarioPictureWriter writer;
    // More than may wait at a time: the feeding waits for room, nothing is dropped.
    for (int i = 0; i < 5; ++i)
        writer.write(i % 2 ? large : small, temp.path() / ("p" + std::to_string(i) + ".png"));
    writer.write(small, temp.path() / "no such folder" / "p.png");
    const auto failed = writer.finish();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].first, temp.path() / "no such folder" / "p.png");
    EXPECT_NE(failed[0].second.find("cannot write"), std::string::npos) << failed[0].second;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto file = temp.path() / ("p" + std::to_string(i) + ".png");
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_GT(std::filesystem::file_size(file), 100u);
    }
    // Finished, it writes nothing more and says so.
    writer.write(small, temp.path() / "late.png");
    const auto late = writer.finish();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "late.png"));
}

}  // namespace
}  // namespace kesta
