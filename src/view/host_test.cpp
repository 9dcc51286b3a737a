// The host: appearance changes repaint without rebuilding, PNG output, and the
// layout and accessibility dumps.
#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

struct Tile {
    int n;
    friend bool operator==(const Tile&, const Tile&) = default;
};

View tile(int n) {
    return Component("Tile", Tile{n}, [](const Tile&, const Environment&) {
        return RoundedRectangle(4)
            .fill(ColorValue::dynamic(Color::white(), Color::black()))
            .frame(10, 10);
    });
}

TEST(Host, AppearanceChangeRepaintsWithoutRebuilding) {
    ViewHost host;
    host.setRoot(HStack(HStackOptions{.spacing = 0}, tile(1), tile(2)));
    long built = host.rebuildCount();
    EXPECT_EQ(built, 2);
    CairoSurface light = host.render({20, 10}, 1);
    EXPECT_EQ(testing_support::pixelAt(light.get(), 5, 5).r, 255);
    host.setAppearance(Appearance::dark);
    CairoSurface dark = host.render({20, 10}, 1);
    EXPECT_EQ(testing_support::pixelAt(dark.get(), 5, 5).r, 0);
    EXPECT_EQ(host.rebuildCount(), built);
    // Setting an environment that differs only by appearance rebuilds nothing either.
    Environment env = host.environment();
    env.appearance = Appearance::light;
    host.setEnvironment(env);
    EXPECT_EQ(host.rebuildCount(), built);
    EXPECT_EQ(testing_support::pixelAt(host.render({20, 10}, 1).get(), 5, 5).r, 255);
}

TEST(Host, WritesAPNGAtTheScale) {
    platform::testing_support::TemporaryFolder dir;
    ViewHost host;
    host.setRoot(ColorFill(Color::black()));
    auto file = dir.path() / "out.png";
    ASSERT_TRUE(host.writePNG(file, {30, 20}, 2));
    CairoSurface back(cairo_image_surface_create_from_png(file.c_str()));
    EXPECT_EQ(cairo_image_surface_get_width(back.get()), 60);
    EXPECT_EQ(cairo_image_surface_get_height(back.get()), 40);
    EXPECT_FALSE(host.writePNG(dir.path() / "no/such/folder/out.png", {30, 20}, 2));
}

TEST(Host, LayoutDumpShowsTypesFramesAndProperties) {
    ViewHost host;
    host.setRoot(VStack(VStackOptions{.spacing = 4}, Text("Hi").id("t"),
                        RoundedRectangle(6).fill(ColorValue(Color::black())).frame(20, 10)));
    host.layout({100, 100});
    std::string dump = host.layoutDump();
    EXPECT_EQ(dump.rfind("VStack (", 0), 0u) << dump;
    EXPECT_NE(dump.find("spacing=4"), std::string::npos);
    EXPECT_NE(dump.find("Text ("), std::string::npos);
    EXPECT_NE(dump.find("\"Hi\" font=Inter 13px"), std::string::npos);
    EXPECT_NE(dump.find("Frame ("), std::string::npos);
    EXPECT_NE(dump.find("RoundedRectangle ("), std::string::npos);
    EXPECT_NE(dump.find("radius=6 continuous fill #000000ff"), std::string::npos) << dump;
}

TEST(Host, AccessibilityTreeCombinesIgnoresAndHides) {
    struct Case {
        const char* name;
        View view;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"texts are static text", VStack(VStackOptions{}, Text("One"), Text("Two")),
         "staticText \"One\"\nstaticText \"Two\"\n"},
        {"combined children join their labels",
         HStack(HStackOptions{}, Text("Gap"), Text("8 pt"))
             .accessibilityElement(View::AXChildren::combine),
         "group \"Gap, 8 pt\"\n"},
        {"ignored children leave the element's own label",
         HStack(HStackOptions{}, Text("⌃"), Text("⌥"))
             .accessibilityElement(View::AXChildren::ignore)
             .accessibilityLabel("⌃ ⌥"),
         "group \"⌃ ⌥\"\n"},
        {"contained children stay below the element",
         VStack(VStackOptions{}, Text("A"))
             .accessibilityElement(View::AXChildren::contain)
             .accessibilityLabel("List"),
         "group \"List\"\n  staticText \"A\"\n"},
        {"hidden views are left out",
         VStack(VStackOptions{}, Text("Shown"), Text("Hidden").accessibilityHidden()),
         "staticText \"Shown\"\n"},
        {"value, hint and traits",
         Text("Todo")
             .accessibilityValue("On")
             .accessibilityHint("Keeps an app at the side")
             .accessibilityAddTraits("toggle"),
         "staticText \"Todo\" value=\"On\" hint=\"Keeps an app at the side\" traits=[toggle]\n"},
        {"shapes and symbols are decoration",
         ZStack(Alignment::center(), Circle(), Symbol("checkmark")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(c.view);
        host.layout({200, 100});
        EXPECT_EQ(host.accessibilityDump(), c.expected);
    }
}

}  // namespace
}  // namespace view
