// The House controls live: driven through the simulated desktop's pointer, with
// their springs stepped on the virtual clock, and their worked sizes.
#include "kit/house/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>

#include "platform/clock.h"
#include "platform/published.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/host.h"
#include "view/state.h"
#include "view/test_support.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace house {
namespace {

using namespace view;
using platform::sim::SimDesktop;
using testing_support::frameOf;

struct Model : platform::ObservableObject {
    platform::Published<bool> on{*this, false};
};

class HouseControlsTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
        setAnimationsEnabled(true);
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    std::shared_ptr<SimDesktop> desktop;
};

TEST_F(HouseControlsTest, SwitchPressedThroughTheDesktopGlidesOnItsSpring) {
    Model model;
    int writes = 0;
    Binding<bool> isOn{[&] { return model.on.get(); }, [&](bool v) {
                           ++writes;
                           model.on.set(v);
                       }};
    Window w({.frame = {100, 100, 44, 24}, .styleMask = StyleMask::borderless});
    w.setContent(Observing("Root", {&model}, [&](const Environment&) {
        return HouseSwitchControl({.title = "Snap", .isOn = isOn, .width = 44, .height = 24});
    }));
    w.orderFront();
    const Element* knob = w.host().find("knob");
    ASSERT_NE(knob, nullptr);
    const double from = knob->frame.minX();
    desktop->mouseMove({122, 112});
    desktop->mouseDown({122, 112});
    desktop->mouseUp({122, 112});
    const double start = platform::mediaTime();
    run();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(model.on.get());
    knob = w.host().find("knob");
    const double to = knob->targetFrame().minX();
    EXPECT_EQ(to - from, 20);  // 44 − a 20-point knob − 2 × 2 of padding
    const double omega = 2 * std::numbers::pi / OrrinvelMotion::quick().response;
    int frames = 0;
    while (w.host().isAnimating() && frames < 120) {
        platform::RunLoop::main().advance(1.0 / 60);
        ++frames;
        double t = platform::mediaTime() - start;
        double expected = w.host().isAnimating() ? from + (to - from) * (1 - std::exp(-omega * t) * (1 + omega * t)) : to;
        EXPECT_NEAR(w.host().find("knob")->frame.minX(), expected, 1e-6) << "frame " << frames;
    }
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 60);
    EXPECT_EQ(w.host().find("knob")->frame.minX(), to);
}

std::string brightnessOf(const ViewHost& host) {
    std::smatch m;
    std::string dump = host.layoutDump();
    if (std::regex_search(dump, m, std::regex("Brightness \\([^)]*\\) brightness=(-?[0-9.]+)"))) return m[1];
    return "0";
}

TEST_F(HouseControlsTest, ProminentPillShowsHoverAndPressFromThePointer) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        int clicks = 0;
        Window w({.frame = {100, 100, 120, 30}, .styleMask = StyleMask::borderless});
        w.setSizesToFitContent(true);
        w.setContent(Button("Done", [&] { ++clicks; }, {.style = PillButtonStyle::make(true).style()}).disabled(!enabled));
        w.orderFront();
        setAnimationsEnabled(false);
        Point inside{w.frame().midX(), w.frame().midY()};
        EXPECT_EQ(brightnessOf(w.host()), "0");
        desktop->mouseMove(inside);
        run();
        EXPECT_EQ(brightnessOf(w.host()), enabled ? "0.04" : "0");
        desktop->mouseDown(inside);
        run();
        EXPECT_EQ(brightnessOf(w.host()), enabled ? "-0.08" : "0");
        desktop->mouseUp(inside);
        run();
        EXPECT_EQ(brightnessOf(w.host()), enabled ? "0.04" : "0");
        EXPECT_EQ(clicks, enabled ? 1 : 0);
        EXPECT_EQ(w.host().layoutDump().find("opacity=0.45") != std::string::npos, !enabled);
        desktop->mouseMove({500, 500});
        run();
        EXPECT_EQ(brightnessOf(w.host()), "0");
        setAnimationsEnabled(true);
    }
}

TEST(PillButton, WidthsFollowTheLabelAndTheMinimum) {
    struct Case {
        std::optional<double> minWidth;
        double label;
        double width;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {52, 20, 52}, {52, 60, 84}, {20, 30, 54}, {std::nullopt, 30, 54}, {nan, 10, 34}, {-5, 10, 34},
    };
    for (const auto& c : cases) {
        ViewHost host;
        PillButtonStyle style{.prominent = true, .minWidth = c.minWidth};
        host.setRoot(Button(ColorFill(ColorValue(Color::white())).frame(c.label, 16).id("label"), {},
                            {.style = style.style()})
                         .fixedSize());
        Size fit = host.fittingSize();
        EXPECT_EQ(fit.width, c.width) << c.label;
        EXPECT_EQ(fit.height, 30);
        host.layout(fit);
        // The label sits centred between the 11- and 13-point paddings.
        Rect label = frameOf(host, "label");
        EXPECT_NEAR(label.midX(), 11 + (c.width - 24) / 2, 1e-9);
    }
}

TEST(ChoiceControls, SegmentPillSlots) {
    struct Case {
        int count, index;
        double width, x, slot;
    };
    for (const Case& c : {Case{3, 2, 300, 202.6667, 97.3333}, Case{3, 0, 300, 0, 97.3333}, Case{1, 0, 300, 0, 300},
                          Case{0, 0, 300, 0, 300}}) {
        ViewHost host;
        host.setRoot(SegmentPill(c.count, c.index, 4, ColorFill(ColorValue(Color::black())).id("pill")).frame(c.width, 34));
        host.layout({c.width, 34});
        Rect pill = frameOf(host, "pill");
        EXPECT_NEAR(pill.minX(), c.x, 1e-3);
        EXPECT_NEAR(pill.width(), c.slot, 1e-3);
        EXPECT_EQ(pill.height(), 34);
        // The pill takes no hits.
        EXPECT_EQ(host.hitTest({pill.midX(), 17}), nullptr);
    }
}

TEST(ChoiceControls, SegmentedSizesAndHoverReportsInEitherOrder) {
    std::string selection = "b";
    std::vector<std::string> heard;
    std::vector<SegmentOption> options = {{"a", "Left", {}}, {"b", "Both", {}}, {"c", "Right", {}}};
    ViewHost host;
    host.setRoot(HouseSegmented(Binding<std::string>::of(selection), options, 34, [&](std::optional<std::string> v) {
                     heard.push_back(v.value_or("none"));
                 }).frame(300, 42));
    host.layout({300, 42});
    std::string dump = host.layoutDump();
    EXPECT_NE(dump.find("radius=18.96"), std::string::npos) << dump;
    EXPECT_NE(dump.find("radius=14.96"), std::string::npos);
    EXPECT_EQ(host.fittingSize({300, std::nullopt}).height, 42);
    auto handlers = [&](const std::string& v) {
        const Element* seg = host.find("segment:" + v);
        while (seg && !inputHandlers(*seg)) seg = seg->child(0);
        return seg ? *inputHandlers(*seg) : InputHandlers{};
    };
    // A onto B: the leave of A before or after the enter of B.
    handlers("a").hover(true);
    handlers("a").hover(false);
    handlers("b").hover(true);
    handlers("c").hover(true);
    handlers("b").hover(false);  // late: must not clear c
    handlers("c").hover(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "none", "b", "c", "none"}));
    // A click selects; the accessibility marks it.
    Rect right = frameOf(host, "segment:c");
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = {right.midX(), right.midY()}});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = {right.midX(), right.midY()}});
    EXPECT_EQ(selection, "c");
}

TEST(ChoiceControls, PopupMenuChecksTheCurrentChoice) {
    std::string sel = "m";
    std::vector<PopupOption> options = {{"s", "Small"}, {"m", "Medium"}, {"l", "Large"}};
    Menu menu = popupMenu(Binding<std::string>::of(sel), options);
    EXPECT_EQ(menu.dump(), "Small\n✓ Medium\nLarge\n");
    EXPECT_TRUE(menu.perform({"Large"}));
    EXPECT_EQ(sel, "l");
    sel = "nothing";
    EXPECT_EQ(popupMenu(Binding<std::string>::of(sel), options).dump(), "Small\nMedium\nLarge\n");
}

TEST(ChoiceControls, TileStatusAndToggle) {
    EXPECT_EQ(tileStatus(false, std::string("Wi-Fi")), "Off \u00B7 Wi-Fi");
    EXPECT_EQ(tileStatus(false, std::nullopt), "Off");
    EXPECT_EQ(tileStatus(true, std::nullopt), "On");
    bool on = false;
    ViewHost host;
    host.setRoot(HouseTile("Snapping", "square.grid.2x2.fill", std::nullopt, Binding<bool>::of(on)).frame(200, 64));
    host.layout({200, 64});
    host.handlePointer({.kind = PointerEvent::Kind::down, .location = {100, 32}});
    host.handlePointer({.kind = PointerEvent::Kind::up, .location = {100, 32}});
    EXPECT_TRUE(on);
    EXPECT_NE(host.accessibilityDump().find("\"Snapping\" value=\"Off\""), std::string::npos);
}

}  // namespace
}  // namespace house

namespace house {
namespace {

TEST(HouseSliderControl, DragsSetTheValueClampedAndDisabledDoesNothing) {
    for (bool enabled : {true, false}) {
        double value = 50;
        ViewHost host;
        host.setRoot(HouseSliderControl({.title = "Gap", .value = Binding<double>::of(value), .lo = 0, .hi = 100, .knob = 20})
                         .frame(220, 20)
                         .disabled(!enabled));
        host.layout({220, 20});
        platform::RunLoop::main().runUntilIdle();  // the width arrives after the first layout
        using K = PointerEvent::Kind;
        host.handlePointer({.kind = K::down, .location = {10, 10}});
        host.handlePointer({.kind = K::drag, .location = {110, 10}});  // the middle of the track
        EXPECT_NEAR(value, 50, 1e-9);
        host.handlePointer({.kind = K::drag, .location = {60, 10}});
        EXPECT_NEAR(value, enabled ? 25 : 50, 1e-9);
        host.handlePointer({.kind = K::drag, .location = {400, 10}});  // past the end: clamped
        EXPECT_NEAR(value, enabled ? 100 : 50, 1e-9);
        host.handlePointer({.kind = K::up, .location = {400, 10}});
    }
}

}  // namespace
}  // namespace house
