#include "kit/system/mac_app_category.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/plist.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"

namespace orrinvel {
namespace {

TEST(MacAppCategoryTest, FromTheDeclaredCategory) {
    struct Case {
        std::optional<std::string> type;
        MacAppCategory expected;
    };
    const Case cases[] = {
        {"public.app-category.Games", MacAppCategory::games},
        {"PUBLIC.APP-CATEGORY.GAMES", MacAppCategory::games},
        {"public.app-category.puzzle-games", MacAppCategory::games},
        {"public.app-category.gamesx", MacAppCategory::other},
        {"public.app-category.weather", MacAppCategory::education},
        {"public.app-category.books", MacAppCategory::education},
        {"public.app-category.sports", MacAppCategory::entertainment},
        {"public.app-category.business", MacAppCategory::productivity},
        {"public.app-category.developer-tools", MacAppCategory::developerTools},
        {"public.app-category.lifestyle", MacAppCategory::other},
        {"app-category.utilities", MacAppCategory::other},
        {"", MacAppCategory::other},
        {std::nullopt, MacAppCategory::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.value_or("(none)"));
        EXPECT_EQ(macAppCategory(c.type), c.expected);
    }
    EXPECT_EQ(macAppCategory(std::string_view("developerTools")), MacAppCategory::developerTools);
    EXPECT_EQ(macAppCategory(std::string_view("Developer Tools")), std::nullopt);
    EXPECT_EQ(macAppCategory(std::string_view("developer-tools")), std::nullopt);
    EXPECT_EQ(allMacAppCategories().size(), 10u);
    EXPECT_EQ(allMacAppCategories().back(), MacAppCategory::other);
    EXPECT_EQ(title(MacAppCategory::social), "Social and Communication");
    EXPECT_EQ(shortTitle(MacAppCategory::creativity), "Creativity");
}

void makeApp(const std::filesystem::path& app, const std::string& category) {
    std::filesystem::create_directories(app / "Contents");
    std::ofstream(app / "Contents" / "Info.plist")
        << platform::toXMLPropertyList(platform::PlistValue::dictionary(
               {{"CFBundleIdentifier", platform::PlistValue::string("x")},
                {"LSApplicationCategoryType", platform::PlistValue::string(category)}}));
}

TEST(MacAppCategoryTest, LookupsByBundleIDAreRemembered) {
    auto desktop = platform::sim::SimDesktop::reset();
    platform::testing_support::TemporaryFolder folder;
    auto app = folder.path() / "My Game.app";
    makeApp(app, "public.app-category.puzzle-games");
    desktop->installApplication("com.example.game", "file://" + (folder.path() / "My%20Game.app").string());
    EXPECT_EQ(macAppCategoryForBundleID("com.example.game"), MacAppCategory::games);
    EXPECT_EQ(macAppCategoryForBundleID("com.example.unknown"), MacAppCategory::other);
    // Changed afterwards: the remembered answer stays.
    makeApp(app, "public.app-category.music");
    desktop->installApplication("com.example.unknown", "file://" + app.string());
    EXPECT_EQ(macAppCategoryForBundleID("com.example.game"), MacAppCategory::games);
    EXPECT_EQ(macAppCategoryForBundleID("com.example.unknown"), MacAppCategory::other);

    // Past 256 entries the memo starts again.
    std::size_t before = macAppCategoryMemoSize();
    for (std::size_t i = before; i < 257; ++i) macAppCategoryForBundleID("com.filler." + std::to_string(i));
    EXPECT_EQ(macAppCategoryMemoSize(), 257u);
    EXPECT_EQ(macAppCategoryForBundleID("com.example.unknown"), MacAppCategory::other);
    EXPECT_EQ(macAppCategoryForBundleID("com.example.new"), MacAppCategory::other);
    EXPECT_EQ(macAppCategoryMemoSize(), 1u);
    EXPECT_EQ(macAppCategoryForBundleID("com.example.game"), MacAppCategory::entertainment);
}

}  // namespace
}  // namespace orrinvel
