#include "geometry/todo_strip.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

TEST(TodoStripTest, WidthInPoints) {
    struct Case {
        TodoStrip::Side side;
        double width;
        double available;
        double points;
    };
    const Case cases[] = {
        {TodoStrip::Side::right, 0.4, 1440, 576},
        {TodoStrip::Side::right, 0.5, 1440, 720},
        {TodoStrip::Side::left, 0.25, 1440, 360},
        // 479.952 rounds to the nearest point.
        {TodoStrip::Side::left, 0.3333, 1440, 480},
        // A share of 100 % is still a share, capped at half.
        {TodoStrip::Side::right, 1, 1440, 720},
        {TodoStrip::Side::right, 400, 1440, 400},
        {TodoStrip::Side::right, 900, 1440, 720},
        {TodoStrip::Side::right, 2000, 1440, 720},
        {TodoStrip::Side::right, 300.4, 1440, 300},
        {TodoStrip::Side::right, 300.5, 1440, 301},
        {TodoStrip::Side::right, 0, 1440, 0},
        {TodoStrip::Side::right, -50, 1440, 0},
        // Half of an odd width is rounded down.
        {TodoStrip::Side::right, 900, 1441, 720},
        {TodoStrip::Side::right, 0.5, 1441, 720},
    };
    for (const auto& c : cases) {
        TodoStrip strip{c.side, c.width};
        SCOPED_TRACE(testing::Message() << strip << " of " << c.available);
        EXPECT_EQ(strip.points(c.available), c.points);
    }
}

TEST(TodoStripTest, SideNamesAndTitles) {
    ASSERT_EQ(TodoStrip::Side::allCases().size(), 2u);
    EXPECT_EQ(TodoStrip::Side::allCases()[0], TodoStrip::Side::left);
    EXPECT_EQ(TodoStrip::Side::allCases()[1], TodoStrip::Side::right);
    EXPECT_EQ(TodoStrip::Side(TodoStrip::Side::left).title(), "Left");
    EXPECT_EQ(TodoStrip::Side(TodoStrip::Side::right).title(), "Right");
    EXPECT_EQ(TodoStrip::Side::parse("left"), TodoStrip::Side::left);
    EXPECT_EQ(TodoStrip::Side::parse("right"), TodoStrip::Side::right);
    EXPECT_EQ(TodoStrip::Side::parse("Left"), std::nullopt);
    EXPECT_EQ(TodoStrip::Side::parse("top"), std::nullopt);
    EXPECT_EQ(TodoStrip::Side::parse(""), std::nullopt);
}

TEST(TodoStripTest, DefaultStrip) {
    EXPECT_EQ(TodoStrip::defaultStrip, (TodoStrip{TodoStrip::Side::right, 400}));
    EXPECT_EQ(TodoStrip::defaultStrip.toJsonText(), R"({"side":"right","width":400})");
}

TEST(TodoStripTest, DecodesStoredText) {
    struct Case {
        const char* text;
        std::optional<TodoStrip> strip;
    };
    const Case cases[] = {
        {R"({"side":"left","width":0.3})", TodoStrip{TodoStrip::Side::left, 0.3}},
        {R"({"width":400,"side":"right"})", TodoStrip{TodoStrip::Side::right, 400}},
        {R"({"side":"right","width":-50})", TodoStrip{TodoStrip::Side::right, -50}},
        {R"({"side":"left","width":300,"extra":[1,2]})", TodoStrip{TodoStrip::Side::left, 300}},
        {R"({"side":"top","width":300})", std::nullopt},
        {R"({"width":300})", std::nullopt},
        {R"({"side":"left"})", std::nullopt},
        {R"({"side":"left","width":"300"})", std::nullopt},
        {R"({"side":"left","width":true})", std::nullopt},
        {R"({"side":"left","width":null})", std::nullopt},
        {R"({"side":1,"width":300})", std::nullopt},
        {R"(["left",300])", std::nullopt},
        {R"("left")", std::nullopt},
        {R"({"side":"left","width":)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TodoStrip::fromJsonText(c.text), c.strip);
    }
}

TEST(TodoStripTest, EncodingRoundTrips) {
    const TodoStrip strips[] = {{TodoStrip::Side::left, 0.3},
                                {TodoStrip::Side::right, 240},
                                {TodoStrip::Side::left, 1},
                                {TodoStrip::Side::right, 512.75},
                                {TodoStrip::Side::left, 0}};
    for (const auto& strip : strips) {
        SCOPED_TRACE(testing::Message() << strip);
        EXPECT_EQ(TodoStrip::fromJsonText(strip.toJsonText()), strip);
        EXPECT_EQ(std::hash<TodoStrip>{}(*TodoStrip::fromJsonText(strip.toJsonText())),
                  std::hash<TodoStrip>{}(strip));
    }
    EXPECT_EQ((TodoStrip{TodoStrip::Side::left, 0.3}).toJsonText(),
              R"({"side":"left","width":0.3})");
}

}  // namespace
}  // namespace kesta
