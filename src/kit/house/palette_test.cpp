// The House palette and springs: values per appearance, the appearance rule,
// building once, and repainting on an appearance change without rebuilding.
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "kit/house/environment_keys.h"
#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using view::Appearance;
using view::CairoSurface;

constexpr Color rgb(int r, int g, int b, double a = 1) {
    return Color::rgb255(r, g, b, a);
}

struct ColorCase {
    const char* name;
    const ColorValue& (*member)();
    Color light;
    Color dark;
};

const ColorCase kColors[] = {
    {"accent", House::accent, rgb(10, 111, 232), rgb(10, 111, 232)},
    {"ink", House::ink, rgb(29, 29, 31), rgb(245, 245, 247)},
    {"inkSoft", House::inkSoft, rgb(69, 69, 76), rgb(196, 196, 204)},
    {"canvas", House::canvas, rgb(246, 247, 251, 0.7), rgb(30, 32, 42, 0.66)},
    {"dusk", House::dusk, Color::clear(), rgb(22, 26, 44, 0.55)},
    {"frost", House::frost, Color::white(0.92), Color::white(0.16)},
    {"navyDeep", House::navyDeep, rgb(8, 24, 72, 0.34), Color::black(0.55)},
    {"navy", House::navy, rgb(10, 30, 80, 0.08), Color::black(0.4)},
    {"frostHigh", House::frostHigh, Color::white(0.95), Color::white(0.14)},
    {"frostLow", House::frostLow, Color::white(0.72), Color::white(0.08)},
    {"frostMid", House::frostMid, Color::white(0.86), Color::white(0.13)},
    {"frostPressed", House::frostPressed, Color::white(0.94), Color::white(0.17)},
    {"frostBright", House::frostBright, Color::white(0.95), Color::white(0.12)},
    {"liftShadow", House::liftShadow, rgb(14, 36, 96, 0.12), Color::black(0.3)},
    {"rule", House::rule, Color::black(0.1), Color::white(0.12)},
    {"track", House::track, Color::black(0.12), Color::white(0.16)},
    {"hairline", House::hairline, Color::black(0.07), Color::white(0.12)},
    {"accentShade", House::accentShade, rgb(10, 111, 232, 0.3), Color::black(0.4)},
    {"wash", House::wash, Color::black(0.06), Color::white(0.08)},
    {"ruleStrong", HouseWelcomePalette::ruleStrong, Color::black(0.2), Color::white(0.28)},
    {"accentWash", HouseWelcomePalette::accentWash, rgb(10, 111, 232, 0.07),
     rgb(10, 132, 255, 0.16)},
    {"green", HouseWelcomePalette::green, rgb(52, 199, 89), rgb(52, 199, 89)},
    {"orange", HouseWelcomePalette::orange, rgb(255, 149, 0), rgb(255, 149, 0)},
};

TEST(Palette, EveryColourResolvesToItsLightAndDarkValue) {
    for (const auto& c : kColors) {
        SCOPED_TRACE(c.name);
        const ColorValue& v = c.member();
        EXPECT_EQ(v.resolve(Appearance::light), c.light);
        EXPECT_EQ(v.resolve(Appearance::dark), c.dark);
        // Dark high contrast best-matches dark; an appearance matching neither draws light.
        EXPECT_EQ(v.resolve(Appearance::darkHighContrast), c.dark);
        EXPECT_EQ(v.resolve(Appearance::lightHighContrast), c.light);
        EXPECT_EQ(v.resolve(Appearance::other), c.light);
        // Built once: every read returns the same colour.
        EXPECT_EQ(&c.member(), &v);
    }
}

TEST(Palette, DynamicColorPicksByAppearance) {
    ColorValue c = House::dynamicColor(rgb(1, 2, 3), rgb(4, 5, 6));
    EXPECT_EQ(c.resolve(Appearance::light), rgb(1, 2, 3));
    EXPECT_EQ(c.resolve(Appearance::darkHighContrast), rgb(4, 5, 6));
}

TEST(Motion, SpringsHaveTheirResponsesAndDamping) {
    struct Case {
        const char* name;
        const Spring& spring;
        Spring expected;
    };
    for (const auto& c : {Case{"standard", OrrinvelMotion::standard(), {0.24, 1.0, 0}},
                          Case{"quick", OrrinvelMotion::quick(), {0.2, 1.0, 0}},
                          Case{"springy", OrrinvelMotion::springy(), {0.34, 0.92, 0}},
                          Case{"gentle", OrrinvelMotion::gentle(), {0.3, 1.0, 0}},
                          Case{"slow", OrrinvelMotion::slow(), {0.42, 1.0, 0}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spring, c.expected);
    }
}

TEST(Palette, FirstReadsFromTwoThreadsGetTheSameColour) {
    const ColorValue* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &HouseWelcomePalette::orange(); });
    std::thread b([&] { seen[1] = &HouseWelcomePalette::orange(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
}

TEST(Palette, SwitchingTheAppearanceRepaintsWithoutRebuilding) {
    view::ViewHost host;
    host.setRoot(HouseModule(view::Shape::roundedRectangle(8), false, false, false).frame(40, 20));
    long builds = host.rebuildCount();
    using view::testing_support::pixelAt;
    CairoSurface light = host.render({40, 20}, 1);
    host.setAppearance(Appearance::dark);
    CairoSurface dark = host.render({40, 20}, 1);
    EXPECT_EQ(host.rebuildCount(), builds);
    // The rest fill: white at 0.72 in light, white at 0.08 in dark.
    EXPECT_NEAR(pixelAt(light.get(), 20, 12).a, 184, 2);
    EXPECT_NEAR(pixelAt(dark.get(), 20, 12).a, 20, 2);
}

TEST(Palette, DuskDrawsNothingInTheLightAppearance) {
    view::ViewHost host;
    host.setRoot(view::Rectangle().fill(House::dusk()).frame(4, 4));
    EXPECT_EQ(view::testing_support::pixelAt(host.render({4, 4}, 1).get(), 2, 2).a, 0);
    host.setAppearance(Appearance::dark);
    EXPECT_NEAR(view::testing_support::pixelAt(host.render({4, 4}, 1).get(), 2, 2).a, 140, 1);
}

}  // namespace
}  // namespace house

namespace house {
namespace {

TEST(EnvironmentKeys, NearestAncestorWinsAndDefaultsHold) {
    using namespace view;
    auto probe = [](std::string id) {
        return Component("Probe", id, [](const std::string& name, const Environment& env) {
            std::string tint = env.find(settingTint) ? "tinted" : "accent";
            return Text(fmt::format("{} {} {}", name, env.value(moduleStackSpacing), tint));
        });
    };
    ViewHost host;
    host.setRoot(VStack(VStackOptions{}, probe("outside"),
                        VStack(VStackOptions{}, probe("inside"),
                               probe("again").environment(moduleStackSpacing, 4.0))
                            .environment(moduleStackSpacing, 10.0)
                            .environment(settingTint, ColorValue(Color::rgb255(255, 45, 85)))));
    host.layout({300, 200});
    std::string dump = host.layoutDump();
    EXPECT_NE(dump.find("\"outside 0 accent\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"inside 10 tinted\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"again 4 tinted\""), std::string::npos) << dump;
}

}  // namespace
}  // namespace house
