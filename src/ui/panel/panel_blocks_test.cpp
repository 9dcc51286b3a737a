// The panel's blocks: theme pairs that recolour without a rebuild, the glass's
// glint, shadow and cut-out, buttons, glyphs and key caps.
#include "ui/panel/panel_blocks.h"

#include <gtest/gtest.h>

#include "kit/house/environment_keys.h"
#include "ui/controls/key_caps.h"
#include "ui/panel/panel_theme.h"
#include "view/host.h"
#include "view/test_support.h"

namespace ui {
namespace {

using namespace view;
using view::testing_support::Pixel;
using view::testing_support::pixelAt;
namespace Theme = KestaPanelTheme;

int brightness(Pixel p) { return p.r + p.g + p.b; }

// Renders `v` centred on an opaque backdrop at 2 ×.
CairoSurface renderOn(ViewHost& host, View v, Size size, Color backdrop, Appearance a) {
    host.setRoot(ZStack(Alignment::center(), Rectangle().fill(backdrop), v));
    host.setAppearance(a);
    return host.render(size, 2);
}

TEST(KestaPanelTheme, AppearanceRecoloursPairsWithoutRebuildingAndKeepsThePlainColours) {
    struct Swatch {
        const char* name;
        const ColorValue& color;
        bool pair;
    };
    const Swatch swatches[] = {
        {"ink", Theme::ink(), true},           {"inkSoft", Theme::inkSoft(), true},
        {"inkFaint", Theme::inkFaint(), true}, {"accent", Theme::accent(), true},
        {"accentText", Theme::accentText(), true},
        {"accentWash", Theme::accentWash(), true},
        {"glassTint", Theme::glassTint(), true},
        {"topGlint", Theme::topGlint(), true}, {"glassRim", Theme::glassRim(), true},
        {"glassEdge", Theme::glassEdge(), true},
        {"shadowFar", Theme::shadowFar(), true},
        {"shadowNear", Theme::shadowNear(), true},
        {"hair", Theme::hair(), true},         {"wash", Theme::wash(), true},
        {"capFill", Theme::capFill(), true},   {"capRim", Theme::capRim(), true},
        {"onAccent", Theme::onAccent(), false},
        {"onAccentSoft", Theme::onAccentSoft(), false},
        {"onAccentWash", Theme::onAccentWash(), false},
    };
    std::vector<View> row;
    for (const auto& s : swatches) row.push_back(Rectangle().fill(s.color).frame(10, 10));
    ViewHost host;
    // On grey, so white-on-white and black-on-black pairs still show a difference.
    auto light = renderOn(host, HStack(HStackOptions{.spacing = 0}, row), {190, 10},
                          Color::gray(0.5), Appearance::light);
    std::vector<Pixel> before;
    for (size_t i = 0; i < std::size(swatches); ++i)
        before.push_back(pixelAt(light.get(), static_cast<int>(i * 20 + 10), 10));
    light.reset();
    const long rebuilds = host.rebuildCount();
    host.setAppearance(Appearance::dark);
    auto dark = host.render({190, 10}, 2);
    EXPECT_EQ(host.rebuildCount(), rebuilds);
    for (size_t i = 0; i < std::size(swatches); ++i) {
        SCOPED_TRACE(swatches[i].name);
        Pixel a = before[i], b = pixelAt(dark.get(), static_cast<int>(i * 20 + 10), 10);
        bool same = a.r == b.r && a.g == b.g && a.b == b.b;
        EXPECT_EQ(same, !swatches[i].pair);
        EXPECT_EQ(swatches[i].color.isDynamic(), swatches[i].pair);
    }
}

TEST(KestaPanelGlass, TheGlintFadesWithinTheTopCornersAndTheShadowFallsBelow) {
    // A 300 × 400 card of radius 26 at (50, 100) in a 400 × 600 window.
    ViewHost host;
    auto s = renderOn(host, KestaPanelGlass(EmptyView().frame(300, 400), 26), {400, 600},
                      Color::gray(0.45), Appearance::light);
    // Just inside the left edge, on the glint's ring.
    auto edge = [&](double share) { return brightness(pixelAt(s.get(), 101, static_cast<int>(2 * (100 + share * 400))));
    };
    EXPECT_GT(edge(0.20), edge(0.60));
    EXPECT_EQ(edge(0.50), edge(0.90));  // the glint ends at 2 × 26 / 120 = 43 %
    // 20 points below the card is darker than 20 points above.
    EXPECT_LT(brightness(pixelAt(s.get(), 400, 2 * 520)), brightness(pixelAt(s.get(), 400, 2 * 80)));
}

TEST(KestaPanelGlass, TheOuterShadowNeverDarkensWhatLiesBehindTheGlass) {
    ViewHost host;
    auto s = renderOn(host, KestaPanelGlassParts::OuterShadow(26).frame(300, 200), {400, 400},
                      Color::white(), Appearance::dark);
    Pixel middle = pixelAt(s.get(), 400, 400);
    EXPECT_EQ(brightness(middle), 3 * 255);
    EXPECT_LT(brightness(pixelAt(s.get(), 400, 2 * 320)), 3 * 255);  // the shadow itself shows
}

TEST(KestaPanelButton, PrimaryIsWhiteOnTheAccentAndFadesWhilePressed) {
    struct Case {
        Appearance appearance;
        bool pressed;
        Pixel face;
        int alpha;
    };
    const Case cases[] = {
        {Appearance::light, false, {10, 108, 240, 255}, 255},
        {Appearance::dark, false, {10, 98, 216, 255}, 255},
        {Appearance::light, true, {10, 108, 240, 255}, 184},  // 72 %
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(appearanceName(c.appearance)) + (c.pressed ? " pressed" : ""));
        ViewHost host;
        host.setRoot(KestaPanelButton{"Save", true, {}}.body(c.pressed).id("b"));
        host.setAppearance(c.appearance);
        auto s = host.render({120, 40}, 2);
        Rect f = view::testing_support::frameOf(host, "b");
        Pixel face = pixelAt(s.get(), static_cast<int>(2 * (f.minX() + 6)), static_cast<int>(2 * f.midY()));
        EXPECT_NEAR(face.r, c.face.r, 2);
        EXPECT_NEAR(face.g, c.face.g, 2);
        EXPECT_NEAR(face.b, c.face.b, 2);
        EXPECT_NEAR(face.a, c.alpha, 2);
        // Somewhere in the title the text is white.
        bool white = false;
        for (int x = static_cast<int>(2 * f.minX()); x < 2 * f.maxX(); ++x) {
            Pixel p = pixelAt(s.get(), x, static_cast<int>(2 * f.midY()));
            white |= p.r > 245 && p.g > 245 && p.b > 245;
        }
        EXPECT_TRUE(white);
    }
}

TEST(KestaPanelButton, KeepsItsIdealSizeInAWideRowAndRunsItsAction) {
    int runs = 0;
    KestaPanelButton button{"Quit", false, [&] { ++runs; }};
    ViewHost host;
    host.setRoot(HStack(HStackOptions{}, button.body().id("b"), Spacer()));
    host.layout({500, 200});
    Rect f = view::testing_support::frameOf(host, "b");
    double text = layoutText("Quit", {.font = Theme::buttonFont()}, std::nullopt, std::nullopt).size.width;
    EXPECT_NEAR(f.width(), text + 28, 1e-6);
    EXPECT_NEAR(f.height(), 32, 1e-9);
    button.press();
    EXPECT_EQ(runs, 1);
}

TEST(KestaPanelGlyphs, TextAndAnnouncement) {
    struct Case {
        std::optional<kesta::KeyShortcut> shortcut;
        const char* text;
        const char* label;
    };
    const Case cases[] = {
        {std::nullopt, "", "No shortcut"},
        {kesta::KeyShortcut{kesta::KeyCode{123}, kesta::KeyModifiers::control | kesta::KeyModifiers::option},
         "⌃⌥←", "Control-Option ←"},
        {kesta::KeyShortcut{kesta::KeyCode::k, kesta::KeyModifiers::command | kesta::KeyModifiers::shift},
         "⇧⌘K", "Shift-Command K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(panelGlyphsText(c.shortcut), c.text);
        ViewHost host;
        host.setRoot(KestaPanelGlyphs(c.shortcut, 11, false));
        host.layout({200, 40});
        auto ax = host.accessibilityTree();
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_EQ(ax[0].label, c.label);
    }
}

TEST(KeyCapRows, BothRowsReadAsOneElementAndKeepTheirMinimumCaps) {
    const std::vector<std::string> keys = {"⌃", "⌥", "K"};
    struct Case {
        const char* name;
        View row;
        double minSide;
    };
    const Case cases[] = {{"panel", KestaPanelKeyCaps(keys), 20}, {"settings", KeyCaps(keys, 11), 20.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(c.row);
        host.layout({300, 60});
        auto ax = host.accessibilityTree();
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_EQ(ax[0].label, "⌃ ⌥ K");
        EXPECT_TRUE(ax[0].children.empty());
        std::vector<Rect> caps;
        for (const Element* e : host.findAll("FlexFrame")) caps.push_back(e->frame);
        ASSERT_EQ(caps.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_GE(caps[i].width(), c.minSide - 1e-9);
            EXPECT_GE(caps[i].height(), c.minSide - 1e-9);
            if (i) {
                EXPECT_NEAR(caps[i].minX() - caps[i - 1].maxX(), 3, 1e-9);
            }
        }
        EXPECT_NEAR(caps[0].width(), c.minSide, 1e-9);  // one character keeps the minimum
    }
}

TEST(KestaPanelKeyCaps, AnEmptyRowDrawsNothingAndHasAnEmptyLabel) {
    ViewHost host;
    host.setRoot(KestaPanelKeyCaps({}));
    host.layout({300, 60});
    EXPECT_TRUE(host.displayList().ops().empty());
    auto ax = host.accessibilityTree();
    for (const auto& n : ax) EXPECT_EQ(n.label, "");
}

}  // namespace
}  // namespace ui
namespace ui {
namespace {
TEST(KeyCapRows, KeepTheirCapsWholeBesideOtherViewsInARow) {
    using namespace view;
    ViewHost host;
    host.setRoot(HStack(HStackOptions{.spacing = 14}, KestaPanelGlyphs(std::nullopt, 11, false),
                        KestaPanelKeyCaps({"⌃", "⌥", "K"}), KeyCaps({"⌥"}, 11), Text("Move")));
    host.layout({400, 100});
    // Every cap is as wide as its text and padding, however the row shares its width.
    auto caps = host.findAll("FlexFrame");
    ASSERT_EQ(caps.size(), 4u);
    const char* keys[] = {"⌃", "⌥", "K"};
    for (size_t k = 0; k < 3; ++k) {
        double text = layoutText(keys[k], {.font = Font::system(11, FontWeight::semibold)},
                                 std::nullopt, std::nullopt)
                          .size.width;
        EXPECT_NEAR(caps[k]->frame.width(), std::max(20.0, text + 10), 1e-6) << keys[k];
    }
    double settings = layoutText("⌥", {.font = Font::system(11, FontWeight::medium, FontDesign::rounded)},
                                 std::nullopt, std::nullopt)
                          .size.width;
    EXPECT_NEAR(caps[3]->frame.width(), std::max(20.9, settings + 12), 1e-6);
}
}  // namespace
}  // namespace ui
