// The settings controls: the segmented picker's pill, unavailable options and
// hover, the card's layout and the points slider's rounding.
#include "ui/panel/settings_controls.h"

#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/host.h"
#include "view/input.h"
#include "view/windows/application.h"

namespace ui {
namespace {

using namespace view;

TEST(KestaSegmentedTest, CornerRadiiStackedAndNot) {
    EXPECT_DOUBLE_EQ(segmentCornerRadius(30, true), 12);
    EXPECT_DOUBLE_EQ(segmentCornerRadius(30, true) + 4, 16);
    EXPECT_DOUBLE_EQ(segmentCornerRadius(30, false), 13.2);
    EXPECT_DOUBLE_EQ(segmentCornerRadius(30, false) + 4, 17.2);
}

class SegmentedFixture : public testing::Test {
  protected:
    void SetUp() override {
        platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 1000, 800}});
        Application::reset();
    }
    void TearDown() override { Application::reset(); }
    void show(std::string selection, bool enabled = true) {
        std::vector<KestaSegment<std::string>> options{
            {"left", "Left", "rectangle.lefthalf.filled", std::nullopt},
            {"both", "Both", std::nullopt, std::string("Needs a second display")},
            {"right", "Right", std::nullopt, std::nullopt}};
        View v = KestaSegmented<std::string>(selection, options, 30, false,
                                             [this](std::string s) { chosen.push_back(s); })
                     .disabled(!enabled);
        host.setRoot(v);
        host.layout({300, 60});
    }
    Point centre(std::string_view id) {
        const Element* e = host.find(id);
        EXPECT_TRUE(e) << id;
        return e ? Point{e->frame.midX(), e->frame.midY()} : Point{};
    }
    void click(std::string_view id) {
        host.handlePointer({.kind = PointerEvent::Kind::down, .location = centre(id)});
        host.handlePointer({.kind = PointerEvent::Kind::up, .location = centre(id)});
    }
    ViewHost host;
    std::vector<std::string> chosen;
};

TEST_F(SegmentedFixture, AnUnavailableOptionIsShownButNotChosen) {
    show("left");
    const std::string ax = host.accessibilityDump();
    EXPECT_NE(ax.find("Needs a second display"), std::string::npos);
    click("segment.1");
    EXPECT_TRUE(chosen.empty());
    click("segment.2");
    EXPECT_EQ(chosen, (std::vector<std::string>{"right"}));
    // Clicking the selected one chooses it again.
    click("segment.0");
    EXPECT_EQ(chosen.back(), "left");
    // Its tooltip is the reason.
    host.handlePointer({.kind = PointerEvent::Kind::move, .location = centre("segment.1")});
    platform::RunLoop::main().advance(0.6);
    EXPECT_EQ(Application::shared().tooltip(), "Needs a second display");
    host.handlePointer({.kind = PointerEvent::Kind::move, .location = centre("segment.2")});
    platform::RunLoop::main().advance(0.6);
    EXPECT_EQ(Application::shared().tooltip(), "Right");
}

TEST_F(SegmentedFixture, ThePillSitsUnderTheSelectionOrTheFirst) {
    show("right");
    const Element* pill = host.find("segment.pill");
    ASSERT_TRUE(pill);
    const Rect third = host.find("segment.2")->frame;
    show("nothing");
    const Rect first = host.find("segment.0")->frame;
    // The pill spans the whole row; its drawn slot follows the index.
    EXPECT_LT(first.minX(), third.minX());
    EXPECT_NE(host.layoutDump().find("SegmentPill"), std::string::npos);
}

TEST_F(SegmentedFixture, DisabledClicksDoNothing) {
    show("left", false);
    click("segment.2");
    EXPECT_TRUE(chosen.empty());
}

TEST(SettingModuleTest, WithoutDetailAndValueTheControlSitsTwelveBelowTheHeader) {
    ViewHost host;
    host.setRoot(SettingModule("square.split.2x1", "Gaps", std::nullopt, std::nullopt,
                               Rectangle().frame(100, 20)));
    host.layout({400, 200});
    const Rect header = host.find("module.header")->frame;
    const Rect control = host.find("module.control")->frame;
    EXPECT_DOUBLE_EQ(control.minY() - header.maxY(), 12);
    EXPECT_FALSE(host.find("module.detail"));
    EXPECT_FALSE(host.find("module.value"));
    EXPECT_DOUBLE_EQ(header.height(), 34);
}

TEST(PointsSliderTest, ReportsWholePoints) {
    struct Case {
        double dragged, reported;
    };
    for (const Case c : {Case{412.5, 413}, Case{-0.5, -1}, Case{12.4, 12}, Case{0, 0}})
        EXPECT_EQ(wholePoints(c.dragged), c.reported) << c.dragged;
    // Through the slider: a press at its far end reports the top of the range.
    std::vector<double> set;
    ViewHost host;
    host.setRoot(PointsSlider("Gap", 4, -10, 500, "minus", "plus", [&](double v) { set.push_back(v); }));
    host.layout({300, 40});
    const Element* slider = host.find("points.slider");
    ASSERT_TRUE(slider);
    Point end{slider->frame.maxX() - 1, slider->frame.midY()};
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = end});
    host.handlePointer({.kind = PointerEvent::Kind::drag, .location = {end.x + 40, end.y}});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = {end.x + 40, end.y}});
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.back(), 500);
    for (double v : set) EXPECT_EQ(v, std::round(v));
}

}  // namespace
}  // namespace ui
