#include "kit/services/brand.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

TEST(BrandTest, BundleIdentifiersOfTheFamily) {
    EXPECT_EQ(Brand::bundleID("tessel"), "app.quennorbask.tessel");
    EXPECT_TRUE(Brand::isFamilyBundleID(std::string(Brand::bundleIDPrefix) + "penmar"));
    EXPECT_FALSE(Brand::isFamilyBundleID(std::nullopt));
    EXPECT_FALSE(Brand::isFamilyBundleID("App.quennorbask.penmar"));
    EXPECT_FALSE(Brand::isFamilyBundleID("app.quennorbask"));
    EXPECT_EQ(UpdateChannel::name, "orrinvel");
    EXPECT_EQ(Brand::name, "Orrinvel");
}

TEST(BrandTest, FamilyAppsAreFoundInTheWorkspace) {
    auto desktop = platform::sim::SimDesktop::reset();
    EXPECT_EQ(FamilyApp::running("tessel"), std::nullopt);
    EXPECT_EQ(FamilyApp::installedURL("tessel"), std::nullopt);
    const pid_t first = desktop->launch({.bundleIdentifier = "app.quennorbask.tessel", .localizedName = "Tessel"});
    desktop->launch({.bundleIdentifier = "app.quennorbask.tessel"});
    desktop->installApplication("app.quennorbask.tessel", "file:///Applications/Orrinvel%20Tessel.app/");
    ASSERT_TRUE(FamilyApp::running("tessel").has_value());
    EXPECT_EQ(FamilyApp::running("tessel")->processIdentifier, first);
    EXPECT_EQ(FamilyApp::installedURL("tessel"), "file:///Applications/Orrinvel%20Tessel.app/");
}

}  // namespace
}  // namespace orrinvel
