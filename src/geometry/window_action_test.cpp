#include "geometry/window_action.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace kesta {
namespace {

using G = WindowAction::Group;

TEST(WindowActionTest, NamesTitlesAndGroupsInNumberOrder) {
    struct Row {
        const char* raw;
        const char* title;
        G::Value group;
    };
    const Row rows[] = {
        {"leftHalf", "Left half", G::halves},
        {"rightHalf", "Right half", G::halves},
        {"centerHalf", "Centre half", G::halves},
        {"topHalf", "Top half", G::halves},
        {"bottomHalf", "Bottom half", G::halves},
        {"topLeft", "Top left", G::corners},
        {"topRight", "Top right", G::corners},
        {"bottomLeft", "Bottom left", G::corners},
        {"bottomRight", "Bottom right", G::corners},
        {"firstThird", "First third", G::thirds},
        {"centerThird", "Centre third", G::thirds},
        {"lastThird", "Last third", G::thirds},
        {"firstTwoThirds", "First two-thirds", G::thirds},
        {"centerTwoThirds", "Centre two-thirds", G::thirds},
        {"lastTwoThirds", "Last two-thirds", G::thirds},
        {"firstFourth", "First fourth", G::fourths},
        {"secondFourth", "Second fourth", G::fourths},
        {"thirdFourth", "Third fourth", G::fourths},
        {"lastFourth", "Last fourth", G::fourths},
        {"firstThreeFourths", "First three-fourths", G::fourths},
        {"centerThreeFourths", "Centre three-fourths", G::fourths},
        {"lastThreeFourths", "Last three-fourths", G::fourths},
        {"topLeftSixth", "Top left sixth", G::sixths},
        {"topCenterSixth", "Top centre sixth", G::sixths},
        {"topRightSixth", "Top right sixth", G::sixths},
        {"bottomLeftSixth", "Bottom left sixth", G::sixths},
        {"bottomCenterSixth", "Bottom centre sixth", G::sixths},
        {"bottomRightSixth", "Bottom right sixth", G::sixths},
        {"maximize", "Maximise", G::size},
        {"almostMaximize", "Almost maximise", G::size},
        {"maximizeHeight", "Maximise height", G::size},
        {"maximizeWidth", "Maximise width", G::size},
        {"larger", "Make larger", G::size},
        {"smaller", "Make smaller", G::size},
        {"center", "Centre", G::place},
        {"restore", "Restore", G::place},
        {"moveLeft", "Move left", G::place},
        {"moveRight", "Move right", G::place},
        {"moveUp", "Move up", G::place},
        {"moveDown", "Move down", G::place},
        {"nextDisplay", "Next display", G::place},
        {"previousDisplay", "Previous display", G::place},
    };
    const auto& all = WindowAction::allCases();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i].number(), static_cast<int>(i));
        EXPECT_EQ(all[i].rawValue(), rows[i].raw);
        EXPECT_EQ(all[i].id(), rows[i].raw);
        EXPECT_EQ(all[i].title(), rows[i].title);
        EXPECT_EQ(all[i].group(), rows[i].group);
        EXPECT_EQ(WindowAction::parse(rows[i].raw), all[i]);
    }
}

TEST(WindowActionTest, ParsingIsExact) {
    EXPECT_EQ(WindowAction::parse("leftHalf"), WindowAction::leftHalf);
    for (const char* text : {"LeftHalf", "Left half", "", "leftHalf ", "42", "none"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(WindowAction::parse(text), std::nullopt);
    }
}

TEST(WindowActionTest, Encoding) {
    EXPECT_EQ(WindowAction(WindowAction::maximizeHeight).toJson().dump(), R"("maximizeHeight")");
    for (WindowAction action : WindowAction::allCases()) {
        EXPECT_EQ(WindowAction::fromJson(action.toJson()), action) << action;
    }
    for (const char* text : {R"("maximiseHeight")", R"(28)", R"(null)", R"(["maximize"])"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(WindowAction::fromJson(nlohmann::ordered_json::parse(text)), std::nullopt);
    }
}

TEST(WindowActionTest, Groups) {
    struct Row {
        const char* raw;
        const char* title;
        std::size_t count;
    };
    const Row rows[] = {{"halves", "Halves", 5}, {"corners", "Corners", 4},
                        {"thirds", "Thirds", 6}, {"fourths", "Fourths", 7},
                        {"sixths", "Sixths", 6}, {"size", "Size", 6},
                        {"place", "Place", 8}};
    const auto& groups = G::allCases();
    ASSERT_EQ(groups.size(), std::size(rows));
    std::vector<WindowAction> joined;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(groups[i].rawValue(), rows[i].raw);
        EXPECT_EQ(groups[i].title(), rows[i].title);
        EXPECT_EQ(G::parse(rows[i].raw), groups[i]);
        EXPECT_EQ(G::fromJson(groups[i].toJson()), groups[i]);
        EXPECT_EQ(groups[i].actions().size(), rows[i].count);
        for (WindowAction a : groups[i].actions()) {
            EXPECT_EQ(a.group(), groups[i]) << a;
            joined.push_back(a);
        }
    }
    // The groups together list every action once, in number order.
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), WindowAction::allCases().begin(),
                           WindowAction::allCases().end()));

    const std::vector<WindowAction> place = {
        WindowAction::center,      WindowAction::restore,        WindowAction::moveLeft,
        WindowAction::moveRight,   WindowAction::moveUp,         WindowAction::moveDown,
        WindowAction::nextDisplay, WindowAction::previousDisplay};
    auto actions = G(G::place).actions();
    EXPECT_EQ(std::vector<WindowAction>(actions.begin(), actions.end()), place);
    EXPECT_EQ(G::parse("Halves"), std::nullopt);
    EXPECT_EQ(G::parse("half"), std::nullopt);
}

TEST(WindowActionTest, GapFacts) {
    const GapDimension both = GapDimension::both;
    for (WindowAction a : WindowAction::allCases()) {
        SCOPED_TRACE(a.rawValue());
        GapDimension expected = a.number() <= WindowAction::maximize ? both : GapDimension{};
        if (a == WindowAction::maximizeHeight) expected = GapDimension::vertical;
        if (a == WindowAction::maximizeWidth) expected = GapDimension::horizontal;
        EXPECT_EQ(a.gapDimensions(), expected);
    }
    struct Row {
        WindowAction::Value action;
        GapEdges edges;
    };
    const Row rows[] = {
        {WindowAction::leftHalf, GapEdges::right},
        {WindowAction::rightHalf, GapEdges::left},
        {WindowAction::centerHalf, GapEdges{}},
        {WindowAction::topHalf, GapEdges::bottom},
        {WindowAction::bottomHalf, GapEdges::top},
        {WindowAction::topLeft, GapEdges::right | GapEdges::bottom},
        {WindowAction::topRight, GapEdges::left | GapEdges::bottom},
        {WindowAction::bottomLeft, GapEdges::right | GapEdges::top},
        {WindowAction::bottomRight, GapEdges::left | GapEdges::top},
        {WindowAction::firstThird, GapEdges{}},
        {WindowAction::maximize, GapEdges{}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(WindowAction(r.action).rawValue());
        EXPECT_EQ(WindowAction(r.action).innerEdges(), r.edges);
    }
}

TEST(WindowActionTest, RepeatHints) {
    using A = WindowAction;
    const char* twoThirds = "Again for two-thirds, then a third";
    const char* edge = "Again at the edge to go on to the next display";
    struct Row {
        A::Value action;
        const char* cycle;
        const char* across;
        const char* both;
    };
    const Row rows[] = {
        {A::leftHalf, twoThirds, "Again to go on to the next display",
         "Again for the next display, or two-thirds on one screen"},
        {A::rightHalf, twoThirds, "Again to go on to the next display",
         "Again for the next display, or two-thirds on one screen"},
        {A::centerHalf, twoThirds, nullptr, twoThirds},
        {A::topHalf, twoThirds, nullptr, twoThirds},
        {A::bottomRight, twoThirds, nullptr, twoThirds},
        {A::firstThird, "Again for the next third", "Again for the next third",
         "Again for the next third"},
        {A::centerThird, nullptr, nullptr, nullptr},
        {A::lastTwoThirds, "Again for the other side\u2019s", "Again for the other side\u2019s",
         "Again for the other side\u2019s"},
        {A::firstThreeFourths, "Again for the other side\u2019s", "Again for the other side\u2019s",
         "Again for the other side\u2019s"},
        {A::centerTwoThirds, nullptr, nullptr, nullptr},
        {A::lastFourth, "Again for the next fourth", "Again for the next fourth",
         "Again for the next fourth"},
        {A::thirdFourth, "Again for three-fourths, then the centre half",
         "Again for three-fourths, then the centre half",
         "Again for three-fourths, then the centre half"},
        {A::centerThreeFourths, nullptr, nullptr, nullptr},
        {A::bottomLeftSixth, "Again for the next sixth", "Again for the next sixth",
         "Again for the next sixth"},
        {A::topCenterSixth, "Again for two-sixths, right then left",
         "Again for two-sixths, right then left", "Again for two-sixths, right then left"},
        {A::moveLeft, nullptr, edge, edge},
        {A::moveRight, nullptr, edge, edge},
        {A::moveUp, nullptr, nullptr, nullptr},
        {A::maximize, nullptr, nullptr, nullptr},
        {A::restore, nullptr, nullptr, nullptr},
        {A::nextDisplay, nullptr, nullptr, nullptr},
    };
    const auto hint = [](const char* text) {
        return text ? std::optional<std::string_view>(text) : std::nullopt;
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(A(r.action).rawValue());
        EXPECT_EQ(A(r.action).repeatHint(RepeatMode::cycleSizes), hint(r.cycle));
        EXPECT_EQ(A(r.action).repeatHint(RepeatMode::acrossDisplays), hint(r.across));
        EXPECT_EQ(A(r.action).repeatHint(RepeatMode::acrossAndCycle), hint(r.both));
    }
    for (A a : A::allCases()) EXPECT_EQ(a.repeatHint(RepeatMode::off), std::nullopt) << a;
}

}  // namespace
}  // namespace kesta
