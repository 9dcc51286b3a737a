#include "layouts/layout_matching.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Rect;

LayoutWindow saved(std::string bundleID, std::optional<std::string> title, std::int64_t order) {
    return LayoutWindow{std::move(bundleID), "App", std::move(title), {0, 0, 100, 100}, order};
}

OpenWindow open(std::uint32_t id, std::string bundleID, std::optional<std::string> title,
                std::int64_t order) {
    return OpenWindow{id, std::move(bundleID), std::move(title), order};
}

TEST(LayoutMatcherTest, ByAppThenTitleThenStackingOrder) {
    struct Case {
        const char* name;
        std::vector<LayoutWindow> saved;
        std::vector<OpenWindow> open;
        std::vector<LayoutMatch> expected;
    };
    const Case cases[] = {
        {"each pairs with its same-titled window whatever the orders",
         {saved("mail", "Inbox", 0), saved("mail", "Drafts", 1)},
         {open(10, "mail", "Drafts", 0), open(11, "mail", "Inbox", 1)},
         {{0, 11}, {1, 10}}},
        {"of two same-titled windows the nearer order wins",
         {saved("notes", "Notes", 0)},
         {open(20, "notes", "Notes", 2), open(21, "notes", "Notes", 1)},
         {{0, 21}}},
        {"the nearer saved window gets the title, the other pairs by order",
         {saved("notes", "Notes", 0), saved("notes", "Notes", 3)},
         {open(30, "notes", "Notes", 2), open(31, "notes", "Other", 0)},
         {{0, 31}, {1, 30}}},
        {"untitled windows pair front to back in saved order",
         {saved("term", std::nullopt, 1), saved("term", std::nullopt, 0),
          saved("term", std::nullopt, 2)},
         {open(42, "term", std::nullopt, 2), open(40, "term", std::nullopt, 0),
          open(41, "term", std::nullopt, 1)},
         {{0, 41}, {1, 40}, {2, 42}}},
        {"an app without open windows stays unpaired",
         {saved("mail", "Inbox", 0), saved("web", std::nullopt, 0)},
         {open(50, "web", "Start", 0)},
         {{1, 50}}},
        {"surplus saved windows have no partner, surplus open windows stay",
         {saved("web", std::nullopt, 0), saved("web", std::nullopt, 1),
          saved("web", std::nullopt, 2)},
         {open(61, "web", std::nullopt, 1), open(60, "web", std::nullopt, 0)},
         {{0, 60}, {1, 61}}},
        {"an empty title never forms a title candidate",
         {saved("web", "", 0)},
         {open(70, "web", "", 1), open(71, "web", std::nullopt, 0)},
         {{0, 71}}},
        {"a titled window without a same-titled one pairs by order",
         {saved("web", "Gone", 1), saved("web", "Kept", 0)},
         {open(80, "web", "Other", 0), open(81, "web", "Kept", 5)},
         {{0, 80}, {1, 81}}},
        {"other apps' windows are never partners",
         {saved("mail", "Inbox", 0)},
         {open(90, "notes", "Inbox", 0)},
         {}},
        {"equal orders in a group by window number",
         {saved("web", std::nullopt, 0)},
         {open(102, "web", std::nullopt, 0), open(101, "web", std::nullopt, 0)},
         {{0, 101}}},
        {"a window number listed twice is taken once",
         {saved("web", std::nullopt, 0), saved("web", std::nullopt, 1)},
         {open(110, "web", std::nullopt, 0), open(110, "web", std::nullopt, 1)},
         {{0, 110}}},
        {"title distance ties go to the earlier saved order",
         {saved("doc", "Report", 2), saved("doc", "Report", 0)},
         {open(120, "doc", "Report", 1)},
         {{1, 120}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutMatcher::match(c.saved, c.open), c.expected);
    }
}

TEST(LayoutScalingTest, MapsBetweenAreasAndKeepsInsideTheDisplay) {
    struct Case {
        const char* name;
        Rect frame, savedArea, areaNow, display;
        Rect expected;
    };
    const Rect area{0, 0, 1000, 800};
    const Rect bigDisplay{0, 0, 4000, 4000};
    const Case cases[] = {
        {"same area keeps the frame",
         {100.3, 100, 300, 200},
         area,
         area,
         bigDisplay,
         {100.3, 100, 300, 200}},
        {"a width difference of exactly 0.5 is the same area",
         {100.3, 100, 300, 200},
         area,
         {0, 0, 1000.5, 800},
         bigDisplay,
         {100.3, 100, 300, 200}},
        // 100.36 and 400.54 round to 100 and 401.
        {"a difference of 0.6 maps",
         {100.3, 100, 300, 200},
         area,
         {0, 0, 1000.6, 800},
         bigDisplay,
         {100, 100, 301, 200}},
        {"twice as large",
         {100, 100, 300, 200},
         area,
         {0, 0, 2000, 1600},
         bigDisplay,
         {200, 200, 600, 400}},
        {"moved and smaller",
         {500, 400, 500, 400},
         area,
         {100, 50, 500, 400},
         bigDisplay,
         {350, 250, 250, 200}},
        // Both corners are rounded before the size is taken: 0.5 → 1 and 3.5 → 4.
        {"corners rounded halves away from zero",
         {1, 1, 6, 6},
         area,
         {0, 0, 500, 400},
         bigDisplay,
         {1, 1, 3, 3}},
        {"a frame that maps to nothing is one point",
         {100, 100, 1, 1},
         area,
         {0, 0, 100, 80},
         bigDisplay,
         {10, 10, 1, 1}},
        {"a saved area without size keeps the frame",
         {100, 100, 300, 200},
         {0, 0, 0, 800},
         area,
         bigDisplay,
         {100, 100, 300, 200}},
        {"wider than the display: cut and put at its left edge",
         {-200, 100, 1400, 200},
         area,
         area,
         {0, 0, 1000, 900},
         {0, 100, 1000, 200}},
        {"hanging over the right edge: shifted left",
         {900, 100, 300, 200},
         area,
         area,
         {0, 0, 1000, 900},
         {700, 100, 300, 200}},
        {"below the display: lifted",
         {100, -50, 300, 200},
         area,
         area,
         {0, 0, 1000, 900},
         {100, 0, 300, 200}},
        {"a display without size does not clamp",
         {-200, 100, 1400, 200},
         area,
         area,
         {0, 0, 0, 0},
         {-200, 100, 1400, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayoutScaling::scale(c.frame, c.savedArea, c.areaNow, c.display), c.expected);
    }
}

}  // namespace
}  // namespace kesta
