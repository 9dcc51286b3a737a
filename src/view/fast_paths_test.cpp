// The shortcuts the view layer takes when building and laying out: the sizes an
// element remembers, environments that share their custom values, empty views that
// share one node, and the walks a host skips. Each must answer as the long way does.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/environment.h"
#include "view/host.h"
#include "view/input.h"
#include "view/state.h"
#include "view/text.h"

namespace view {
namespace {

const EnvironmentKey<double> kSpacing{"test.spacing", 4};
const EnvironmentKey<std::string> kLabel{"test.label", "none"};

TEST(EnvironmentValues, ACopyChangedLeavesTheOriginalAlone) {
    Environment a;
    a.set(kSpacing, 10.0);
    Environment b = a;
    EXPECT_TRUE(a.sameForBuilding(b));
    b.set(kSpacing, 12.0);
    b.set(kLabel, std::string("b"));
    EXPECT_EQ(a.value(kSpacing), 10);
    EXPECT_EQ(a.value(kLabel), "none");
    EXPECT_EQ(b.value(kSpacing), 12);
    EXPECT_EQ(b.value(kLabel), "b");
    EXPECT_FALSE(a.sameForBuilding(b));
    // Equal values made apart compare equal.
    Environment c;
    c.set(kSpacing, 12.0);
    c.set(kLabel, std::string("b"));
    EXPECT_TRUE(b.sameForBuilding(c));
    EXPECT_FALSE(Environment().sameForBuilding(a));
    EXPECT_TRUE(Environment().sameForBuilding(Environment()));
}

TEST(EnvironmentValues, AChangedKeyBelowRebuildsOnlyWhatReadsIt) {
    int builds = 0;
    State<double> spacing;
    ViewHost host;
    host.setRoot(StatefulView<double>("Outer", 3, [&](State<double> s, const Environment&) {
        spacing = s;
        return Component("Reader", 0, [&](const int&, const Environment& env) {
                   ++builds;
                   return Text(std::to_string(static_cast<int>(env.value(kSpacing))));
               })
            .environment(kSpacing, s());
    }));
    host.layout({200, 100});
    EXPECT_EQ(builds, 1);
    spacing.set(3);  // unchanged
    host.update();
    EXPECT_EQ(builds, 1);
    spacing.set(9);
    host.update();
    EXPECT_EQ(builds, 2);
    EXPECT_NE(host.layoutDump().find("\"9\""), std::string::npos) << host.layoutDump();
}

TEST(MeasureCache, ManyProposalsGiveTheSameAnswersAsAFreshTree) {
    ViewHost host;
    host.setRoot(HStack({.spacing = 0}, Text("Left half of the screen").lineLimit(2),
                        Text("⌃⌥←").font(Font::system(12.5, FontWeight::medium, FontDesign::rounded)),
                        Spacer(), Rectangle().frame(20, 20)));
    host.layout({300, 40});
    // More proposals than an element keeps: the oldest answers make way.
    std::vector<std::pair<Proposal, Size>> answers;
    for (int i = 0; i < 20; ++i) {
        const Proposal p{40.0 + 13.5 * i, i % 3 == 0 ? std::nullopt : std::optional<double>(10.0 * i)};
        answers.emplace_back(p, host.fittingSize(p));
    }
    answers.emplace_back(Proposal{}, host.fittingSize({}));
    answers.emplace_back(Proposal{0.0, 0.0}, host.fittingSize({0.0, 0.0}));
    answers.emplace_back(Proposal{infinity, infinity}, host.fittingSize({infinity, infinity}));
    for (const auto& [p, size] : answers) {
        ViewHost fresh;
        fresh.setRoot(HStack({.spacing = 0}, Text("Left half of the screen").lineLimit(2),
                             Text("⌃⌥←").font(Font::system(12.5, FontWeight::medium, FontDesign::rounded)),
                             Spacer(), Rectangle().frame(20, 20)));
        SCOPED_TRACE(testing::Message() << p.width.value_or(-1) << " x " << p.height.value_or(-1));
        EXPECT_EQ(host.fittingSize(p), size);
        EXPECT_EQ(fresh.fittingSize(p), size);
    }
    // An absent side and a side of zero are different questions.
    ViewHost h;
    h.setRoot(Rectangle().frame({.idealWidth = 30, .maxWidth = infinity}));
    EXPECT_EQ(h.fittingSize({std::nullopt, 5.0}).width, 30);
    EXPECT_EQ(h.fittingSize({0.0, 5.0}).width, 0);
    EXPECT_EQ(h.fittingSize({std::nullopt, 5.0}).width, 30);
}

TEST(MeasureCache, AChangeForgetsTheRememberedSizes) {
    State<std::string> text;
    ViewHost host;
    host.setRoot(StatefulView<std::string>("Label", "short", [&](State<std::string> s, const Environment&) {
        text = s;
        return Text(s());
    }));
    const Size before = host.fittingSize({});
    text.set("a much longer label than before");
    host.update();
    const Size after = host.fittingSize({});
    EXPECT_GT(after.width, before.width);
}

TEST(EmptyViews, AFreshEmptyChildIsBuiltAndTheHostToldOfIt) {
    int changes = 0;
    ViewHost host;
    host.setOnChange([&] { ++changes; });
    host.setRoot(EmptyView());
    EXPECT_EQ(changes, 1);
    State<bool> shown;
    host.setRoot(StatefulView<bool>("Maybe", false, [&](State<bool> s, const Environment&) {
        shown = s;
        return VStack({.spacing = 0}, s() ? Text("here") : EmptyView(), EmptyView());
    }));
    host.layout({100, 100});
    EXPECT_EQ(host.findAll("EmptyView").size(), 2u);
    shown.set(true);
    host.update();
    EXPECT_EQ(host.findAll("EmptyView").size(), 1u);
    EXPECT_EQ(host.findAll("Text").size(), 1u);
    shown.set(false);
    host.update();
    EXPECT_EQ(host.findAll("EmptyView").size(), 2u);
    EXPECT_TRUE(host.findAll("Text").empty());
}

TEST(HostWalks, AnAnimationStartedLaterStillRuns) {
    auto desktop = platform::sim::SimDesktop::reset();
    desktop->addScreen({.frame = {0, 0, 800, 600}, .maximumFramesPerSecond = 60});
    setAnimationsEnabled(true);
    State<bool> wide;
    ViewHost host;
    host.setRoot(StatefulView<bool>("Bar", false, [&](State<bool> s, const Environment&) {
        wide = s;
        return HStack({.spacing = 0}, Rectangle().frame(s() ? 100 : 20, 10).id("bar"), Spacer());
    }));
    host.layout({200, 50});
    EXPECT_FALSE(host.isAnimating());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        withAnimation(Animation::linear(0.2), [&] { wide.set(round == 0); });
        platform::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(host.isAnimating());
        platform::RunLoop::main().advance(0.1);
        const double mid = host.find("bar")->frame.width();
        EXPECT_GT(mid, 20);
        EXPECT_LT(mid, 100);
        for (int i = 0; i < 60 && host.isAnimating(); ++i) platform::RunLoop::main().advance(1.0 / 60);
        EXPECT_FALSE(host.isAnimating());
        EXPECT_EQ(host.find("bar")->frame.width(), round == 0 ? 100 : 20);
    }
    // Without animation the change shows at once and nothing keeps moving.
    wide.set(true);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(host.isAnimating());
    EXPECT_EQ(host.find("bar")->frame.width(), 100);
}

TEST(HostWalks, AFocusBindingAddedLaterTakesTheFocus) {
    State<bool> withField;
    bool wantsFocus = true;
    ViewHost host;
    host.setRoot(StatefulView<bool>("Form", false, [&](State<bool> s, const Environment&) {
        withField = s;
        View field = s() ? focused(Rectangle().frame(40, 20).id("field"),
                                   Binding<bool>{[&] { return wantsFocus; }, [&](bool v) { wantsFocus = v; }})
                         : EmptyView();
        return VStack({.spacing = 0}, field, Rectangle().frame(40, 20));
    }));
    host.layout({100, 100});
    EXPECT_EQ(host.focusedElement(), nullptr);
    withField.set(true);
    host.update();
    ASSERT_NE(host.focusedElement(), nullptr);
    EXPECT_EQ(host.focusedElement(), host.find("field")->parent->parent);
}

// A hit test answers from the rectangle where it can; it must agree with the
// filled outline everywhere, on and near the edges, at sub-pixel places, for
// grown and shrunk shapes and for rectangles too thin for their corners.
TEST(ShapeContains, AgreesWithTheOutlineItDraws) {
    const std::vector<Shape> shapes{
        Shape::rectangle(),
        Shape::roundedRectangle(10),
        Shape::roundedRectangle(10, CornerStyle::circular),
        Shape::roundedRectangle(40),
        Shape::roundedRectangle(6).inset(-0.5),
        Shape::roundedRectangle(6).inset(3),
        Shape::capsule(),
        Shape::circle(),
        Shape::ellipse(),
        Shape::rectangle().inset(-4),
    };
    const std::vector<Rect> rects{{10.25, 20.5, 61.5, 44}, {0, 0, 30, 8}, {3.3, 4.7, 0, 12}, {5, 5, 100, 100}};
    for (size_t s = 0; s < shapes.size(); ++s)
        for (const Rect& r : rects) {
            SCOPED_TRACE(testing::Message() << "shape " << s << " in " << r.minX() << "," << r.minY() << " "
                                            << r.width() << "x" << r.height());
            const Path outline = shapes[s].path(r);
            int differing = 0;
            // About 50 places across each side, none on a whole or half point by chance.
            const double dx = (r.width() + 12) / 49.37, dy = (r.height() + 12) / 47.91;
            for (double x = r.minX() - 6; x <= r.maxX() + 6; x += dx)
                for (double y = r.minY() - 6; y <= r.maxY() + 6; y += dy)
                    if (shapes[s].contains(r, {x, y}) != outline.contains({x, y})) ++differing;
            // The edges themselves, where the rounding of the fill test decides.
            for (double t = 0; t <= 1; t += 0.125)
                for (Point p : {Point{r.minX() + t * r.width(), r.minY()}, Point{r.minX(), r.minY() + t * r.height()},
                                Point{r.maxX(), r.minY() + t * r.height()}, Point{r.minX() + t * r.width(), r.maxY()}})
                    if (shapes[s].contains(r, p) != outline.contains(p)) ++differing;
            EXPECT_EQ(differing, 0);
        }
}

// A stack shares its length out from the least flexible child to the most, ties in
// their order. Short stacks sort and keep their sizes in place, long ones (past 16
// and past 32 children) the long way; every length must come out as this plain
// account of the rule gives it.
TEST(StackSharing, EveryLengthOfStackSharesAsTheRuleSays) {
    struct Kind {
        double min, max;
    };
    const std::vector<Kind> kinds{{10, 20}, {30, 40}, {0, 5}, {12, 12.5}, {0, 1000}};
    for (size_t n : {3, 16, 17, 32, 33, 40}) {
        for (double width : {0.0, 150.5, 640.0, 5000.0}) {
            SCOPED_TRACE(testing::Message() << n << " children in " << width);
            std::vector<View> children;
            std::vector<Kind> order;
            for (size_t i = 0; i < n; ++i) {
                const Kind k = kinds[(i * 7 + i / 3) % kinds.size()];
                order.push_back(k);
                children.push_back(Rectangle().frame({.minWidth = k.min, .maxWidth = k.max}).id(std::to_string(i)));
            }
            ViewHost host;
            host.setRoot(HStack({.spacing = 2}, children).frame({.width = width, .height = 10}));
            host.layout({width, 10});
            std::vector<size_t> byFlexibility(n);
            std::iota(byFlexibility.begin(), byFlexibility.end(), 0);
            std::stable_sort(byFlexibility.begin(), byFlexibility.end(), [&](size_t a, size_t b) {
                return order[a].max - order[a].min < order[b].max - order[b].min;
            });
            const double spacing = 2.0 * static_cast<double>(n - 1);
            auto share = [&](double length) {
                std::vector<double> out(n);
                double left = length - spacing;
                for (size_t j = 0; j < n; ++j) {
                    const Kind& k = order[byFlexibility[j]];
                    out[byFlexibility[j]] = std::clamp(std::max(0.0, left) / static_cast<double>(n - j), k.min, k.max);
                    left -= out[byFlexibility[j]];
                }
                return out;
            };
            // Measured for the proposal, then placed in the length it took.
            const std::vector<double> measured = share(width);
            const std::vector<double> expected = share(std::accumulate(measured.begin(), measured.end(), spacing));
            for (size_t i = 0; i < n; ++i) {
                const Element* e = host.find(std::to_string(i));
                ASSERT_NE(e, nullptr);
                EXPECT_DOUBLE_EQ(e->frame.width(), expected[i]) << "child " << i;
            }
        }
    }
}

}  // namespace
}  // namespace view
