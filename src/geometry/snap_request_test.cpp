#include "geometry/snap_request.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Rect;

TEST(SubActionTest, NamesAndTitlesInOrder) {
    struct Row {
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {"leftThird", "Left third"},
        {"centerVerticalThird", "Centre third"},
        {"rightThird", "Right third"},
        {"leftTwoThirds", "Left two-thirds"},
        {"rightTwoThirds", "Right two-thirds"},
        {"topThird", "Top third"},
        {"centerHorizontalThird", "Centre third"},
        {"bottomThird", "Bottom third"},
        {"topTwoThirds", "Top two-thirds"},
        {"bottomTwoThirds", "Bottom two-thirds"},
        {"leftFourth", "Left fourth"},
        {"centerLeftFourth", "Second fourth"},
        {"centerRightFourth", "Third fourth"},
        {"rightFourth", "Right fourth"},
        {"topFourth", "Top fourth"},
        {"centerTopFourth", "Second fourth"},
        {"centerBottomFourth", "Third fourth"},
        {"bottomFourth", "Bottom fourth"},
        {"rightThreeFourths", "Right three-fourths"},
        {"bottomThreeFourths", "Bottom three-fourths"},
        {"leftThreeFourths", "Left three-fourths"},
        {"topThreeFourths", "Top three-fourths"},
        {"centerVerticalThreeFourths", "Centre three-fourths"},
        {"centerHorizontalThreeFourths", "Centre three-fourths"},
        {"centerVerticalHalf", "Centre half"},
        {"centerHorizontalHalf", "Centre half"},
        {"topLeftSixthLandscape", "Top left sixth"},
        {"topCenterSixthLandscape", "Top centre sixth"},
        {"topRightSixthLandscape", "Top right sixth"},
        {"bottomLeftSixthLandscape", "Bottom left sixth"},
        {"bottomCenterSixthLandscape", "Bottom centre sixth"},
        {"bottomRightSixthLandscape", "Bottom right sixth"},
        {"topLeftSixthPortrait", "Top left sixth"},
        {"topRightSixthPortrait", "Top right sixth"},
        {"leftCenterSixthPortrait", "Middle left sixth"},
        {"rightCenterSixthPortrait", "Middle right sixth"},
        {"bottomLeftSixthPortrait", "Bottom left sixth"},
        {"bottomRightSixthPortrait", "Bottom right sixth"},
        {"topLeftTwoSixthsLandscape", "Top left two-sixths"},
        {"topLeftTwoSixthsPortrait", "Top left two-sixths"},
        {"topRightTwoSixthsLandscape", "Top right two-sixths"},
        {"topRightTwoSixthsPortrait", "Top right two-sixths"},
        {"bottomLeftTwoSixthsLandscape", "Bottom left two-sixths"},
        {"bottomLeftTwoSixthsPortrait", "Bottom left two-sixths"},
        {"bottomRightTwoSixthsLandscape", "Bottom right two-sixths"},
        {"bottomRightTwoSixthsPortrait", "Bottom right two-sixths"},
    };
    const auto& all = SubAction::allCases();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(static_cast<int>(all[i]), static_cast<int>(i));
        EXPECT_EQ(all[i].rawValue(), rows[i].raw);
        EXPECT_EQ(all[i].title(), rows[i].title);
        EXPECT_EQ(SubAction::parse(rows[i].raw), all[i]);
        EXPECT_EQ(SubAction::fromJson(all[i].toJson()), all[i]);
    }
    EXPECT_EQ(SubAction::parse("centerVerticalThird"), SubAction::centerVerticalThird);
    EXPECT_EQ(static_cast<int>(*SubAction::parse("centerVerticalThird")), 1);
    EXPECT_EQ(SubAction::parse("centerThird"), std::nullopt);
    EXPECT_EQ(SubAction::parse(""), std::nullopt);
    EXPECT_EQ(SubAction::fromJson(nlohmann::ordered_json(5)), std::nullopt);
}

TEST(RepeatModeTest, Table) {
    struct Row {
        const char* raw;
        const char* title;
        const char* hint;
        bool cycles;
        bool across;
    };
    const Row rows[] = {
        {"cycleSizes", "Cycle sizes",
         "Press a half or a corner again for two-thirds, then one third. Thirds, fourths and "
         "sixths step through.",
         true, false},
        {"acrossDisplays", "Next display",
         "Press left or right again at the screen\u2019s edge to go on to the next display.", false,
         true},
        {"acrossAndCycle", "Both",
         "Left and right go on to the next display; the other halves and the corners cycle sizes.",
         true, true},
        {"off", "Nothing", "Pressing a shortcut again leaves the window where it is.", false,
         false},
    };
    const auto& all = RepeatMode::allCases();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i].rawValue(), rows[i].raw);
        EXPECT_EQ(all[i].title(), rows[i].title);
        EXPECT_EQ(all[i].hint(), rows[i].hint);
        EXPECT_EQ(all[i].cyclesSizes(), rows[i].cycles);
        EXPECT_EQ(all[i].goesAcrossDisplays(), rows[i].across);
        EXPECT_EQ(RepeatMode::fromJson(all[i].toJson()), all[i]);
    }
    EXPECT_EQ(RepeatMode::parse("acrossAndCycle"), RepeatMode::acrossAndCycle);
    EXPECT_EQ(RepeatMode::parse("Both"), std::nullopt);
    EXPECT_EQ(RepeatMode::parse("Off"), std::nullopt);
    EXPECT_EQ(RepeatMode::fromJson(nlohmann::ordered_json(2)), std::nullopt);
}

SnapResult result(WindowAction action, std::optional<SubAction> sub) {
    return SnapResult{{0, 0, 10, 10}, {0, 0, 10, 10}, 0, action, sub, {0, 0, 100, 100}};
}

TEST(SnapResultTest, Title) {
    struct Case {
        SnapResult result;
        const char* title;
    };
    const Case cases[] = {
        {result(WindowAction::centerTwoThirds, SubAction::centerVerticalThird),
         "Centre two-thirds"},
        {result(WindowAction::centerTwoThirds, SubAction::centerHorizontalThird),
         "Centre two-thirds"},
        {result(WindowAction::firstThird, SubAction::centerVerticalThird), "Centre third"},
        {result(WindowAction::maximize, std::nullopt), "Maximise"},
        {result(WindowAction::topCenterSixth, SubAction::leftCenterSixthPortrait),
         "Middle left sixth"},
        {result(WindowAction::secondFourth, SubAction::centerVerticalHalf), "Centre half"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.result.title(), c.title);
    }
}

TEST(SnapResultTest, EqualityCoversEveryField) {
    const SnapResult a = result(WindowAction::leftHalf, std::nullopt);
    SnapResult b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SnapResult>{}(a), std::hash<SnapResult>{}(b));
    b.calculated = {0, 0, 10, 11};
    EXPECT_NE(a, b);
    b = a;
    b.subAction = SubAction::leftThird;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<SnapResult>{}(a), std::hash<SnapResult>{}(b));
    b = a;
    b.screenIndex = 1;
    EXPECT_NE(a, b);
    b = a;
    b.bounds = {0, 0, 100, 101};
    EXPECT_NE(a, b);
}

TEST(SnapSettingsTest, Encoding) {
    const SnapSettings settings{10, RepeatMode::acrossAndCycle, 0.9, 30};
    EXPECT_EQ(
        settings.toJson().dump(),
        R"({"gap":10,"repeatMode":"acrossAndCycle","almostMaximizeShare":0.9,"sizeStep":30})");
    EXPECT_EQ(SnapSettings::fromJson(settings.toJson()), settings);
    const SnapSettings odd{2.5, RepeatMode::off, 1, -7};
    EXPECT_EQ(SnapSettings::fromJson(odd.toJson()), odd);
    const char* bad[] = {
        R"({"gap":10,"repeatMode":"both","almostMaximizeShare":0.9,"sizeStep":30})",
        R"({"gap":"10","repeatMode":"off","almostMaximizeShare":0.9,"sizeStep":30})",
        R"({"repeatMode":"off","almostMaximizeShare":0.9,"sizeStep":30})",
        R"({"gap":10,"repeatMode":"off","almostMaximizeShare":0.9})",
        R"([10,"off",0.9,30])",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SnapSettings::fromJson(nlohmann::ordered_json::parse(text)), std::nullopt);
    }
}

TEST(SnapRecordTest, Encoding) {
    const SnapRecord plain{WindowAction::leftHalf, std::nullopt, {0, 0, 720, 875}, 1};
    const SnapRecord sub{
        WindowAction::firstThird, SubAction::centerVerticalThird, {480, 0, 480.5, 875}, 2};
    EXPECT_EQ(plain.toJson().dump(), R"({"action":"leftHalf","rect":[[0,0],[720,875]],"count":1})");
    EXPECT_EQ(
        sub.toJson().dump(),
        R"({"action":"firstThird","subAction":"centerVerticalThird","rect":[[480,0],[480.5,875]],"count":2})");
    EXPECT_EQ(SnapRecord::fromJson(plain.toJson()), plain);
    EXPECT_EQ(SnapRecord::fromJson(sub.toJson()), sub);
    const char* bad[] = {
        R"({"action":"left","rect":[[0,0],[720,875]],"count":1})",
        R"({"action":"leftHalf","subAction":"third","rect":[[0,0],[720,875]],"count":1})",
        R"({"action":"leftHalf","rect":[0,0,720,875],"count":1})",
        R"({"action":"leftHalf","rect":[[0,0],[720,875]],"count":1.5})",
        R"({"action":"leftHalf","rect":[[0,0],[720,875]]})",
        R"({"action":"leftHalf","rect":[[0,0],[720,875]],"count":18446744073709551615})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SnapRecord::fromJson(nlohmann::ordered_json::parse(text)), std::nullopt);
    }
}

}  // namespace
}  // namespace kesta
