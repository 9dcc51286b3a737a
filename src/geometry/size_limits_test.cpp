#include "geometry/size_limits.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Rect;
using platform::Size;

TEST(SizeLimitsTest, Fit) {
    const Rect area{0, 0, 1440, 875};
    struct Case {
        const char* name;
        std::optional<SizeLimits> limits;
        bool keepSize;
        Rect rect;
        Size keep;
        Rect bounds;
        double gap;
        Rect result;
    };
    const SizeLimits wide{{900, 0}, std::nullopt};
    const SizeLimits tall{{0, 700}, std::nullopt};
    const SizeLimits capped{{0, 0}, Size{0, 600}};
    const SizeLimits boxed{{0, 0}, Size{500, 400}};
    const Case cases[] = {
        {"inside, nothing to do",
         {},
         false,
         {100, 100, 800, 600},
         {},
         area,
         0,
         {100, 100, 800, 600}},
        {"fractional stays",
         {},
         false,
         {10.5, 20.25, 480.333, 437.5},
         {},
         area,
         0,
         {10.5, 20.25, 480.333, 437.5}},
        {"keep-size centred and pushed in",
         {},
         true,
         {0, 0, 720, 875},
         {800, 600},
         area,
         0,
         {0, 138, 800, 600}},
        {"minimum width", wide, false, {0, 0, 720, 875}, {}, area, 0, {0, 0, 900, 875}},
        {"minimum width on the right half",
         wide,
         false,
         {720, 0, 720, 875},
         {},
         area,
         0,
         {540, 0, 900, 875}},
        {"minimum height centred",
         tall,
         false,
         {0, 438, 1440, 437},
         {},
         area,
         0,
         {0, 175, 1440, 700}},
        {"half a point is not acted on",
         {},
         true,
         {0, 0, 720, 875},
         {720.5, 874.5},
         area,
         0,
         {0, 0, 720, 875}},
        {"just over half a point",
         {},
         true,
         {0, 0, 720, 875},
         {720.75, 875},
         area,
         0,
         {0, 0, 720.75, 875}},
        {"high side ends a gap inside",
         {},
         false,
         {914, 85, 530, 430},
         {},
         area,
         10,
         {900, 85, 530, 430}},
        {"low side is flush", {}, false, {-20, 85, 530, 430}, {}, area, 10, {0, 85, 530, 430}},
        {"top ends a gap inside",
         {},
         false,
         {100, 500, 400, 400},
         {},
         area,
         10,
         {100, 465, 400, 400}},
        {"larger than the bounds hangs out high",
         {},
         true,
         {0, 0, 720, 875},
         {1600, 1000},
         area,
         0,
         {0, 0, 1600, 1000}},
        {"maximum height only", capped, false, {0, 0, 1440, 875}, {}, area, 0, {0, 138, 1440, 600}},
        {"maximum both", boxed, false, {0, 0, 1440, 875}, {}, area, 0, {470, 238, 500, 400}},
        {"bounds elsewhere",
         {},
         false,
         {0, 0, 400, 300},
         {},
         {1440, 0, 1920, 1055},
         0,
         {1440, 0, 400, 300}},
        {"null bounds keep nothing inside",
         {},
         false,
         {-50, -50, 400, 300},
         {},
         Rect::null(),
         0,
         {-50, -50, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeLimits::fit(c.limits, c.keepSize, c.rect, c.keep, c.bounds, c.gap), c.result);
    }
}

TEST(SizeLimitsTest, Learn) {
    const Size area{1440, 875};
    struct Case {
        const char* name;
        std::optional<SizeLimits> current;
        Size asked;
        Size got;
        std::optional<SizeLimits> learned;
    };
    const SizeLimits known{{800, 0}, Size{1000, 0}};
    const Case cases[] = {
        {"two points teach nothing", {}, {700, 500}, {702, 500}, std::nullopt},
        {"smaller teaches nothing", {}, {700, 500}, {600, 400}, std::nullopt},
        {"more than two points", {}, {700, 500}, {702.5, 500}, SizeLimits{{703, 0}, {}}},
        {"filled the area", {}, {700, 500}, {1300, 800}, std::nullopt},
        {"wide but not tall enough", {}, {700, 500}, {1300, 700}, SizeLimits{{1300, 700}, {}}},
        {"height only", {}, {700, 300}, {700, 420.2}, SizeLimits{{0, 421}, {}}},
        {"merged unchanged", known, {700, 500}, {760, 500}, std::nullopt},
        {"merged grows, maximum kept",
         known,
         {700, 300},
         {850, 400},
         SizeLimits{{850, 400}, Size{1000, 0}}},
        {"merged fills the area", SizeLimits{{1300, 0}, {}}, {700, 300}, {760, 800}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeLimits::learn(c.current, c.asked, c.got, area), c.learned);
    }
}

TEST(SizeLimitsTest, Encoding) {
    const SizeLimits open{{703, 0}, std::nullopt};
    const SizeLimits closed{{703, 0.5}, Size{1200, 900}};
    EXPECT_EQ(open.toJson().dump(), R"({"minimum":[703,0]})");
    EXPECT_EQ(closed.toJson().dump(), R"({"minimum":[703,0.5],"maximum":[1200,900]})");
    EXPECT_EQ(SizeLimits::fromJson(open.toJson()), open);
    EXPECT_EQ(SizeLimits::fromJson(closed.toJson()), closed);
    const char* bad[] = {R"({})", R"({"maximum":[1,2]})", R"({"minimum":[1]})",
                         R"({"minimum":[1,2],"maximum":"big"})", R"([1,2])"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SizeLimits::fromJson(nlohmann::ordered_json::parse(text)), std::nullopt);
    }
    EXPECT_NE(open, closed);
    EXPECT_NE(std::hash<SizeLimits>{}(open), std::hash<SizeLimits>{}(closed));
}

}  // namespace
}  // namespace kesta
