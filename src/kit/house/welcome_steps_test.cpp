// The welcome step views: their layout and accessibility, and how the button and
// the choice card answer a scripted pointer.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/house/palette.h"
#include "kit/house/welcome_steps.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::frameOf;

View fixedLabel(double width) {
    return Rectangle().fill(ColorValue(Color::black())).frame(width, 10);
}

Size fitting(View v) {
    ViewHost host;
    host.setRoot(std::move(v));
    return host.fittingSize();
}

// The brightness shifts of the groups drawn, in order.
std::vector<double> brightnesses(const ViewHost& host) {
    std::vector<double> out;
    const DisplayList list = host.displayList();
    for (const auto& op : list.ops())
        if (auto* g = std::get_if<op::BeginGroup>(&op); g && g->brightness != 0) out.push_back(g->brightness);
    return out;
}

bool fills(const ViewHost& host, const ColorValue& c) {
    const DisplayList list = host.displayList();
    for (const auto& op : list.ops())
        if (auto* f = std::get_if<op::Fill>(&op))
            if (auto* v = std::get_if<ColorValue>(&f->paint); v && *v == c) return true;
    return false;
}

TEST(WelcomeStepsTest, DotsShowTheCurrentStep) {
    struct Case {
        int count, index;
        double width;
        std::string label;
    };
    for (const Case& c : {Case{5, 2, 62, "Step 3 of 5"}, Case{5, 5, 50, "Step 6 of 5"}, Case{0, 0, 0, "Step 1 of 0"}}) {
        SCOPED_TRACE(c.label);
        ViewHost host;
        host.setRoot(HouseStepDots(c.count, c.index).fixedSize());
        host.layout({200, 20});
        EXPECT_EQ(host.fittingSize().width, c.width);
        EXPECT_EQ(host.accessibilityDump(), "group \"" + c.label + "\"\n");
        for (int i = 0; i < c.count; ++i) {
            Rect dot = frameOf(host, "dot" + std::to_string(i));
            EXPECT_EQ(dot.width(), i == c.index ? 18 : 6);
            EXPECT_EQ(dot.height(), 6);
        }
        if (c.index == 2) {
            EXPECT_EQ(frameOf(host, "dot2").minX() - frameOf(host, "dot0").minX(), 22);
        }
        if (c.count == 0) {
            EXPECT_TRUE(host.findAll("Capsule").empty());
        }
    }
}

TEST(WelcomeStepsTest, FooterIsSeventyTwoHigh) {
    ViewHost host;
    host.setRoot(HouseStepFooter(3, 0, Text("Continue").id("buttons")));
    host.layout({432, 200});
    EXPECT_EQ(host.fittingSize({432, std::nullopt}).height, 72);
    EXPECT_EQ(frameOf(host, "buttons").maxX(), 432 - 24);
}

TEST(WelcomeStepsTest, ButtonsFitTheirLabelsAtLeastTheMinimumWidth) {
    struct Case {
        bool prominent;
        std::optional<double> minWidth;
        double label;
        double width;
    };
    const Case cases[] = {
        {true, 64, 15, 64},  {false, 64, 20, 64},  {true, 64, 40, 84},
        {true, std::nullopt, 15, 59}, {false, std::nullopt, 15, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HouseWelcomeButtonStyle style{c.prominent, c.minWidth};
        EXPECT_EQ(fitting(Button(fixedLabel(c.label), [] {}, {.style = style.style()})), (Size{c.width, 32}));
    }
    EXPECT_EQ(HouseWelcomeButtonStyle::make(false).minWidth, 64);
}

TEST(WelcomeStepsTest, ButtonsAnswerThePointer) {
    const Point inside{30, 16};
    struct Case {
        const char* name;
        bool disabled;
        bool hover, press;
        std::vector<double> brightness;
    };
    const Case cases[] = {
        {"at rest", false, false, false, {}},
        {"hovered", false, true, false, {0.04}},
        {"pressed while hovered", false, true, true, {-0.08}},
        {"disabled and hovered", true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int clicks = 0;
        ViewHost host;
        host.setRoot(Button(Text("Go"), [&] { ++clicks; }, {.style = HouseWelcomeButtonStyle::make(true).style()})
                         .disabled(c.disabled)
                         .fixedSize());
        host.layout({64, 32});
        if (c.hover) host.handlePointer({.kind = PointerEvent::Kind::move, .location = inside});
        if (c.press) host.handlePointer({.kind = PointerEvent::Kind::down, .location = inside});
        host.advanceAnimations(1e9);
        EXPECT_EQ(brightnesses(host), c.brightness);
        std::string dump = host.layoutDump();
        EXPECT_EQ(dump.find("opacity=0.45") != std::string::npos, c.disabled);
        if (c.press) {
            host.handlePointer({.kind = PointerEvent::Kind::up, .location = inside});
            EXPECT_EQ(clicks, 1);
        }
    }
}

TEST(WelcomeStepsTest, QuietButtonsShowHoverOnTheirModuleOnlyWhileEnabled) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        ViewHost host;
        host.setRoot(Button(Text("Later"), [] {}, {.style = HouseWelcomeButtonStyle::make(false).style()})
                         .disabled(disabled)
                         .fixedSize());
        host.layout({64, 32});
        host.handlePointer({.kind = PointerEvent::Kind::move, .location = {30, 16}});
        host.advanceAnimations(1e9);
        EXPECT_EQ(fills(host, House::frostMid()), !disabled);
    }
}

TEST(WelcomeStepsTest, FeatureRowIsOneElementFiftyHigh) {
    ViewHost host;
    host.setRoot(HouseFeatureRow(House::accent(), "Snap by shortcut", "Halves, thirds and corners", "keyboard"));
    host.layout({380, 200});
    EXPECT_EQ(host.fittingSize({380, std::nullopt}).height, 50);
    EXPECT_EQ(frameOf(host, "tile").size, (Size{28, 28}));
    EXPECT_EQ(frameOf(host, "tile").minX(), 11);
    auto ax = host.accessibilityTree();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].label, "Snap by shortcut, Halves, thirds and corners") << host.accessibilityDump();
}

TEST(WelcomeStepsTest, ChoiceCardReadsAsOneSelectableButton) {
    int chosen = 0;
    ViewHost host;
    host.setRoot(HouseChoiceCard("hand.wave", "Gentle", "Windows glide into place.", true, [&] { ++chosen; },
                                 Text("Recommended").id("badge")));
    host.layout({380, 300});
    auto ax = host.accessibilityTree();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].label, "Gentle, Windows glide into place.");
    EXPECT_EQ(ax[0].traits, (std::vector<std::string>{"button", "selected"}));
    EXPECT_TRUE(ax[0].children.empty());
    // The accessory sits in the text column, under the detail.
    Rect texts = frameOf(host, "texts"), badge = frameOf(host, "badge"), icon = frameOf(host, "icon");
    EXPECT_EQ(badge.minX(), texts.minX());
    EXPECT_EQ(badge.maxY(), texts.maxY());
    EXPECT_EQ(icon.size, (Size{32, 32}));
    EXPECT_EQ(icon.minX(), 11);
    EXPECT_EQ(frameOf(host, "check").maxX(), 380 - 12);
}

TEST(WelcomeStepsTest, ChoiceCardsShowHoverOnlyWhenNotSelectedAndChooseOnce) {
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        int chosen = 0;
        ViewHost host;
        host.setRoot(HouseChoiceCard("bolt", "Quick", "Straight there.", selected, [&] { ++chosen; }));
        host.layout({380, 120});
        Rect card = host.root().frame;
        Point mid{card.midX(), card.midY()};
        host.handlePointer({.kind = PointerEvent::Kind::move, .location = mid});
        host.advanceAnimations(1e9);
        EXPECT_EQ(fills(host, House::frostMid()), !selected);
        EXPECT_EQ(fills(host, HouseWelcomePalette::accentWash()), selected);
        host.handlePointer({.kind = PointerEvent::Kind::down, .location = mid});
        host.handlePointer({.kind = PointerEvent::Kind::up, .location = mid});
        EXPECT_EQ(chosen, 1);
    }
}

TEST(WelcomeStepsTest, CheckMarkIsHiddenFromAccessibilityAndDrawsItsLook) {
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        ViewHost host;
        host.setRoot(HouseCheckMark(selected));
        host.layout({20, 20});
        EXPECT_TRUE(host.accessibilityTree().empty());
        EXPECT_EQ(host.fittingSize(), (Size{20, 20}));
        EXPECT_EQ(fills(host, House::accent()), true);  // drawn at opacity 0 when not selected
        EXPECT_EQ(host.layoutDump().find("scale=1") != std::string::npos, selected);
    }
}

TEST(WelcomeStepsTest, TitleAndBodyWrapInsteadOfTruncating) {
    ViewHost host;
    host.setRoot(VStack({.spacing = 0, .alignment = HAlign::leading},
                        HouseStepTitle("A heading long enough to need two lines here").id("title"),
                        houseStepBody(Text("Some body text that is also long enough to wrap onto lines.")).id("body")));
    host.layout({200, 600});
    EXPECT_GT(frameOf(host, "title").height(), 2 * 22);
    EXPECT_GT(frameOf(host, "body").height(), 2 * 13);
}

}  // namespace
}  // namespace house
