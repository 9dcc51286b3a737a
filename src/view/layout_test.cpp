// Layout by proposal: stacks, spacers, padding, frames, alignment, grids, scroll
// and split views, identity and rebuilds, read back from the laid-out tree.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "view/host.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::expectRectNear;
using testing_support::frameOf;

View box(double w, double h, std::string id) {
    return ColorFill(Color::black()).frame(w, h).id(std::move(id));
}
View flexible(std::string id) {
    return ColorFill(Color::black())
        .frame(View::FrameOptions{.minWidth = 10, .maxWidth = infinity})
        .id(std::move(id));
}

struct Case {
    const char* name;
    std::function<View()> make;
    Size window;
    std::vector<std::pair<const char*, Rect>> frames;
};

TEST(Layout, FramesOfWorkedExamples) {
    const std::vector<Case> cases = {
        {"spacer pushes the last view to the trailing edge",
         [] {
             return HStack(HStackOptions{.spacing = 0}, box(20, 10, "a"), Spacer(),
                           box(30, 10, "b"));
         },
         {200, 50},
         {{"a", {0, 20, 20, 10}}, {"b", {170, 20, 30, 10}}}},
        {"the platform's default spacing is 8",
         [] { return HStack(HStackOptions{}, box(10, 10, "a"), box(10, 10, "b")); },
         {28, 10},
         {{"a", {0, 0, 10, 10}}, {"b", {18, 0, 10, 10}}}},
        {"negative padding lets the middle view reach under its neighbours",
         [] {
             return HStack(HStackOptions{.spacing = 0}, box(10, 10, "a"),
                           box(40, 20, "mid").padding(Edge::horizontal, -6), box(10, 10, "b"));
         },
         {100, 40},
         {{"a", {26, 15, 10, 10}}, {"mid", {30, 10, 40, 20}}, {"b", {64, 15, 10, 10}}}},
        {"a flexible frame with an infinite maximum fills the fixed frame around it",
         [] {
             return box(40, 10, "c")
                 .frame(View::FrameOptions{.maxWidth = infinity, .alignment = Alignment::leading()})
                 .id("flex")
                 .frame(200, 30);
         },
         {300, 100},
         {{"flex", {50, 45, 200, 10}}, {"c", {50, 45, 40, 10}}}},
        {"a minimum frame hugs its content up to the minimum",
         [] {
             return box(10, 10, "c")
                 .frame(View::FrameOptions{.minWidth = 30, .minHeight = 20})
                 .id("f");
         },
         {100, 100},
         {{"f", {35, 40, 30, 20}}, {"c", {45, 45, 10, 10}}}},
        {"a maximum frame stops a colour from growing",
         [] {
             return ColorFill(Color::black())
                 .frame(View::FrameOptions{.maxWidth = 50, .maxHeight = 20})
                 .id("f");
         },
         {100, 100},
         {{"f", {25, 40, 50, 20}}}},
        {"layout priority gives the space to the higher priority first",
         [] {
             return HStack(HStackOptions{.spacing = 0}, flexible("low"),
                           flexible("high").layoutPriority(1));
         },
         {100, 10},
         {{"low", {0, 0, 10, 10}}, {"high", {10, 0, 90, 10}}}},
        {"equal flexible views share the space",
         [] { return HStack(HStackOptions{.spacing = 10}, flexible("l"), flexible("r")); },
         {110, 10},
         {{"l", {0, 0, 50, 10}}, {"r", {60, 0, 50, 10}}}},
        {"vertical stack alignments",
         [] {
             return VStack(VStackOptions{.spacing = 0, .alignment = HAlign::trailing},
                           box(40, 10, "wide"), box(10, 10, "narrow"));
         },
         {40, 20},
         {{"wide", {0, 0, 40, 10}}, {"narrow", {30, 10, 10, 10}}}},
        {"horizontal stack aligned to the bottom",
         [] {
             return HStack(HStackOptions{.spacing = 0, .alignment = VAlign::bottom},
                           box(10, 30, "tall"), box(10, 10, "short"));
         },
         {20, 30},
         {{"tall", {0, 0, 10, 30}}, {"short", {10, 20, 10, 10}}}},
        {"overlay aligned to the bottom trailing corner",
         [] { return box(100, 50, "base").overlay(box(10, 10, "o"), Alignment::bottomTrailing()); },
         {100, 50},
         {{"base", {0, 0, 100, 50}}, {"o", {90, 40, 10, 10}}}},
        {"background takes the size of its view",
         [] { return box(30, 20, "fg").background(ColorFill(Color::white()).id("bg")); },
         {30, 20},
         {{"bg", {0, 0, 30, 20}}}},
        {"offset moves the view but not its neighbours",
         [] {
             return HStack(HStackOptions{.spacing = 0}, box(10, 10, "a").offset(5, 7),
                           box(10, 10, "b"));
         },
         {20, 10},
         {{"a", {5, 7, 10, 10}}, {"b", {10, 0, 10, 10}}}},
        {"aspect ratio fit",
         [] { return ColorFill(Color::black()).aspectRatio(2, ContentMode::fit).id("r"); },
         {100, 100},
         {{"r", {0, 25, 100, 50}}}},
        {"aspect ratio fill",
         [] { return ColorFill(Color::black()).aspectRatio(2, ContentMode::fill).id("r"); },
         {100, 100},
         {{"r", {-50, 0, 200, 100}}}},
        {"z stack aligned to the top leading corner",
         [] { return ZStack(Alignment::topLeading(), box(50, 40, "big"), box(10, 10, "small")); },
         {50, 40},
         {{"small", {0, 0, 10, 10}}}},
        {"padding on every edge",
         [] {
             return box(10, 10, "c").padding(EdgeInsets{1, 2, 3, 4}).id("p");
         },
         {16, 14},
         {{"p", {0, 0, 16, 14}}, {"c", {2, 1, 10, 10}}}},
        {"padding takes its trailing inset off the child's proposal",
         [] { return ColorFill(Color::black()).id("c").padding(EdgeInsets{0, 5, 0, 15}).id("p"); },
         {100, 10},
         {{"p", {0, 0, 100, 10}}, {"c", {5, 0, 80, 10}}}},
        {"a frame whose minimum is above its maximum takes the minimum",
         [] {
             return ColorFill(Color::black())
                 .frame(View::FrameOptions{.minWidth = 60, .maxWidth = 40, .minHeight = 30, .maxHeight = 10})
                 .id("f");
         },
         {100, 100},
         {{"f", {20, 35, 60, 30}}}},
        {"a stack places its children with its spacing between them",
         [] {
             return VStack(VStackOptions{.spacing = 6}, box(10, 10, "a"), box(10, 10, "b"),
                           box(10, 10, "c"));
         },
         {10, 42},
         {{"a", {0, 0, 10, 10}}, {"b", {0, 16, 10, 10}}, {"c", {0, 32, 10, 10}}}},
        {"flexible grid columns",
         [] {
             std::vector<View> cells;
             for (int i = 0; i < 4; ++i)
                 cells.push_back(ColorFill(Color::black())
                                     .frame(View::FrameOptions{.height = 20})
                                     .id(fmt::format("c{}", i)));
             return Grid(GridOptions{.columns = {GridColumn{}, GridColumn{}, GridColumn{}},
                                     .spacing = 10,
                                     .rowSpacing = 8},
                         cells);
         },
         {320, 48},
         {{"c0", {0, 0, 100, 20}}, {"c2", {220, 0, 100, 20}}, {"c3", {0, 28, 100, 20}}}},
        {"a grid column with a maximum leaves the rest to the others",
         [] {
             std::vector<View> cells;
             for (int i = 0; i < 2; ++i)
                 cells.push_back(ColorFill(Color::black())
                                     .frame(View::FrameOptions{.height = 10})
                                     .id(fmt::format("c{}", i)));
             return Grid(GridOptions{.columns = {GridColumn{10, 40}, GridColumn{}}, .spacing = 0},
                         cells);
         },
         {200, 10},
         {{"c0", {0, 0, 40, 10}}, {"c1", {40, 0, 160, 10}}}},
        {"split view with a fixed sidebar",
         [] {
             return SplitView(216, ColorFill(Color::black()).id("side"),
                              ColorFill(Color::white()).id("detail"));
         },
         {800, 500},
         {{"side", {0, 0, 216, 500}}, {"detail", {216, 0, 584, 500}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(c.make());
        host.layout(c.window);
        for (const auto& [id, expected] : c.frames) {
            SCOPED_TRACE(id);
            expectRectNear(frameOf(host, id), expected);
        }
    }
}

TEST(Layout, FittingSizeIsTheIdealOfTheContent) {
    ViewHost host;
    host.setRoot(
        VStack(VStackOptions{.spacing = 4}, box(30, 10, "a"), box(50, 20, "b")).padding(6));
    EXPECT_EQ(host.fittingSize(), (Size{62, 46}));
}

TEST(Layout, AnIdealFrameAnswersTheIdealProposal) {
    ViewHost host;
    host.setRoot(Text("Hi").frame(View::FrameOptions{.idealWidth = 120, .maxWidth = infinity}));
    EXPECT_EQ(host.fittingSize().width, 120);
    EXPECT_EQ(host.fittingSize({300.0, std::nullopt}).width, 300);
}

TEST(Layout, SpacerKeepsItsMinimumLength) {
    ViewHost host;
    host.setRoot(
        HStack(HStackOptions{.spacing = 0}, box(60, 10, "a"), Spacer(12), box(60, 10, "b")));
    host.layout({100, 10});
    // The spacer takes its minimum first; the fixed views then overflow the window.
    EXPECT_NEAR(frameOf(host, "b").minX() - frameOf(host, "a").maxX(), 12, 0.01);
}

// A row of texts, a flexible spacer and a control, as the settings pages' bars
// and rows are made: the texts get their ideal widths before the spacer grows.
TEST(Layout, TextsTakeTheirIdealWidthBeforeASpacerGrows) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        double width;
    };
    const std::vector<Case> cases = {
        {"a long title in a wide row", {"Open-source software and licences"}, 480},
        {"a title and a subtitle", {"Shortcuts", "Keys for every window action"}, 520},
        {"a row just wide enough", {"Snap Areas", "Where a dragged window goes"}, 0},
        {"a row narrower than its texts", {"Open-source software and licences", "and more"}, 200},
        {"a short title in a narrow row", {"About"}, 90},
    };
    constexpr double kSpacing = 12, kMinimum = 8, kControl = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<View> row;
        std::vector<double> ideal;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            ViewHost alone;
            alone.setRoot(Text(c.texts[i]).lineLimit(1));
            ideal.push_back(alone.fittingSize().width);
            row.push_back(Text(c.texts[i]).lineLimit(1).id("t" + std::to_string(i)));
        }
        row.push_back(Spacer(kMinimum));
        row.push_back(box(kControl, 20, "control"));
        const double fixed = kSpacing * static_cast<double>(row.size() - 1) + kMinimum + kControl;
        double needed = fixed;
        for (double w : ideal) needed += w;
        // Zero stands for exactly the width the texts and the control need.
        const double width = c.width > 0 ? c.width : needed;
        ViewHost host;
        host.setRoot(HStack(HStackOptions{.spacing = kSpacing}, std::move(row)));
        host.layout({width, 30});
        double texts = 0;
        for (size_t i = 0; i < ideal.size(); ++i) {
            const double w = frameOf(host, "t" + std::to_string(i)).width();
            texts += w;
            if (needed <= width + 0.01) EXPECT_NEAR(w, ideal[i], 0.01) << "text " << i;
            else EXPECT_LE(w, ideal[i] + 0.01) << "text " << i;
        }
        EXPECT_NEAR(frameOf(host, "control").width(), kControl, 0.01);
        EXPECT_NEAR(frameOf(host, "control").maxX(), width, 0.01);
        // The spacer holds what the texts leave, never less than its minimum.
        const auto spacers = host.findAll("Spacer");
        ASSERT_EQ(spacers.size(), 1u);
        const double spacer = spacers[0]->frame.width();
        EXPECT_NEAR(spacer, std::max(kMinimum, width - fixed + kMinimum - texts), 0.01);
        if (needed > width) EXPECT_NEAR(spacer, kMinimum, 0.01);
    }
}

TEST(Layout, FirstTextBaselinesLineUp) {
    ViewHost host;
    host.setRoot(HStack(HStackOptions{.spacing = 4, .alignment = VAlign::firstTextBaseline},
                        Text("Small").font(Font::system(10)).id("small"),
                        Text("Large").font(Font::system(24)).id("large")));
    host.layout({200, 60});
    Rect small = frameOf(host, "small"), large = frameOf(host, "large");
    double smallBaseline =
        layoutText("Small", {.font = Font::system(10)}, std::nullopt, std::nullopt).firstBaseline;
    double largeBaseline =
        layoutText("Large", {.font = Font::system(24)}, std::nullopt, std::nullopt).firstBaseline;
    EXPECT_GT(small.minY(), large.minY());
    EXPECT_NEAR(small.minY() + smallBaseline, large.minY() + largeBaseline, 0.01);
}

TEST(Layout, OneLineLabelTruncatesAtTheTailOfItsWidth) {
    const std::string label = "Move the front window to the left half";
    for (double width : {80.0, 400.0}) {
        SCOPED_TRACE(width);
        ViewHost host;
        host.setRoot(Text(label).lineLimit(1).id("t").frame(View::FrameOptions{.width = width}));
        host.layout({500, 40});
        std::string dump = host.layoutDump();
        bool narrow = width < 100;
        EXPECT_EQ(dump.find("truncated") != std::string::npos, narrow) << dump;
        EXPECT_LE(frameOf(host, "t").width(), width);
        EXPECT_EQ(host.findAll("Text").size(), 1u);
    }
}

TEST(Layout, WrappingTextGrowsInHeightAndLineLimitCapsIt) {
    const std::string words =
        "A rather long sentence that has to wrap over several lines at this width.";
    ViewHost one, free, limited;
    one.setRoot(Text(words).id("t").frame(View::FrameOptions{.width = 1000}));
    free.setRoot(Text(words).id("t").frame(View::FrameOptions{.width = 120}));
    limited.setRoot(Text(words).lineLimit(2).id("t").frame(View::FrameOptions{.width = 120}));
    for (auto* h : {&one, &free, &limited}) h->layout({1000, 400});
    double line = frameOf(one, "t").height();
    EXPECT_GT(frameOf(free, "t").height(), 2.5 * line);
    EXPECT_NEAR(frameOf(limited, "t").height(), 2 * line, 2);
    EXPECT_NE(limited.layoutDump().find("truncated"), std::string::npos);
}

TEST(Layout, FixedSizeIgnoresTheProposedWidth) {
    ViewHost host;
    host.setRoot(Text("A label wider than fifty points")
                     .fixedSize()
                     .id("t")
                     .frame(View::FrameOptions{.width = 50}));
    host.layout({300, 40});
    EXPECT_GT(frameOf(host, "t").width(), 100);
}

TEST(Layout, GeometryReaderSeesTheProposal) {
    ViewHost host;
    host.setRoot(GeometryReader([](Size s) {
                     return Text(fmt::format("{}x{}", s.width, s.height)).id("t");
                 }).frame(120, 80));
    host.layout({300, 300});
    EXPECT_NE(host.layoutDump().find("\"120x80\""), std::string::npos) << host.layoutDump();
    EXPECT_NEAR(frameOf(host, "t").minX(), 90, 0.01);  // top leading of the reader
}

TEST(Layout, ScrollViewBouncesOnlyWhenItsContentIsTaller) {
    for (int rows : {3, 10}) {
        SCOPED_TRACE(rows);
        std::vector<View> content;
        for (int i = 0; i < rows; ++i) content.push_back(box(100, 30, fmt::format("r{}", i)));
        ViewHost host;
        host.setRoot(ScrollView(ScrollOptions{.contentMargins = {10, 0, 10, 0}},
                                VStack(VStackOptions{.spacing = 0}, content))
                         .frame(120, 200));
        host.layout({120, 200});
        bool taller = rows * 30 + 20 > 200;
        EXPECT_NE(host.layoutDump().find(taller ? "bounces=yes" : "bounces=no"), std::string::npos)
            << host.layoutDump();
        EXPECT_NEAR(frameOf(host, "r0").minY(), 10, 0.01);
        // The indicator is drawn only when there is something to scroll to.
        auto list = host.displayList();
        size_t fills = 0;
        for (const auto& o : list.ops()) fills += std::holds_alternative<op::Fill>(o);
        EXPECT_EQ(fills, static_cast<size_t>(rows) + (taller ? 1 : 0));
    }
}

TEST(Layout, IgnoringTheSafeAreaReachesUnderIt) {
    ViewHost host;
    Environment env;
    env.safeArea.top = 28;
    host.setEnvironment(env);
    host.setRoot(ZStack(Alignment::center(),
                        ColorFill(Color::black()).id("backdrop").ignoresSafeArea(),
                        ColorFill(Color::white()).id("content")));
    host.layout({200, 128});
    expectRectNear(frameOf(host, "backdrop"), {0, 0, 200, 128});
    expectRectNear(frameOf(host, "content"), {0, 28, 200, 100});
}

struct Card {
    std::string title;
    friend bool operator==(const Card&, const Card&) = default;
};
View card(std::string title, std::string id) {
    return Component("Card", Card{std::move(title)},
                     [](const Card& c, const Environment&) { return Text(c.title); })
        .id(std::move(id));
}

TEST(Identity, OnlyChangedComponentsRebuild) {
    ViewHost host;
    auto row = [](std::string second) {
        return HStack(HStackOptions{}, card("one", "a"), card(std::move(second), "b"));
    };
    host.setRoot(row("two"));
    EXPECT_EQ(host.rebuildCount(), 2);
    host.setRoot(row("two"));
    EXPECT_EQ(host.rebuildCount(), 2);
    host.setRoot(row("three"));
    EXPECT_EQ(host.rebuildCount(), 3);
    host.layout({300, 40});
    EXPECT_NE(host.layoutDump().find("\"three\""), std::string::npos);
}

TEST(Identity, ANewExplicitIDStartsAfreshTheSameIDKeepsTheElement) {
    ViewHost host;
    host.setRoot(VStack(VStackOptions{}, card("x", "first")));
    const Element* before = host.find("first");
    host.setRoot(VStack(VStackOptions{}, card("y", "first")));
    EXPECT_EQ(host.find("first"), before);
    host.setRoot(VStack(VStackOptions{}, card("y", "second")));
    EXPECT_EQ(host.find("first"), nullptr);
    EXPECT_NE(host.find("second"), nullptr);
    EXPECT_EQ(host.rebuildCount(), 3);
}

TEST(Identity, ViewsWithIDsKeepTheirElementsWhenReordered) {
    ViewHost host;
    host.setRoot(VStack(VStackOptions{}, card("a", "first"), card("b", "second")));
    const Element* first = host.find("first");
    const Element* second = host.find("second");
    long builds = host.rebuildCount();
    host.setRoot(VStack(VStackOptions{}, card("b", "second"), card("a", "first")));
    EXPECT_EQ(host.find("first"), first);
    EXPECT_EQ(host.find("second"), second);
    EXPECT_EQ(host.rebuildCount(), builds);
    host.layout({100, 100});
    EXPECT_LT(frameOf(host, "second").minY(), frameOf(host, "first").minY());
}

TEST(Identity, EnvironmentChangesRebuildTheirReaders) {
    static const EnvironmentKey<double> spacingKey{"moduleStackSpacing", 12};
    ViewHost host;
    auto readsSpacing = Component("Reader", 0, [](const int&, const Environment& env) {
        return Text(fmt::format("{}", env.value(spacingKey)));
    });
    host.setRoot(readsSpacing.environment(spacingKey, 8.0));
    host.layout({100, 30});
    EXPECT_NE(host.layoutDump().find("\"8\""), std::string::npos);
    ViewHost plain;
    plain.setRoot(readsSpacing);
    plain.layout({100, 30});
    EXPECT_NE(plain.layoutDump().find("\"12\""), std::string::npos);
}

TEST(Environment, DisablingPropagatesAndCannotBeUndoneBelow) {
    ViewHost host;
    host.setRoot(Component("Probe", 0,
                           [](const int&, const Environment& env) {
                               return Text(env.isEnabled ? "on" : "off");
                           })
                     .disabled(false)
                     .disabled(true));
    host.layout({100, 30});
    EXPECT_NE(host.layoutDump().find("\"off\""), std::string::npos);
}

TEST(HitTesting, ShapesAndDisabledHitTestingDecide) {
    ViewHost host;
    host.setRoot(ZStack(Alignment::center(),
                        Circle().fill(ColorValue(Color::black())).frame(100, 100).id("circle"),
                        ColorFill(Color::white()).frame(20, 20).allowsHitTesting(false)));
    host.layout({100, 100});
    const Element* centre = host.hitTest({50, 50});
    const Element* corner = host.hitTest({3, 3});
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->node().typeName(), "Circle");
    EXPECT_EQ(corner, nullptr);
}

TEST(HitTesting, TopmostViewInItsShapeTakesTheHit) {
    struct Case {
        const char* name;
        View view;
        Point point;
        const char* expected;  // the id of the view hit, or none
    };
    auto tagged = [](View v, const char* id) { return v.id(id); };
    const std::vector<Case> cases = {
        {"the later layer is on top",
         ZStack(Alignment::center(), tagged(ColorFill(Color::black()), "under"),
                tagged(ColorFill(Color::white()).frame(20, 20), "over")),
         {50, 50},
         "over"},
        {"outside the top layer the lower one takes it",
         ZStack(Alignment::center(), tagged(ColorFill(Color::black()), "under"),
                tagged(ColorFill(Color::white()).frame(20, 20), "over")),
         {5, 5},
         "under"},
        {"a clip hides what lies outside it",
         tagged(ColorFill(Color::black()), "clipped").clipShape(Shape::circle()),
         {2, 2},
         nullptr},
        {"empty space in a stack takes no hit",
         HStack(HStackOptions{.spacing = 0}, tagged(ColorFill(Color::black()).frame(10, 10), "a"),
                Spacer()),
         {60, 50},
         nullptr},
        {"a content shape makes the empty space count",
         tagged(
             HStack(HStackOptions{.spacing = 0}, ColorFill(Color::black()).frame(10, 10), Spacer())
                 .contentShape(Shape::rectangle()),
             "row"),
         {60, 50},
         "row"},
        {"text takes hits in its frame", tagged(Text("Press"), "t"), {50, 50}, "t"},
        {"a rim stroked over a card leaves what is inside it to the card",
         ZStack(Alignment::center(), tagged(ColorFill(Color::black()), "card"),
                tagged(RoundedRectangle(8).strokeBorder(ColorValue(Color::white()), 2), "rim")),
         {50, 50},
         "card"},
        {"the rim's own line takes the hit",
         ZStack(Alignment::center(), tagged(ColorFill(Color::black()), "card"),
                tagged(RoundedRectangle(8).strokeBorder(ColorValue(Color::white()), 2), "rim")),
         {50, 1},
         "rim"},
        {"a stroked circle's inside takes no hit",
         tagged(Circle().stroke(ColorValue(Color::white()), 4), "ring"), {50, 50}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHost host;
        host.setRoot(c.view);
        host.layout({100, 100});
        const Element* hit = host.hitTest(c.point);
        if (!c.expected) {
            EXPECT_EQ(hit, nullptr);
            continue;
        }
        ASSERT_NE(hit, nullptr);
        // The hit is the tagged view or one of its descendants.
        std::function<bool(const Element&)> holds = [&](const Element& e) {
            if (&e == hit) return true;
            for (const auto& child : e.children)
                if (holds(*child)) return true;
            return false;
        };
        ASSERT_NE(host.find(c.expected), nullptr);
        EXPECT_TRUE(holds(*host.find(c.expected))) << hit->node().typeName();
    }
}

}  // namespace
}  // namespace view
