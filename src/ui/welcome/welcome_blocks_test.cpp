// The welcome's palette and building blocks.
#include "ui/welcome/welcome_blocks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/welcome/welcome_palette.h"
#include "view/host.h"
#include "view/test_support.h"

namespace kesta {
namespace {

using namespace view;
using view::testing_support::pixelAt;

struct Rgba {
    int r, g, b;
    double a;
};

TEST(KestaWelcomePalette, LightAndDarkValues) {
    const std::map<std::string_view, std::pair<Rgba, Rgba>> expected{
        {"ink", {{29, 29, 31, 1}, {245, 245, 247, 1}}},
        {"inkSecondary", {{72, 72, 77, 1}, {209, 209, 214, 1}}},
        {"inkTertiary", {{99, 99, 104, 1}, {161, 161, 166, 1}}},
        {"accent", {{10, 108, 240, 1}, {10, 98, 216, 1}}},
        {"accentText", {{10, 95, 208, 1}, {108, 178, 255, 1}}},
        {"accentTint", {{10, 108, 240, 0.12}, {64, 156, 255, 0.2}}},
        {"fill", {{0, 0, 0, 0.055}, {255, 255, 255, 0.08}}},
        {"separator", {{0, 0, 0, 0.08}, {255, 255, 255, 0.09}}},
        {"card", {{251, 251, 253, 1}, {31, 31, 34, 1}}},
        {"cardBorder", {{0, 0, 0, 0.1}, {255, 255, 255, 0.12}}},
        {"whiteCard", {{255, 255, 255, 1}, {255, 255, 255, 0.1}}},
        {"whiteCardBorder", {{0, 0, 0, 0.1}, {255, 255, 255, 0.1}}},
        {"shadow", {{30, 30, 70, 1}, {30, 30, 70, 1}}},
        {"dotDone", {{0, 0, 0, 0.4}, {255, 255, 255, 0.45}}},
        {"dotUpcoming", {{0, 0, 0, 0.16}, {255, 255, 255, 0.2}}},
        {"quiet", {{174, 174, 178, 1}, {110, 110, 115, 1}}},
        {"warning", {{255, 149, 0, 1}, {255, 159, 10, 1}}},
        {"success", {{52, 199, 89, 1}, {48, 209, 88, 1}}},
        {"successTint", {{52, 199, 89, 0.13}, {48, 209, 88, 0.18}}},
        {"successText", {{31, 122, 55, 1}, {76, 217, 100, 1}}},
    };
    ASSERT_EQ(KestaWelcomePalette::allColors().size(), expected.size());
    for (const auto& [name, color] : KestaWelcomePalette::allColors()) {
        SCOPED_TRACE(std::string(name));
        auto it = expected.find(name);
        ASSERT_NE(it, expected.end());
        const auto [light, dark] = it->second;
        EXPECT_EQ(color.resolve(Appearance::light), Color::rgb255(light.r, light.g, light.b, light.a));
        EXPECT_EQ(color.resolve(Appearance::dark), Color::rgb255(dark.r, dark.g, dark.b, dark.a));
        EXPECT_EQ(color.resolve(Appearance::darkHighContrast), color.resolve(Appearance::dark));
    }
}

TEST(KestaWelcomePalette, AnAppearanceSwitchRecoloursTheCardWithoutARebuild) {
    ViewHost host;
    host.setRoot(Component("Card", 0, [](int, const Environment&) { return KestaWelcomeCard(); }));
    auto light = host.render({100, 100}, 1);
    auto p = pixelAt(light.get(), 50, 50);
    EXPECT_EQ((std::array{p.r, p.g, p.b}), (std::array{251, 251, 253}));
    const long rebuilds = host.rebuildCount();
    host.setAppearance(Appearance::dark);
    auto dark = host.render({100, 100}, 1);
    p = pixelAt(dark.get(), 50, 50);
    EXPECT_EQ((std::array{p.r, p.g, p.b}), (std::array{31, 31, 34}));
    EXPECT_EQ(host.rebuildCount(), rebuilds);
}

// The alpha at the middle of a button drawn alone, label hidden.
int buttonAlpha(KestaWelcomeButtonStyle::Kind kind, bool pressed, bool enabled) {
    ViewHost host;
    View body = KestaWelcomeButtonStyle{kind}.body({.label = Text(" "), .isPressed = pressed},
                                                   [&] {
                                                       Environment env;
                                                       env.isEnabled = enabled;
                                                       return env;
                                                   }());
    host.setRoot(body);
    auto s = host.render({60, 32}, 1);
    return pixelAt(s.get(), 30, 16).a;
}

TEST(KestaWelcomeButtonStyle, OpacityFollowsPressAndEnabledForEveryKind) {
    using Kind = KestaWelcomeButtonStyle::Kind;
    struct Case {
        const char* name;
        Kind kind;
        bool pressed, enabled;
        double opacity;
    };
    const Case cases[] = {
        {"primary", Kind::primary, false, true, 1},      {"primary pressed", Kind::primary, true, true, 0.72},
        {"primary disabled", Kind::primary, false, false, 0.55}, {"plain pressed", Kind::plain, true, true, 0.72},
        {"plain disabled", Kind::plain, false, false, 0.55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double full = c.kind == Kind::primary ? 255 : 255 * 0.055;
        EXPECT_NEAR(buttonAlpha(c.kind, c.pressed, c.enabled), full * c.opacity, 1.5);
    }
    EXPECT_EQ(buttonAlpha(Kind::ghost, false, true), 0);  // no background
}

TEST(KestaWelcomeButtonStyle, AGhostButtonTakesClicksAnywhereInItsCapsule) {
    int clicks = 0;
    ViewHost host;
    host.setRoot(Button("Back", [&] { ++clicks; },
                        {.style = KestaWelcomeButtonStyle{KestaWelcomeButtonStyle::Kind::ghost}.style()}));
    host.layout({200, 60});
    const Rect f = host.root().frame;
    EXPECT_EQ(f.height(), 32);
    // Near the capsule's end, off the label.
    Point p{f.minX() + 6, f.midY()};
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = p});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = p});
    EXPECT_EQ(clicks, 1);
}

// The widths of the dots, left to right.
std::vector<double> dotWidths(const ViewHost& host) {
    std::vector<double> widths;
    for (const Element* e : host.findAll("Capsule")) widths.push_back(e->frame.width());
    return widths;
}

TEST(KestaWelcomeDots, TheLongDotMarksTheStepAndTheLabelCountsFromOne) {
    struct Case {
        int count, index;
        std::vector<double> widths;
        std::string label;
    };
    const Case cases[] = {
        {5, 0, {18, 6, 6, 6, 6}, "Step 1 of 5"},
        {5, 2, {6, 6, 18, 6, 6}, "Step 3 of 5"},
        {5, 4, {6, 6, 6, 6, 18}, "Step 5 of 5"},
        {5, 7, {6, 6, 6, 6, 6}, "Step 8 of 5"},
        {-2, 0, {}, "Step 1 of 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ViewHost host;
        host.setRoot(KestaWelcomeDots(c.count, c.index));
        host.layout({200, 20});
        EXPECT_EQ(dotWidths(host), c.widths);
        auto ax = host.accessibilityTree();
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_EQ(ax[0].label, c.label);
        EXPECT_TRUE(ax[0].children.empty());
    }
}

TEST(KestaWelcomeDots, EarlierStepsAreDarkerThanLaterOnes) {
    ViewHost host;
    host.setRoot(KestaWelcomeDots(5, 2));
    auto s = host.render({100, 20}, 1);
    const auto& dots = host.findAll("Capsule");
    ASSERT_EQ(dots.size(), 5u);
    auto alphaOf = [&](size_t i) {
        return pixelAt(s.get(), int(dots[i]->frame.midX()), int(dots[i]->frame.midY())).a;
    };
    EXPECT_NEAR(alphaOf(0), 255 * 0.4, 2);
    EXPECT_EQ(alphaOf(2), 255);
    EXPECT_NEAR(alphaOf(4), 255 * 0.16, 2);
}

TEST(KestaWelcomeFeatureRow, OnlyLaterRowsHaveALineStartingUnderTheTexts) {
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first" : "later");
        ViewHost host;
        host.setRoot(KestaWelcomeFeatureRow("keyboard", Color::black(), "Shortcuts", "Detail", first));
        host.layout({400, 54});
        std::vector<Rect> lines;
        for (const Element* e : host.findAll("Rectangle"))
            if (e->frame.height() == 0.5) lines.push_back(e->frame);
        if (first) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].minX() - host.root().frame.minX(), 53);
            EXPECT_EQ(lines[0].minY(), host.root().frame.minY());
        }
        EXPECT_EQ(host.root().frame.height(), 54);
        auto ax = host.accessibilityTree();
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_NE(ax[0].label.find("Shortcuts"), std::string::npos);
        EXPECT_NE(ax[0].label.find("Detail"), std::string::npos);
    }
}

TEST(KestaWelcomeChoice, IsOneButtonReadAsTitleAndDetailAndMarkedWhenSelected) {
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        int chosen = 0;
        ViewHost host;
        host.setRoot(KestaWelcomeChoice("rectangle.dashed", "Leave it on", "Both will try.", selected, [&] { ++chosen; }));
        host.layout({500, 200});
        auto ax = host.accessibilityTree();
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_EQ(ax[0].label, "Leave it on: Both will try.");
        std::vector<std::string> traits{"button"};
        if (selected) traits.push_back("selected");
        EXPECT_EQ(ax[0].traits, traits);
        EXPECT_LE(host.root().frame.width(), 420);
        // Near the card's edge, off every part of it, still chooses.
        const Rect f = host.root().frame;
        Point p{f.maxX() - 4, f.midY()};
        host.handlePointer({.kind = PointerEvent::Kind::down, .location = p});
        host.handlePointer({.kind = PointerEvent::Kind::up, .location = p});
        EXPECT_EQ(chosen, 1);
    }
}

TEST(KestaWelcomeStatus, OkAddsTheCheckMarkOnACapsule30High) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "ok" : "neutral");
        ViewHost host;
        host.setRoot(KestaWelcomeStatus("Allowed", ok));
        host.layout({400, 60});
        EXPECT_EQ(host.root().frame.height(), 30);
        EXPECT_EQ(host.findAll("Symbol").size(), ok ? 1u : 0u);
    }
}

}  // namespace
}  // namespace kesta
