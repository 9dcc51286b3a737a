#include "gestures/snap_areas.h"

#include <vector>

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Point;
using platform::Rect;
using A = WindowAction;
using D = SnapDirectional;
using C = CompoundSnapArea;
using S = SnapAreaChoice;

SnapScreen screen(const Rect& frame) {
    return SnapScreen{"screen", frame, frame, std::nullopt, std::nullopt, std::nullopt};
}

SnapAreaLayout layoutOf(std::initializer_list<std::pair<D, S>> entries) {
    SnapAreaLayout layout;
    for (const auto& [d, choice] : entries) layout.setChoice(choice, d);
    return layout;
}

TEST(SnapAreasTest, EdgeOrCornerUnderThePoint) {
    struct Case {
        Point point;
        std::optional<D> expected;
    };
    const Rect frame{0, 0, 800, 600};
    const Case cases[] = {
        // The corner squares are 25 × 25.
        {{10, 595}, D::topLeft},
        {{24, 575}, D::topLeft},
        {{24, 574}, std::nullopt},
        {{100, 597}, D::top},
        {{100, 594}, std::nullopt},
        // Exactly maxY − 5 is outside the strict top strip; maxY − 25 inside the inclusive
        // corner.
        {{100, 595}, std::nullopt},
        {{10, 575}, D::topLeft},
        {{2, 300}, D::left},
        {{5, 300}, std::nullopt},
        {{798, 300}, D::right},
        {{795, 300}, std::nullopt},
        {{400, 2}, D::bottom},
        {{400, 5}, std::nullopt},
        {{0, 0}, D::bottomLeft},
        {{790, 10}, D::bottomRight},
        // The frame's border counts as inside, anything beyond does not.
        {{800, 600}, D::topRight},
        {{-0.5, 300}, std::nullopt},
        {{400, 600.5}, std::nullopt},
        {{400, 300}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point);
        EXPECT_EQ(SnapAreas::directional(c.point, frame, SnapMargins::defaultMargins), c.expected);
    }
}

// One drag: pointer positions in order, each hit test given the area found before.
struct DragCase {
    const char* name;
    std::vector<SnapScreen> screens;
    SnapAreaLayout landscape;
    SnapAreaLayout portrait;
    std::vector<Point> path;
    std::vector<std::optional<SnapArea>> expected;
};

void runDrag(const DragCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.path.size(), c.expected.size());
    std::optional<SnapArea> previous;
    for (std::size_t i = 0; i < c.path.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << " at " << c.path[i]);
        auto area = SnapAreas::area(c.path[i], c.screens, c.landscape, c.portrait, previous,
                                    SnapMargins::defaultMargins);
        EXPECT_EQ(area, c.expected[i]);
        previous = area;
    }
}

TEST(SnapAreasTest, HitTestOverEdgesCornersAndCompoundAreas) {
    const SnapScreen wide = screen({0, 0, 1920, 1080});
    const SnapScreen tall = screen({0, 0, 1080, 1920});
    const SnapScreen square = screen({0, 0, 1000, 1000});
    const SnapAreaLayout& land = SnapAreaLayout::defaultLandscape();
    const SnapAreaLayout& port = SnapAreaLayout::defaultPortrait();
    const SnapAreaLayout sixths = layoutOf({{D::topLeft, S::action(A::topLeft)},
                                            {D::top, S::compound(C::topSixths)},
                                            {D::bottomLeft, S::action(A::bottomLeft)},
                                            {D::bottom, S::compound(C::bottomSixths)}});
    const SnapAreaLayout fourths = layoutOf({{D::bottom, S::compound(C::fourths)}});
    auto at = [](int i, D d, A a) { return std::optional<SnapArea>(SnapArea{i, d, a}); };
    const std::optional<SnapArea> nothing;

    const DragCase cases[] = {
        {"left edge: halves near the corners, else the left half",
         {wide},
         land,
         port,
         {{2, 1000}, {2, 931}, {2, 929}, {2, 500}, {2, 151}, {2, 150}, {2, 100}},
         {at(0, D::left, A::topHalf), at(0, D::left, A::topHalf), at(0, D::left, A::leftHalf),
          at(0, D::left, A::leftHalf), at(0, D::left, A::leftHalf), at(0, D::left, A::bottomHalf),
          at(0, D::left, A::bottomHalf)}},
        {"bottom thirds, sliding from the first third into the middle",
         {wide},
         land,
         port,
         {{640, 2}, {641, 2}, {1280, 2}, {1281, 2}},
         {at(0, D::bottom, A::firstThird), at(0, D::bottom, A::firstTwoThirds),
          at(0, D::bottom, A::firstTwoThirds), at(0, D::bottom, A::lastThird)}},
        {"bottom thirds, entering the middle directly",
         {wide},
         land,
         port,
         {{900, 2}, {1200, 2}, {1300, 2}, {1000, 2}},
         {at(0, D::bottom, A::centerThird), at(0, D::bottom, A::centerThird),
          at(0, D::bottom, A::lastThird), at(0, D::bottom, A::lastTwoThirds)}},
        {"leaving the edge forgets nothing of the screen but gives no area",
         {wide},
         land,
         port,
         {{900, 500}, {10, 1075}},
         {nothing, at(0, D::topLeft, A::topLeft)}},
        {"portrait bottom: left or right half at the midline",
         {tall},
         land,
         port,
         {{539, 2}, {540, 2}},
         {at(0, D::bottom, A::leftHalf), at(0, D::bottom, A::rightHalf)}},
        {"portrait side: thirds from the bottom, two-thirds toward the middle",
         {tall},
         land,
         port,
         {{2, 300}, {2, 1000}, {2, 1500}, {2, 1800}},
         {at(0, D::left, A::lastThird), at(0, D::left, A::lastTwoThirds),
          at(0, D::left, A::firstThird), at(0, D::left, A::topHalf)}},
        {"a square screen is portrait",
         {square},
         land,
         port,
         {{2, 500}},
         {at(0, D::left, A::centerThird)}},
        {"top sixths entered directly stay maximise",
         {wide},
         sixths,
         port,
         {{900, 1078}, {100, 1078}, {1500, 1078}},
         {at(0, D::top, A::maximize), at(0, D::top, A::maximize), at(0, D::top, A::maximize)}},
        {"top sixths from the top-left corner",
         {wide},
         sixths,
         port,
         {{10, 1078}, {100, 1078}, {900, 1078}, {1500, 1078}},
         {at(0, D::topLeft, A::topLeft), at(0, D::top, A::topLeftSixth),
          at(0, D::top, A::topCenterSixth), at(0, D::top, A::topRightSixth)}},
        {"bottom sixths from the bottom-left corner",
         {wide},
         sixths,
         port,
         {{10, 2}, {100, 2}, {900, 2}, {1500, 2}},
         {at(0, D::bottomLeft, A::bottomLeft), at(0, D::bottom, A::bottomLeftSixth),
          at(0, D::bottom, A::bottomCenterSixth), at(0, D::bottom, A::bottomRightSixth)}},
        {"bottom sixths entered directly are thirds",
         {wide},
         sixths,
         port,
         {{900, 2}, {100, 2}},
         {at(0, D::bottom, A::centerThird), at(0, D::bottom, A::firstThird)}},
        {"fourths from the first fourth toward the middle",
         {wide},
         fourths,
         port,
         {{100, 2}, {700, 2}, {1000, 2}},
         {at(0, D::bottom, A::firstFourth), at(0, D::bottom, A::firstThreeFourths),
          at(0, D::bottom, A::centerHalf)}},
        {"fourths from the last fourth",
         {wide},
         fourths,
         port,
         {{1800, 2}, {1200, 2}},
         {at(0, D::bottom, A::lastFourth), at(0, D::bottom, A::lastThreeFourths)}},
        {"fourths entered in the middle; the second band wins on the centre line",
         {wide},
         fourths,
         port,
         {{700, 2}, {960, 2}},
         {at(0, D::bottom, A::secondFourth), at(0, D::bottom, A::secondFourth)}},
        {"fourths third band entered directly",
         {wide},
         fourths,
         port,
         {{1200, 2}},
         {at(0, D::bottom, A::thirdFourth)}},
        {"an edge without an entry tries the next screen",
         {screen({0, 0, 800, 600}), screen({0, 0, 600, 800})},
         layoutOf({{D::top, S::action(A::maximize)}}),
         port,
         {{2, 300}},
         {at(1, D::left, A::centerThird)}},
        {"an edge set to nothing tries the next screen",
         {screen({0, 0, 800, 600}), screen({0, 0, 600, 800})},
         layoutOf({{D::left, S::none()}}),
         layoutOf({{D::left, S::action(A::leftHalf)}}),
         {{2, 300}},
         {at(1, D::left, A::leftHalf)}},
        {"second screen to the right",
         {wide, screen({1920, 0, 1080, 1920})},
         land,
         port,
         {{1922, 1000}, {1921, 1918}, {1500, 1078}},
         {at(1, D::left, A::centerThird), at(1, D::topLeft, A::topLeft),
          at(0, D::top, A::maximize)}},
        {"no screens", {}, land, port, {{2, 300}}, {nothing}},
    };
    for (const auto& c : cases) runDrag(c);
}

TEST(SnapAreaChoiceTest, StorageTextParsesExactly) {
    struct Case {
        const char* text;
        std::optional<S> choice;
    };
    const Case cases[] = {
        {"none", S::none()},
        {"action:leftHalf", S::action(A::leftHalf)},
        {"action:maximizeWidth", S::action(A::maximizeWidth)},
        {"compound:thirds", S::compound(C::thirds)},
        {"compound:portraitTopBottomHalves", S::compound(C::portraitTopBottomHalves)},
        {"None", std::nullopt},
        {"action:", std::nullopt},
        {"action:nope", std::nullopt},
        {"action:thirds", std::nullopt},
        {"compound:nope", std::nullopt},
        {"compound:leftHalf", std::nullopt},
        {"thirds", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S::fromStorageText(c.text), c.choice);
        if (c.choice) {
            EXPECT_EQ(c.choice->storageText(), c.text);
        }
    }
}

TEST(SnapAreaChoiceTest, TitlesAndSingleJson) {
    EXPECT_EQ(S::none().title(), "Nothing");
    EXPECT_EQ(S::action(A::maximize).title(), "Maximise");
    EXPECT_EQ(S::compound(C::topSixths).title(), "Top sixths");
    EXPECT_EQ(S::compound(C::thirds).toJson().dump(), R"("compound:thirds")");

    auto good = S::fromJson(nlohmann::ordered_json("action:center"));
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, S::action(A::center));
    auto bad = S::fromJson(nlohmann::ordered_json("thirds"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Unknown snap area thirds");
    EXPECT_FALSE(S::fromJson(nlohmann::ordered_json(3)));
}

TEST(SnapAreaChoiceTest, EqualityByCaseAndPayload) {
    EXPECT_EQ(S::action(A::leftHalf), S::action(A::leftHalf));
    EXPECT_NE(S::action(A::leftHalf), S::action(A::rightHalf));
    EXPECT_NE(S::compound(C::thirds), S::compound(C::halves));
    EXPECT_NE(S::none(), S::action(A::leftHalf));
    EXPECT_NE(S::none(), S::compound(C::thirds));
}

TEST(SnapAreaLayoutTest, StoredFormReadsBackWhatItWrites) {
    const std::string landscapeText =
        R"({"topLeft":"action:topLeft","top":"action:maximize","topRight":"action:topRight",)"
        R"("left":"compound:leftTopBottomHalf","right":"compound:rightTopBottomHalf",)"
        R"("bottomLeft":"action:bottomLeft","bottom":"compound:thirds",)"
        R"("bottomRight":"action:bottomRight"})";
    EXPECT_EQ(SnapAreaLayout::defaultLandscape().toJsonText(), landscapeText);
    EXPECT_EQ(SnapAreaLayout::fromJsonText(landscapeText), SnapAreaLayout::defaultLandscape());

    for (auto orientation : ScreenOrientation::allCases()) {
        SCOPED_TRACE(orientation.rawValue());
        const std::string text = SnapAreaLayout::defaultFor(orientation).toJsonText();
        auto back = SnapAreaLayout::fromJsonText(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, SnapAreaLayout::defaultFor(orientation));
        EXPECT_EQ(back->toJsonText(), text);
    }
    EXPECT_EQ(SnapAreaLayout{}.toJsonText(), "{}");
}

TEST(SnapAreaLayoutTest, DecodingKeepsOnlyTheGoodEntries) {
    struct Case {
        const char* text;
        std::optional<SnapAreaLayout> layout;
    };
    const Case cases[] = {
        {R"({"left":"compound:nope","bogus":"none","top":"action:maximize"})",
         layoutOf({{D::top, S::action(A::maximize)}})},
        {R"({"bottom":"none","right":"action:center"})",
         layoutOf({{D::bottom, S::none()}, {D::right, S::action(A::center)}})},
        {R"({"Top":"action:maximize"})", SnapAreaLayout{}},
        {"{}", SnapAreaLayout{}},
        // A member that is no string makes the whole text no layout.
        {R"({"top":"action:maximize","left":3})", std::nullopt},
        {R"({"top":null})", std::nullopt},
        {R"({"left":"action:leftHalf","top":3})", std::nullopt},
        {R"({"left":{"action":"leftHalf"}})", std::nullopt},
        // Anything but an object fails; the store then uses the default.
        {R"(["action:maximize"])", std::nullopt},
        {R"("none")", std::nullopt},
        {R"({"top":)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto layout = SnapAreaLayout::fromJsonText(c.text);
        EXPECT_EQ(layout, c.layout);
    }
    auto kept = SnapAreaLayout::fromJsonText(R"({"left":"compound:nope","top":"action:maximize"})");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->choice(D::left), S::none());
    EXPECT_EQ((*kept)[D::top], S::action(A::maximize));
}

TEST(SnapAreaLayoutTest, DecodingSaysWhatItLeftOutAndWhy) {
    struct Case {
        const char* text;
        bool decodes;
        std::vector<std::string> dropped;
    };
    const Case cases[] = {
        {R"({"left":"compound:nope","bogus":"none","top":"action:maximize"})",
         true,
         {R"("left": "compound:nope" is no choice)", R"("bogus" is no edge)"}},
        {R"({"top":"action:maximize"})", true, {}},
        {R"({"left":"action:leftHalf","top":3})", false, {R"("top" is no string)"}},
        {R"(["none"])", false, {"not a JSON object"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = SnapAreaLayout::decode(nlohmann::ordered_json::parse(c.text));
        EXPECT_EQ(decoded.layout.has_value(), c.decodes);
        EXPECT_EQ(decoded.dropped, c.dropped);
    }
}

TEST(SnapAreaLayoutTest, TheSubscriptReadsAndSets) {
    SnapAreaLayout layout;
    // Reading an edge makes no entry.
    EXPECT_EQ(layout[D::left], S::none());
    EXPECT_EQ(layout, SnapAreaLayout{});
    layout[D::left] = S::action(A::leftHalf);
    layout[D::top] = layout[D::left];
    EXPECT_EQ(layout,
              layoutOf({{D::left, S::action(A::leftHalf)}, {D::top, S::action(A::leftHalf)}}));
    layout[D::left] = S::none();
    EXPECT_EQ(layout.choice(D::left), S::none());
    EXPECT_EQ(layout.areas.count(D::left), 1u);  // an explicit nothing, as setChoice stores
}

TEST(SnapAreaLayoutTest, EqualityCountsExplicitNothing) {
    SnapAreaLayout a = SnapAreaLayout::defaultLandscape();
    SnapAreaLayout b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SnapAreaLayout>{}(a), std::hash<SnapAreaLayout>{}(b));
    b.setChoice(S::compound(C::fourths), D::bottom);
    EXPECT_NE(a, b);
    EXPECT_EQ(b.choice(D::bottom), S::compound(C::fourths));
    // A missing entry behaves as nothing but is not the same layout as an explicit one.
    SnapAreaLayout empty, explicitNone;
    explicitNone.setChoice(S::none(), D::top);
    EXPECT_EQ(empty.choice(D::top), explicitNone.choice(D::top));
    EXPECT_NE(empty, explicitNone);
}

TEST(CompoundSnapAreaTest, ChoicesOfferedPerEdgeAndOrientation) {
    auto storage = [](const std::vector<S>& choices) {
        std::vector<std::string> texts;
        for (const auto& c : choices) texts.push_back(c.storageText());
        return texts;
    };
    const auto topLandscape = storage(C::available(D::top, ScreenOrientation::landscape));
    ASSERT_EQ(topLandscape.size(), 1u + 4u + 33u);
    EXPECT_EQ(std::vector<std::string>(topLandscape.begin(), topLandscape.begin() + 5),
              (std::vector<std::string>{"none", "compound:thirds", "compound:halves",
                                        "compound:topSixths", "compound:fourths"}));
    EXPECT_EQ(topLandscape[5], "action:leftHalf");
    EXPECT_EQ(topLandscape[topLandscape.size() - 2], "action:maximizeWidth");
    EXPECT_EQ(topLandscape.back(), "action:center");

    const auto corner = storage(C::available(D::bottomRight, ScreenOrientation::portrait));
    ASSERT_EQ(corner.size(), 34u);
    EXPECT_EQ(corner[0], "none");
    EXPECT_EQ(corner[1], "action:leftHalf");

    EXPECT_EQ(storage(C::available(D::left, ScreenOrientation::portrait)).at(3),
              "compound:portraitTopBottomHalves");
    EXPECT_EQ(storage(C::available(D::bottom, ScreenOrientation::portrait)).at(1),
              "compound:halves");
    EXPECT_EQ(storage(C::available(D::bottom, ScreenOrientation::portrait)).at(2),
              "action:leftHalf");
}

TEST(CompoundSnapAreaTest, TablesAndNames) {
    EXPECT_EQ(C::allCases().size(), 9u);
    for (C c : C::allCases()) EXPECT_EQ(C::parse(c.rawValue()), c);
    for (D d : D::allCases()) EXPECT_EQ(D::parse(d.rawValue()), d);
    EXPECT_EQ(C(C::rightTopBottomHalf).detail(), "Right half, top or bottom half near the corners");
    const auto actions = C(C::fourths).actions();
    EXPECT_EQ(std::vector<A>(actions.begin(), actions.end()),
              (std::vector<A>{A::firstFourth, A::secondFourth, A::thirdFourth, A::lastFourth,
                              A::firstThreeFourths, A::lastThreeFourths, A::centerHalf}));
    EXPECT_EQ(D(D::bottomLeft).title(), "Bottom left corner");
    EXPECT_TRUE(D(D::topRight).isCorner());
    EXPECT_FALSE(D(D::top).isCorner());
    EXPECT_EQ(ScreenOrientation(ScreenOrientation::portrait).title(), "Portrait");
    EXPECT_EQ(ScreenOrientation::parse("Landscape"), std::nullopt);
}

TEST(SnapMarginsTest, DefaultsAndJson) {
    EXPECT_EQ(SnapMargins{}, SnapMargins::defaultMargins);
    const std::string text =
        R"({"top":5,"bottom":5,"left":5,"right":5,"corner":20,"shortEdge":145})";
    EXPECT_EQ(SnapMargins::defaultMargins.toJson().dump(), text);
    EXPECT_EQ(SnapMargins::fromJson(nlohmann::ordered_json::parse(text)),
              SnapMargins::defaultMargins);
    EXPECT_EQ(SnapMargins::fromJson(nlohmann::ordered_json::parse(R"({"top":5})")), std::nullopt);
}

}  // namespace
}  // namespace kesta
